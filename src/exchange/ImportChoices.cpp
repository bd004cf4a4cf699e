/*
 * Works out what the import wizard offers for each record kind and keeps the user's last choices
 * in an ini file. The entries of ImportFolderFormats serve twice: as captions in a list and,
 * through ImportFormatFilter, as the source of the file filter. The remembered format and
 * duplicate action are positions in such lists, so reordering a list changes what a stored number
 * means. ReadImportDefaults and WriteImportDefaults have to agree on the section and key names;
 * both log a failure and carry on.
 */
#include "exchange/ImportChoices.h"
#include "platform/Errors.h"
#include "exchange/RecordImportExport.h"
#include "platform/IniFile.h"
#include "shared/GeneralRoutines.h"

namespace {
const QString kSection = QStringLiteral("Import_Defaults");

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
} // namespace

// Builds the pages in walking order. A quick text import from a folder in the setup wizard, with
// several profiles and no product guessing, walks 1, 3, 4; a response file with every choice open
// walks 0 to 5.
QVector<int> ImportPageSequence(const ImportPageChoices &c)
{
    QVector<int> pages;
    if (!c.SetupWizard)
        pages << ipWhat;
    pages << ipFileOrFolder;
    // Only a single file has columns to map; in a folder each file is a record.
    if (c.FromFile)
        pages << ipMapFields;
    pages << ipOptions;
    // Relevance is asked for these two kinds alone, and a page is left out when the source itself
    // supplies the values.
    if (c.Kind == ikResponses || c.Kind == ikQuickText) {
        if (c.MultipleProfiles && !c.ProfilesFromSource)
            pages << ipProfiles;
        if (c.GuessProducts && !c.ProductsFromSource)
            pages << ipProducts;
    }
    return pages;
}

QStringList ImportFolderFormats(int Kind)
{
    // Shared by responses and quick texts. Their record file type goes in front, so it is position
    // 0 and the body types are 1 to 3.
    const QStringList bodies{QStringLiteral("HTML and Plain Text Files (*.htm;*.html;*.txt)"),
                             QStringLiteral("HTML Files (*.htm;*.html)"), QStringLiteral("Plain Text Files (*.txt)")};
    switch (Kind) {
    case ikResponses: return QStringList{QStringLiteral("Vandor Relay Response Files (*.krs)")} + bodies;
    case ikQuickText: return QStringList{QStringLiteral("Vandor Relay Quick Text Files (*.kqt)")} + bodies;
    case ikContacts: return {QStringLiteral("Vandor Relay Contact Files (*.kct)")};
    default:
        return {QStringLiteral("All Supported Message Files (*.kmsg;*.qvm;*.msg;*.eml)"),
                QStringLiteral("Vandor Relay Messages (*.kmsg)"), QStringLiteral("Quorvane Messages (*.qvm)"),
                QStringLiteral("Outlook Messages (*.msg)"), QStringLiteral("E-mail Messages (*.eml)")};
    }
}

QString ImportFolderLabel(int Kind)
{
    switch (Kind) {
    case ikResponses:
        return QStringLiteral("Supported File Types: Vandor Relay Response Files (*.krs), HTML (*.html) and Text Files "
                              "(*.txt)");
    case ikQuickText:
        return QStringLiteral("Supported File Types: Vandor Relay Quick Text Files (*.kqt), HTML (*.html) and Text "
                              "Files (*.txt)");
    case ikContacts: return QStringLiteral("Supported File Types: Vandor Relay Contact Files (*.kct)");
    default:
        return QStringLiteral("Supported File Types: Vandor Relay Messages (*.kmsg), Outlook (*.msg) and E-mail "
                              "Messages (*.eml)");
    }
}

// For "HTML Files (*.htm;*.html)" the brackets are at 11 and 24, so the 12 characters between them
// are returned. Without "(" the result is empty; without ")" it runs to the end of the text.
QString ImportFormatFilter(const QString &Item)
{
    const int open = int(Item.indexOf(QLatin1Char('(')));
    if (open < 0)
        return QString();
    const int close = int(Item.indexOf(QLatin1Char(')'), open + 1));
    return close < 0 ? Item.mid(open + 1) : Item.mid(open + 1, close - open - 1);
}

bool IsRecordFileFilter(const QString &Filter)
{
    // One record type anywhere in the filter is enough, in upper or lower case; message file types
    // give false.
    for (const char *ext : {".krs", ".kqt", ".kct"})
        if (Filter.contains(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

// Each list counts up from 0 without gaps, so here a position in the list equals its action code.
QVector<int> ImportDuplicateActions(int Kind)
{
    switch (Kind) {
    case ikResponses:
    case ikQuickText: return {0, 1, 2};
    case ikContacts: return {0, 1};
    default: return {0};
    }
}

QString ImportDuplicateActionCaption(int Action)
{
    switch (Action) {
    case 1: return QStringLiteral("Replace the existing item");
    case 2: return QStringLiteral("Create a copy of the item");
    // An unknown action reads as skip, the choice that changes nothing in the database.
    default: return QStringLiteral("Skip import of the item");
    }
}

QString RelevanceIndexText(const QStringList &Indexes)
{
    if (Indexes.isEmpty())
        return QString();
    // The opening slash gives the first index one on both sides as well, so a search for "/3/"
    // cannot hit "/13/".
    QString text = QStringLiteral("/");
    for (const QString &index : Indexes)
        text += index + QLatin1Char('/');
    return text;
}

// An exception part way keeps the values already read and leaves the struct's defaults in the
// rest.
ImportDefaults ReadImportDefaults(const QString &IniFileName)
{
    ImportDefaults d;
    try {
        IniFile ini(IniFileName);
        d.ImportType = ini.ReadInteger(kSection, QStringLiteral("DefaultImportType"), 0);
        d.ImportFile = ini.ReadString(kSection, QStringLiteral("DefaultImportFile"), QString());
        d.ImportFolder = ini.ReadString(kSection, QStringLiteral("DefaultImportFolder"), QString());
        d.ImportSubfolders =
            StringToBooleanDef(ini.ReadString(kSection, QStringLiteral("DefaultImportSubfolders"), QString()), false);
        // -1 tells the caller that no position was stored, since 0 is a valid one.
        d.DuplicateAction = ini.ReadInteger(kSection, QStringLiteral("DefaultDuplicateAction"), -1);
        d.ImportFormat = ini.ReadInteger(kSection, QStringLiteral("DefaultImportFormat"), -1);
        d.ImportFromFile =
            StringToBooleanDef(ini.ReadString(kSection, QStringLiteral("DefaultImportFromFile"), QString()), true);
    } catch (const std::exception &e) {
        // The defaults below serve.
        LogError(Routine("ReadImportDefaults"), e);
    } catch (...) {
        LogError(Routine("ReadImportDefaults"), QStringLiteral("Unknown error"));
    }
    // Outside the try, so it holds after a failed read too. Only the kind is checked against its
    // range; the two list positions are returned as they were read.
    if (d.ImportType < ikResponses || d.ImportType > ikHistory)
        d.ImportType = 0;
    return d;
}

void WriteImportDefaults(const QString &IniFileName, const ImportDefaults &d, bool WriteType)
{
    try {
        IniFile ini(IniFileName);
        // When the kind is not written, the one stored by an earlier import stays for the next
        // start.
        if (WriteType)
            ini.WriteString(kSection, QStringLiteral("DefaultImportType"), QString::number(d.ImportType));
        ini.WriteString(kSection, QStringLiteral("DefaultImportFile"), d.ImportFile);
        ini.WriteString(kSection, QStringLiteral("DefaultImportFolder"), d.ImportFolder);
        ini.WriteString(kSection, QStringLiteral("DefaultImportSubfolders"), BoolText(d.ImportSubfolders));
        ini.WriteString(kSection, QStringLiteral("DefaultDuplicateAction"), QString::number(d.DuplicateAction));
        ini.WriteString(kSection, QStringLiteral("DefaultImportFormat"), QString::number(d.ImportFormat));
        ini.WriteString(kSection, QStringLiteral("DefaultImportFromFile"), BoolText(d.ImportFromFile));
        // Comes after all the values; an exception in one of the writes above skips it.
        ini.UpdateFile();
    } catch (const std::exception &e) {
        // Not remembering the choices is no reason to stop the import.
        LogError(Routine("WriteImportDefaults"), e);
    } catch (...) {
        LogError(Routine("WriteImportDefaults"), QStringLiteral("Unknown error"));
    }
}
