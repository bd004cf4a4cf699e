/*
 * Turns outside data into stored responses, Quick Text items, contacts and History messages, and
 * writes History messages out again as files. The row importers take parallel lists: Columns holds
 * a table field index as text for a column, Values holds that column's content, and the Mapped
 * helpers join the two. For responses and Quick Text, a name clash is settled before the save,
 * because the outcome decides both the final name and whether a record is added or replaced. Row
 * importers report failure through ErrorText, the export, body file and conversion functions log
 * it and return false, and ImportMessageFile throws. Export and conversion work on the current
 * record of a shared table, so the caller must position that table first.
 */
#include "exchange/uImportExportGlobals.h"

#include "data/FieldNames.h"
#include "data/KDBUtils.h"
#include "data/QVdata.h"
#include "data/uAttachmentGlobals.h"
#include "data/uCreateTables.h"
#include "data/uMessageGlobals.h"
#include "exchange/MessageFile.h"
#include "exchange/RecordFiles.h"
#include "fields/uQuickTextGlobals.h"
#include "fields/uResponseGlobals.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/uContactGlobals.h"
#include "records/uProductGlobals.h"
#include "records/uProfileGlobals.h"
#include "settings/LiveSettings.h"
#include "shared/HtmlStripTags.h"
#include "shared/KFileRoutine.h"
#include "shared/KHtmlRoutine.h"
#include "shared/KRoutine.h"
#include "shared/uVdrUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Base name for a row that has no name of its own; MakeUniqueResponseName turns it into one for
// the new record.
const QString ImportedResponseName = QStringLiteral("Imported Response");
const QString ImportedQuickTextName = QStringLiteral("Imported Quick Text");

// Callers pass a null pointer when dmQV itself is null, so a missing data module, a missing table
// and a closed table all end in the same exception. Code after the call can use the reference
// without further checks.
Table &RequireTable(Table *t, const char *Name)
{
    if (!t || !t->Active())
        throw EDatabaseError(QStringLiteral("The %1 table is not open").arg(QLatin1String(Name)));
    return *t;
}

// The position in the names array is the kind number, so the array order must stay in step with
// the ik constants.
const TableDef &KindTable(int Kind)
{
    static const QString names[] = {TableNames::Responses, TableNames::QuickText, TableNames::Contacts,
                                    TableNames::History};
    // The range test comes before the array access, so a kind of -1 or 4 gives a null definition
    // and the exception below instead of a read outside the array.
    const TableDef *def = (Kind >= 0 && Kind <= 3) ? FindTableDef(names[Kind]) : nullptr;
    if (!def)
        throw EError(QStringLiteral("Unknown Field"));
    return *def;
}

// Ties a field name used in the code to its position in the table definition, which is the number
// that the column mapping carries.
int FieldIndex(int Kind, const char *Name) { return KindTable(Kind).fieldIndex(QLatin1String(Name)); }

// Names kept out of the mapping lists even when statistics are asked for. This affects the lists
// alone: ImportHistoryRow still looks up HistoryCode and ResponseID in whatever mapping it is
// given.
QStringList NeverOffered(int Kind)
{
    switch (Kind) {
    case ikResponses: return {"Index", "BayesTokenCount", "SearchHit"};
    case ikQuickText: return {"Index", "SearchHit"};
    case ikContacts: return {"Index", "BounceCount", "Email4", "Email5", "Status", "SearchHit", "CustomFields"};
    default:
        return {"Index", "HTMLBasePath", "OriginalMessage", "InternalMessageID", "UserID", "ResponseID", "IssueID",
                "HistoryCode", "HistoryDate", "SearchHit", "Flag"};
    }
}

// Fields left out of a mapping list unless the caller asks for statistics. The default branch
// serves History; FieldIndexes has already had KindTable reject a kind out of range.
QStringList StatisticsFields(int Kind)
{
    switch (Kind) {
    case ikResponses: return {"CreationDate", "LastUsedDate", "UsageCount"};
    case ikQuickText: return {"LastUsedDate", "UsageCount"};
    case ikContacts:
        return {"RecordDate", "LastBounce", "AdminSentDate", "AdminSentCount", "UserSentDate", "UserSentCount"};
    default: return {"AttachmentCount", "Header", "MessageSize"};
    }
}

// Builds the list of mappable fields in the order of the table definition. The values are
// positions in that definition, not positions in the returned list, so they have gaps where a
// field was left out.
QVector<int> FieldIndexes(int Kind, bool WithStatistics)
{
    const TableDef &def = KindTable(Kind);
    const QStringList never = NeverOffered(Kind);
    const QStringList statistics = StatisticsFields(Kind);
    QVector<int> list;
    for (int i = 0; i < def.fields.size(); ++i) {
        const QString &name = def.fields[i].name;
        if (never.contains(name, Qt::CaseInsensitive))
            continue;
        if (!WithStatistics && statistics.contains(name, Qt::CaseInsensitive))
            continue;
        list << i;
    }
    // Custom fields share one extra entry at the end of the contact list. The real CustomFields
    // column is in the NeverOffered list, so the choice does not appear twice.
    if (Kind == ikContacts)
        list << CustomFieldMapIndex;
    return list;
}

// Puts a slash at both ends, so "3/17" becomes "/3/17/". A search for "/7/" then finds index 7 but
// not 17. An empty list stays empty and does not become "//".
QString WithSlashes(const QString &Indexes) { return Indexes.isEmpty() ? QString() : "/" + Indexes + "/"; }

// Takes profile names separated by commas and gives their indexes in the stored form, such as
// "/2/5/".
QString ProfileList(const QString &Names)
{
    QString out;
    ProfileNamesToIndexes(Names, QStringLiteral(","), QStringLiteral("/"), out);
    return WithSlashes(out);
}

QString ProductList(const QString &Names)
{
    // The text for any product is kept as it stands: it is not looked up as a product name and
    // gets no slashes.
    if (Trim(Names) == AnyProductText)
        return AnyProductText;
    QString out;
    ProductNamesToIndexes(Names, QStringLiteral(","), QStringLiteral("/"), out);
    return WithSlashes(out);
}

// A field given as a token ("%RESPONSE:x%", "RESPONSE:x" or just "x").
TKField FieldFromText(const QString &Text, const QString &Prefix, const QString &Name)
{
    // Text that yields no field name falls back to Name, the name of the record being imported.
    // Callers therefore pass the name as it is after a clash has been settled.
    TKField field = SetFieldFromToken(Trim(Text));
    if (field.Name.isEmpty())
        return MakePrefixedField(Prefix, Name);
    // The test ignores case, so a prefix typed in another case is accepted as it is and not added
    // a second time.
    if (!field.Name.startsWith(Prefix, Qt::CaseInsensitive))
        field.Name = Prefix + field.Name;
    return field;
}

// The size is checked before reading, so a file larger than MaxRecordFileSize is never loaded. A
// folder or a missing file fails the isFile test. The result is false in these cases and when the
// read itself fails.
bool ReadBodyFile(const QString &FileName, QString &Text)
{
    const QFileInfo info(FileName);
    return info.isFile() && info.size() <= MaxRecordFileSize && ReadTextFile(FileName, Text);
}

// Decides by the extension alone; the content is not examined. Any other extension makes the
// importers treat the file as plain text.
bool IsHtmlBodyFile(const QString &FileName)
{
    return FileHasExtension(FileName, QStringLiteral(".htm")) || FileHasExtension(FileName, QStringLiteral(".html"));
}

// The ".txt" file of the same name beside an HTML file; empty when none.
QString TextTwinContent(const QString &FileName)
{
    const QFileInfo info(FileName);
    // completeBaseName drops just the last extension, so "offer.v2.html" looks for "offer.v2.txt".
    // A twin that is too large or cannot be read counts as no twin.
    const QString twin = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".txt");
    QString text;
    return ReadBodyFile(twin, text) ? text : QString();
}

// Resolves a name clash by the duplicate action: false to skip; Index is the
// record to replace (or -1 for a new record).
template <typename ByName, typename Unique>
bool ResolveDuplicate(QString &Name, int DuplicateAction, int &Index, ByName byName, Unique unique)
{
    // Name is both input and output: it may come back changed, so callers must build descriptions
    // and field names from it after this call.
    Index = byName(Name);
    // A lookup result of zero or less means the name is free. Index is set to -1 so that the
    // callers' test "index <= 0" asks for a new record.
    if (Index <= 0) {
        Index = -1;
        return true;
    }
    // Action 0 keeps the existing record. Callers return at once, before anything is saved.
    if (DuplicateAction == 0)
        return false;
    // Action 2 keeps both records by giving the new one another name. Any other action falls
    // through with Index still pointing at the existing record, which the save then replaces.
    if (DuplicateAction == 2) {
        Name = unique(Name);
        Index = -1;
    }
    return true;
}

// Tells whether a message from this sender with this subject is already stored. With WithDate
// false the date is ignored, so one earlier message with the same sender and subject is enough.
// dmQV is used without a check, so both callers run RequireTable first.
bool HistoryHasMessage(const QString &SenderEmail, const QString &Subject, TDateTime Date, bool WithDate)
{
    Database &db = dmQV->DBVdr();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM History WHERE SenderEmail = ? AND Subject = ?");
    QVariantList params{SenderEmail, Subject};
    if (WithDate) {
        // Dates travel as text to the second.
        sql += QStringLiteral(" AND ABS(Date - ?) < ?");
        // Dates count in days, so half a second is 0.5 / 86400. A stored time that lost 0.4
        // seconds still matches, while a message one full second away is a different one.
        params << Date << (0.5 / 86400.0);
    }
    return db.SelectValue(sql, params, 0).toInt() > 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Message files and the History

bool ImportMessageFile(const QString &FileName)
{
    TSmtpAddress sender;
    QStringList to, cc, bcc, attachments;
    TKMessage message;
    QString header, dateText;
    // The extension picks the reader: .msg and .eml files go to the Outlook and mail reader, any
    // other name is read as a QVM message file. Either reader failing raises the same exception.
    if (FileMatchesFilter(FileName, QStringLiteral("*.MSG;*.EML"))) {
        if (!ReadOutlookMessageFile(FileName, sender, to, cc, bcc, attachments, message, header, dateText))
            throw EError(QStringLiteral("Data read error"));
    } else {
        QStringList images;
        QString basePath;
        bool customised = false;
        if (!LoadQVMMessageFile(FileName, sender, &to, false, &images, &attachments, basePath, customised, message,
                                header, dateText, &bcc, &cc))
            throw EError(QStringLiteral("Data read error"));
        // This format returns its images apart from the attachments. They are turned into cid
        // references and joined to the attachments, because the History call below takes a single
        // list.
        for (const QString &image : std::as_const(images))
            attachments << MakeCidReference(image, true, QString());
    }
    // Attachments of an .eml or .msg file were saved as temporary files for
    // the History to copy; they go again however the import ends.
    struct TempFiles {
        QStringList entries;
        bool owned = false;
        ~TempFiles()
        {
            // Files named by a QVM message were not created as temporary copies, so they must not
            // be deleted here.
            if (!owned)
                return;
            for (const QString &entry : std::as_const(entries)) {
                const QFileInfo file(CidReferenceFileName(entry));
                // The file has to go before its folder, as rmdir removes only an empty folder. If
                // several files share a folder, rmdir fails without effect until the last of them
                // is gone.
                QFile::remove(file.absoluteFilePath());
                QDir().rmdir(file.absolutePath());
            }
        }
    } temp{attachments, FileMatchesFilter(FileName, QStringLiteral("*.MSG;*.EML"))};
    // Missing or unreadable date text gives 0, and a value under 1 is taken as no date. The
    // message is then stored with the current time, but withDate stays false. Comparing against
    // the current time would not find the copy from an earlier import, and importing the file
    // again would add it again.
    TDateTime date = StrToDateTimeDef(dateText, 0);
    const bool withDate = date >= 1;
    if (!withDate)
        date = Now();
    RequireTable(dmQV ? dmQV->tblHistory : nullptr, "History");
    // A message that is already in the History counts as success, so importing the same file twice
    // returns true and adds nothing.
    if (HistoryHasMessage(sender.Address, message.Subject, date, withDate))
        return true;
    const int contact = GetContactIndexForAddress(sender, true, false);
    if (!AddMessageToHistoryWithAttachments(to, cc, bcc, 0, 0, header, 0, 0, contact, hcImported, attachments, message,
                                            sender, date))
        throw EError(QStringLiteral("Unexpected error adding message to database: ") + message.Subject);
    return true;
}

// The header is filled from the current History record, not from Body, so Body must be the text of
// that same record. A closed History table raises an exception, which ExportMessage catches.
QString AddReplyHeaderToBody(const QString &Body, bool HTML)
{
    Table &t = RequireTable(dmQV ? dmQV->tblHistory : nullptr, "History");
    TKMessage message;
    ReadMessageContent(t, message);
    TSmtpAddress sender;
    ReadMessageSender(t, sender);
    const QStringList to = GetMemoLines(t.FieldByName(QStringLiteral("ToRecipients")));
    const QStringList cc = GetMemoLines(t.FieldByName(QStringLiteral("CCRecipients")));
    QStringList attachments;
    ReadAttachmentSet(t.FieldByName(QStringLiteral("AttachmentSetIndex")).AsInteger(), attachments, nullptr);
    // The reply header from the options is a template. It is filled with this message's sender,
    // recipients, date and attachments, using the profile and user stored in the record.
    const QString header = IFieldFiller::instance().PersonalizeTextForProfile(
        Options().GetReplyHeader(HTML), HTML, DateTimeToStr(t.FieldByName(QStringLiteral("Date")).AsDateTime()), to,
        cc, sender, message, attachments, t.FieldByName(QStringLiteral("Profile")).AsInteger(),
        t.FieldByName(QStringLiteral("UserID")).AsInteger());
    // In HTML the header has to sit inside the document body, so it is inserted there. In plain
    // text it goes in front, and the two line ends leave one blank line between header and body.
    if (HTML)
        return InsertAtHtmlBodyStart(Body, header);
    return header + CRLF + CRLF + Body;
}

bool ExportMessage(const QString &Folder, int Mode)
{
    try {
        Table &t = RequireTable(dmQV ? dmQV->tblHistory : nullptr, "History");
        TKMessage message;
        ReadMessageContent(t, message);
        TSmtpAddress sender;
        ReadMessageSender(t, sender);
        // The file is named after the subject, or after the sender's address when there is no
        // subject, cut to 50 characters.
        QString base = message.Subject.isEmpty() ? sender.Address : message.Subject;
        base = base.left(50);
        if (Mode == 0) {
            const QStringList to = GetMemoLines(t.FieldByName(QStringLiteral("ToRecipients")));
            const QStringList cc = GetMemoLines(t.FieldByName(QStringLiteral("CCRecipients")));
            const QStringList bcc = GetMemoLines(t.FieldByName(QStringLiteral("BCCRecipients")));
            QStringList attachments, images;
            ReadAttachmentSet(t.FieldByName(QStringLiteral("AttachmentSetIndex")).AsInteger(), attachments, &images);
            return WriteMessageFile(BuildExportFileName(Folder, base, MessageFileExt), sender, &to, &images,
                                    &attachments, t.FieldByName(QStringLiteral("HTMLBasePath")).AsString(), false,
                                    message, t.FieldByName(QStringLiteral("Header")).AsString(),
                                    DateTimeToStoredStr(t.FieldByName(QStringLiteral("Date")).AsDateTime(), true),
                                    &bcc, &cc);
        }
        // Applies to the text and HTML exports only. Mode 0 has returned by now, so a message with
        // an empty body can still be written as a message file.
        if (message.Body.isEmpty())
            return false;
        if (!message.HTMLFormat)
            return WriteTextFile(BuildExportFileName(Folder, base, QStringLiteral(".txt")),
                                 AddReplyHeaderToBody(message.Body, false));
        // Uses the plain text stored with the HTML message; nothing is converted from the HTML
        // here.
        if (Mode == 2)
            return WriteTextFile(BuildExportFileName(Folder, base, QStringLiteral(".txt")),
                                 AddReplyHeaderToBody(message.PlainTextBody, false));
        return WriteTextFile(BuildExportFileName(Folder, base, QStringLiteral(".html")),
                             AddReplyHeaderToBody(message.Body, true));
    } catch (const std::exception &e) {
        LogError(Routine("ExportMessage"), e);
        return false;
    }
}

// ---------------------------------------------------------------------------
// Mappable fields

QVector<int> RecordFieldIndexes(int Kind) { return FieldIndexes(Kind, false); }
QVector<int> RecordFieldIndexesWithStatistics(int Kind) { return FieldIndexes(Kind, true); }

// Throws for an index outside the definition, negative ones included. CustomFieldMapIndex stands
// for no single table field, so the caption and name functions below deal with it before calling
// this.
const FieldDef &RecordKindField(int Kind, int Index)
{
    const TableDef &def = KindTable(Kind);
    if (Index < 0 || Index >= def.fields.size())
        throw EError(QStringLiteral("Unknown Field"));
    return def.fields[Index];
}

QString RecordKindFieldCaption(int Kind, int Index)
{
    if (Kind == ikContacts && Index == CustomFieldMapIndex)
        return QStringLiteral("Custom Field");
    try {
        const FieldDef &f = RecordKindField(Kind, Index);
        return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
    } catch (const EError &) {
        return QStringLiteral("???");
    }
}

QString RecordKindFieldName(int Kind, int Index)
{
    if (Kind == ikContacts && Index == CustomFieldMapIndex)
        return QStringLiteral("CustomFields");
    try {
        return RecordKindField(Kind, Index).name;
    } catch (const EError &) {
        return QStringLiteral("???");
    }
}

// The first column mapped to the field wins. With Columns "4", "", "2" and Values "a", "b", field
// 4 gives "a", while field 2 is found in the third column, past the end of the row, and gives an
// empty string. Column text that is not a number becomes -999 and so matches no real field. The
// result does not tell an unmapped field from an empty cell; FieldIsMapped does.
QString MappedFieldText(const QStringList &Columns, const QStringList &Values, int Field)
{
    for (int i = 0; i < Columns.size(); ++i)
        if (StrToIntDef(Trim(Columns[i]), -999) == Field)
            return Values.value(i);
    return QString();
}

// Lets the importers treat an unmapped column differently from a mapped but empty one, as they do
// when choosing a body type.
bool FieldIsMapped(const QStringList &Columns, int Field)
{
    for (const QString &c : Columns)
        if (StrToIntDef(Trim(c), -999) == Field)
            return true;
    return false;
}

bool MappedBoolean(const QStringList &Columns, const QStringList &Values, int Field, bool Default)
{
    return StringToBooleanDef(Trim(MappedFieldText(Columns, Values, Field)), Default);
}

// The default covers an unmapped field, an empty cell and text that is not a number alike, so bad
// numbers in a row raise no error.
int MappedInteger(const QStringList &Columns, const QStringList &Values, int Field, int Default)
{
    return StrToIntDef(Trim(MappedFieldText(Columns, Values, Field)), Default);
}

// Blank lines are dropped, but the lines that remain keep their leading and trailing spaces, since
// trimming is used just for the test.
QStringList MappedLines(const QStringList &Columns, const QStringList &Values, int Field)
{
    QStringList lines;
    for (const QString &line : SplitLines(MappedFieldText(Columns, Values, Field)))
        if (!Trim(line).isEmpty())
            lines << line;
    return lines;
}

// Packs a key code and modifier bits into one value. "Ctrl+Shift+F5" collects 0x4000 and 0x2000,
// then adds key 0x74, giving 0x6074. Modifiers may come in any order, and case does not matter.
quint16 TextToShortcutValue(const QString &Text)
{
    QString rest = Trim(Text);
    int modifiers = 0;
    for (;;) {
        if (rest.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive))
            modifiers |= 0x2000;
        else if (rest.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive))
            modifiers |= 0x4000;
        else if (rest.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive))
            modifiers |= 0x8000;
        else
            break;
        // The text is known to start with a modifier, so the first plus sign is the one that ends
        // it. Spaces after it are not removed, so "Ctrl+ A" matches no key and gives 0.
        rest = rest.mid(rest.indexOf(QLatin1Char('+')) + 1);
    }
    int key = 0;
    const QString u = UpperCase(rest);
    if (u.size() == 1 && ((u[0] >= QLatin1Char('A') && u[0] <= QLatin1Char('Z')) ||
                          (u[0] >= QLatin1Char('0') && u[0] <= QLatin1Char('9')))) {
        // For letters and digits the key code equals the character code of the upper-case form, so
        // "a" gives 0x41. A lone "F" is also caught here and never reaches the function key
        // branch.
        key = u[0].unicode();
    } else if (u.size() >= 2 && u[0] == QLatin1Char('F') && StrToIntDef(u.mid(1), 0) >= 1 &&
               StrToIntDef(u.mid(1), 0) <= 24) {
        // F1 gives 0x70 and F24 gives 0x87. "F25" fails the range test and ends as an unknown key.
        key = 0x6F + StrToIntDef(u.mid(1), 0);
    } else if (u.startsWith(QLatin1String("NUM ")) && StrToIntDef(u.mid(4), -1) >= 0 && StrToIntDef(u.mid(4), -1) <= 9) {
        // "Num 7" gives 0x67. The test above uses -1 as its default, because with 0 any text after
        // "NUM " that is not a number would pass as the zero key.
        key = 0x60 + StrToIntDef(u.mid(4), 0);
    } else {
        static const struct {
            const char *name;
            int key;
        } names[] = {{"BKSP", 0x08}, {"TAB", 0x09},   {"ENTER", 0x0D}, {"ESC", 0x1B},  {"SPACE", 0x20},
                     {"PGUP", 0x21}, {"PGDN", 0x22},  {"END", 0x23},   {"HOME", 0x24}, {"LEFT", 0x25},
                     {"UP", 0x26},   {"RIGHT", 0x27}, {"DOWN", 0x28},  {"INS", 0x2D},  {"DEL", 0x2E}};
        // The text was put in upper case before, so names in this table must be upper case to
        // match.
        for (const auto &n : names)
            if (u == QLatin1String(n.name))
                key = n.key;
    }
    // Without a known key the modifiers are dropped too, so "Ctrl+" alone gives 0, no shortcut.
    // Key codes stay at or below 0x87 and cannot run into the modifier bits, which start at
    // 0x2000.
    return key ? quint16(key | modifiers) : 0;
}

// ---------------------------------------------------------------------------
// Rows

void ImportResponseRow(const QStringList &Columns, const QStringList &Values, int DuplicateAction,
                       bool UseGivenProfiles, const QString &Profiles, bool UseGivenProducts, const QString &Products,
                       QString &ErrorText)
{
    // An empty ErrorText on return means the row was either stored or skipped as a duplicate; the
    // caller cannot tell which from this alone.
    ErrorText.clear();
    const int K = ikResponses;
    auto text = [&](const char *f) { return MappedFieldText(Columns, Values, FieldIndex(K, f)); };
    auto mapped = [&](const char *f) { return FieldIsMapped(Columns, FieldIndex(K, f)); };
    // Declared outside the try block so that the handler can still name the record that failed.
    QString name;
    try {
        name = Trim(text("Name"));
        if (name.isEmpty())
            name = MakeUniqueResponseName(ImportedResponseName);
        int index = -1;
        if (!ResolveDuplicate(name, DuplicateAction, index, [](const QString &n) { return GetResponseIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueResponseName(n); }))
            return;
        const int type = MappedInteger(Columns, Values, FieldIndex(K, "Type"), 0);
        QString description = text("Description");
        // The name may have been changed by ResolveDuplicate, so the default description and the
        // default field name are made after that call and match the stored name.
        if (description.isEmpty())
            description = QStringLiteral("Imported response: ") + name;
        const TKField field = FieldFromText(text("FieldName"), ResponseFieldPrefix, name);
        TResponseMessage plain, html;
        plain.Body = text("PlainBody");
        plain.Subject = text("PlainBodySubject");
        // A mapped type column decides even when its cell is empty, which then gives 0. With no
        // such column the type follows the body: 2 when there is text, 0 when there is none. The
        // HTML body works the same way, with 1 in place of 0.
        plain.BodyType = mapped("PlainBodyType") ? MappedInteger(Columns, Values, FieldIndex(K, "PlainBodyType"), 0)
                                                 : (plain.Body.isEmpty() ? 0 : 2);
        html.Body = text("HTMLBody");
        html.Subject = text("HTMLBodySubject");
        html.BodyType = mapped("HTMLBodyType") ? MappedInteger(Columns, Values, FieldIndex(K, "HTMLBodyType"), 1)
                                               : (html.Body.isEmpty() ? 1 : 2);
        const QStringList attachments = MappedLines(Columns, Values, FieldIndex(K, "Attachments"));
        const QStringList webFields = MappedLines(Columns, Values, FieldIndex(K, "WebFormFields"));
        const QStringList rules = MappedLines(Columns, Values, FieldIndex(K, "Rules"));
        // Unless the row says otherwise, the original message is appended for type 0 responses and
        // not for other types.
        const bool append = MappedBoolean(Columns, Values, FieldIndex(K, "AppendOriginalMessage"), type == 0);
        const int rulesUsage = MappedInteger(Columns, Values, FieldIndex(K, "RulesUsage"), 0);
        const quint16 shortcut = TextToShortcutValue(text("Shortcut"));
        // Given profiles and products go to the save unchanged, while those from the row are names
        // and get converted. The caller must therefore pass index lists in the stored form, not
        // names.
        const QString profiles = UseGivenProfiles ? Profiles : ProfileList(text("RelevantProfiles"));
        const QString products = UseGivenProducts ? Products : ProductList(text("RelevantProducts"));
        // These checks come before SaveResponse, so a rejected row changes nothing, even when it
        // was meant to replace an existing response.
        if (ResponseMessageIsEmpty(plain) && ResponseMessageIsEmpty(html)) {
            ErrorText = QStringLiteral("No body or subject set for response");
            return;
        }
        const QString delimiter = text("WebFormDelimiter");
        if (type == 1 && delimiter.isEmpty()) {
            ErrorText = QStringLiteral("No delimiter set for web form response");
            return;
        }
        // An index of -1 asks for a new record and a positive one names the record to replace.
        // Fields missing from the mapping are passed as empty text or defaults when replacing as
        // well, not read back from the old record.
        const int stored = SaveResponse(index <= 0, index, type, name, description, field, plain, html, append,
                                        &attachments, &webFields, delimiter, text("WebFormEmail"),
                                        text("WebFormFullName"), text("WebFormSubject"), profiles, products, &rules,
                                        rulesUsage, shortcut, false);
        if (stored < 0)
            ErrorText = QStringLiteral("Error importing record: ") + name;
    } catch (const std::exception &e) {
        // The parameter ErrorText hides the function of the same name, so the leading colons are
        // needed to reach the function.
        ErrorText = QStringLiteral("Error importing record: ") + name + QStringLiteral(": ") + ::ErrorText(e);
    }
}

// Follows the same steps as ImportResponseRow, with the folder and the keywords as two more values
// that the caller can fix for all rows. Quick Text has no subject, so the checks before the save
// look at bodies and attachments.
void ImportQuickTextRow(const QStringList &Columns, const QStringList &Values, int DuplicateAction,
                        bool UseGivenProfiles, const QString &Profiles, bool UseGivenProducts, const QString &Products,
                        bool UseGivenFolder, const QString &Folder, bool UseGivenKeywords, const QString &Keywords,
                        QString &ErrorText)
{
    ErrorText.clear();
    const int K = ikQuickText;
    auto text = [&](const char *f) { return MappedFieldText(Columns, Values, FieldIndex(K, f)); };
    auto mapped = [&](const char *f) { return FieldIsMapped(Columns, FieldIndex(K, f)); };
    QString name;
    try {
        name = Trim(text("Name"));
        if (name.isEmpty())
            name = MakeUniqueQuickTextName(ImportedQuickTextName);
        int index = -1;
        if (!ResolveDuplicate(name, DuplicateAction, index,
                              [](const QString &n) { return GetQuickTextIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueQuickTextName(n); }))
            return;
        const int type = MappedInteger(Columns, Values, FieldIndex(K, "Type"), 0);
        QString description = text("Description");
        if (description.isEmpty())
            description = QStringLiteral("Imported Quick Text: ") + name;
        const TKField field = FieldFromText(text("FieldName"), QuickTextFieldPrefix, name);
        TQuickTextMessage plain, html;
        plain.Body = text("PlainBody");
        plain.BodyType = mapped("PlainBodyType") ? MappedInteger(Columns, Values, FieldIndex(K, "PlainBodyType"), 0)
                                                 : (plain.Body.isEmpty() ? 0 : 2);
        html.Body = text("HTMLBody");
        html.BodyType = mapped("HTMLBodyType") ? MappedInteger(Columns, Values, FieldIndex(K, "HTMLBodyType"), 1)
                                               : (html.Body.isEmpty() ? 1 : 2);
        const QStringList attachments = MappedLines(Columns, Values, FieldIndex(K, "Attachments"));
        const quint16 shortcut = TextToShortcutValue(text("Shortcut"));
        const QString profiles = UseGivenProfiles ? Profiles : ProfileList(text("RelevantProfiles"));
        const QString products = UseGivenProducts ? Products : ProductList(text("RelevantProducts"));
        const QString folder = UseGivenFolder ? Folder : text("Path");
        // Keywords in the row stand one to a line and are stored with commas, so "red" and "blue"
        // on two lines become "red,blue". Given keywords are used as they are.
        const QString keywords =
            UseGivenKeywords ? Keywords : MappedLines(Columns, Values, FieldIndex(K, "Keywords")).join(QLatin1Char(','));
        // Type 1 inserts files, so it is useless without an attachment. Type 0 needs at least one
        // of the two bodies. Other types pass both checks.
        if (type == 1 && attachments.isEmpty()) {
            ErrorText = QStringLiteral("No attachments set for Quick Text");
            return;
        }
        if (type == 0 && plain.Body.isEmpty() && html.Body.isEmpty()) {
            ErrorText = QStringLiteral("No body set for Quick Text");
            return;
        }
        const int stored = SaveQuickText(index <= 0, index, name, description, folder, field, type, plain, html,
                                         &attachments, profiles, products, keywords, shortcut, text("AutoText"), false);
        if (stored < 0)
            ErrorText = QStringLiteral("Error importing record: ") + name;
    } catch (const std::exception &e) {
        ErrorText = QStringLiteral("Error importing record: ") + name + QStringLiteral(": ") + ::ErrorText(e);
    }
}

// CustomFieldNames runs parallel to Columns: entry i names the custom field for column i and
// matters only where that column is mapped to CustomFieldMapIndex.
void ImportContactRow(const QStringList &Columns, const QStringList &Values, const QStringList &CustomFieldNames,
                      bool Replace, QString &ErrorText)
{
    ErrorText.clear();
    const int K = ikContacts;
    // Trims each value, unlike the helper of the same name in the other row importers, so stray
    // spaces do not become part of an address or name.
    auto text = [&](const char *f) { return Trim(MappedFieldText(Columns, Values, FieldIndex(K, f))); };
    TSmtpAddress sender;
    try {
        sender = MakeSmtpAddress(text("Email"), text("FullName"));
        if (!HasSmtpAddress(sender)) {
            ErrorText = QStringLiteral("No email specified for record");
            return;
        }
        // Without Replace an existing contact is left untouched and the row is skipped with no
        // error text.
        if (!Replace && GetContactIndexForAddress(sender, true, false) > 0)
            return;
        TVdrAddress details;
        details.FirstName = text("FirstName");
        details.LastName = text("LastName");
        details.Company = text("Company");
        // Read directly and not through the trimming helper, so the postal address keeps its
        // spaces and line breaks as given.
        details.Address = MappedFieldText(Columns, Values, FieldIndex(K, "Address"));
        details.Country = text("Country");
        details.Phone = text("Phone");
        details.Mobile = text("Mobile");
        details.Fax = text("Fax");
        QStringList custom;
        // Several columns can be mapped to custom fields, and MappedFieldText would stop at the
        // first one, so the columns are walked here. A column named "Region" with the value
        // "North" adds "Region=North"; one with no name or no value adds nothing.
        for (int i = 0; i < Columns.size(); ++i) {
            if (StrToIntDef(Trim(Columns[i]), -999) != CustomFieldMapIndex)
                continue;
            const QString fieldName = Trim(CustomFieldNames.value(i));
            const QString value = Values.value(i);
            if (!fieldName.isEmpty() && !value.isEmpty())
                custom << fieldName + QLatin1Char('=') + value;
        }
        if (!ProcessSubscribe(sender, MakeSmtpAddress(text("Email2"), QString()),
                              MakeSmtpAddress(text("Email3"), QString()), details, QString(), &custom, true, false,
                              false))
            ErrorText = QStringLiteral("Error importing contact: ") + sender.Address;
    } catch (const std::exception &e) {
        ErrorText = QStringLiteral("Error importing contact: ") + sender.Address + QStringLiteral(": ") + ::ErrorText(e);
    }
}

void ImportHistoryRow(const QStringList &Columns, const QStringList &Values, QString &ErrorText)
{
    ErrorText.clear();
    const int K = ikHistory;
    auto text = [&](const char *f) { return MappedFieldText(Columns, Values, FieldIndex(K, f)); };
    auto lines = [&](const char *f) { return MappedLines(Columns, Values, FieldIndex(K, f)); };
    TKMessage message;
    try {
        // Must come before the duplicate check, which uses dmQV without testing it.
        RequireTable(dmQV ? dmQV->tblHistory : nullptr, "History");
        const TSmtpAddress sender = MakeSmtpAddress(Trim(text("SenderEmail")), Trim(text("SenderFullName")));
        message.Subject = text("Subject");
        // Dates are treated as in ImportMessageFile: a row with no usable date is stored with the
        // current time, and the duplicate check then goes by sender and subject alone.
        TDateTime date = StrToDateTimeDef(Trim(text("Date")), 0);
        const bool withDate = date >= 1;
        if (!withDate)
            date = Now();
        if (HistoryHasMessage(sender.Address, message.Subject, date, withDate))
            return;
        message.Body = text("Body");
        message.PlainTextBody = text("PlainTextBody");
        message.HTMLFormat = MappedBoolean(Columns, Values, FieldIndex(K, "HTMLFormat"), false);
        message.CharSet = Trim(text("CharSet"));
        message.Urgent = MappedBoolean(Columns, Values, FieldIndex(K, "Urgent"), false);
        const int code = MappedInteger(Columns, Values, FieldIndex(K, "HistoryCode"), hcImported);
        const int contact = GetContactIndexForAddress(sender, true, false);
        // The AttachmentSetIndex column is read as a list of attachments, one to a line, and not
        // as a number. Profile and response number default to 0, and the history code to
        // hcImported.
        if (!AddMessageToHistoryWithAttachments(
                lines("ToRecipients"), lines("CCRecipients"), lines("BCCRecipients"), 0, 0, text("Header"),
                MappedInteger(Columns, Values, FieldIndex(K, "Profile"), 0),
                MappedInteger(Columns, Values, FieldIndex(K, "ResponseID"), 0), contact, code,
                lines("AttachmentSetIndex"), message, sender, date))
            ErrorText = QStringLiteral("Error importing message: ") + message.Subject;
    } catch (const std::exception &e) {
        ErrorText = QStringLiteral("Error importing message: ") + message.Subject + QStringLiteral(": ") + ::ErrorText(e);
    }
}

// ---------------------------------------------------------------------------
// Body files and conversion

bool ImportBodyFileAsResponse(const QString &FileName, const QString &Profiles, const QString &Products,
                              int DuplicateAction)
{
    try {
        QString content;
        // An empty file is refused as well as one that cannot be read, so no response without text
        // is made from it.
        if (!ReadBodyFile(FileName, content) || content.isEmpty())
            return false;
        QString name = QFileInfo(FileName).completeBaseName();
        const QString subject = GetDefaultReplySubject();
        TResponseMessage plain, html;
        QString description;
        if (IsHtmlBodyFile(FileName)) {
            html = {2, AddStandardFieldsToBody(content, true), subject};
            const QString twin = TextTwinContent(FileName);
            // Without a text twin the plain part keeps its default values; no text is made from
            // the HTML, unlike in ImportBodyFileAsQuickText.
            if (!twin.isEmpty())
                plain = {2, AddStandardFieldsToBody(twin, false), subject};
            description = GetHtmlTitle(content);
        } else {
            plain = {2, AddStandardFieldsToBody(content, false), subject};
            // A text file fills the plain part, and the HTML part gets type 1 with no text, the
            // same pair that a row import gives to an empty HTML body.
            html = {1, QString(), QString()};
        }
        int index = -1;
        if (!ResolveDuplicate(name, DuplicateAction, index, [](const QString &n) { return GetResponseIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueResponseName(n); }))
            return false;
        // For a text file the description is still empty here, since it comes from the HTML title.
        // The two zeros after the rules stand for no rules usage and no shortcut.
        const int stored = SaveResponse(index <= 0, index, 0, name, description, MakeResponseField(name), plain, html,
                                        true, nullptr, nullptr, QString(), QString(), QString(), QString(), Profiles,
                                        Products, nullptr, 0, 0, false);
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportBodyFileAsResponse"), e);
        return false;
    }
}

bool ImportBodyFileAsQuickText(const QString &FileName, const QString &Folder, const QString &Keywords,
                               const QString &Profiles, const QString &Products, int DuplicateAction)
{
    try {
        QString content;
        if (!ReadBodyFile(FileName, content) || content.isEmpty())
            return false;
        QString name = QFileInfo(FileName).completeBaseName();
        TQuickTextMessage plain, html;
        QString description;
        if (IsHtmlBodyFile(FileName)) {
            // The content is stored as read. Quick Text is inserted into other messages, so the
            // standard fields that a response gets are not added.
            html = {2, content};
            QString twin = TextTwinContent(FileName);
            // The plain part is always filled for an HTML file: from the text file beside it or,
            // failing that, from the HTML body turned into text.
            if (twin.isEmpty())
                twin = HtmlBodyToText(content);
            plain = {2, twin};
            description = GetHtmlTitle(content);
        } else {
            plain = {2, content};
            html = {1, QString()};
        }
        int index = -1;
        if (!ResolveDuplicate(name, DuplicateAction, index,
                              [](const QString &n) { return GetQuickTextIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueQuickTextName(n); }))
            return false;
        const int stored = SaveQuickText(index <= 0, index, name, description, Folder, MakeQuickTextField(name), 0,
                                         plain, html, nullptr, Profiles, Products, Keywords, 0, QString(), false);
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportBodyFileAsQuickText"), e);
        return false;
    }
}

bool ImportFileAsFileQuickText(const QString &FileName, const QString &Folder, const QString &Keywords,
                               const QString &Profiles, const QString &Products, int DuplicateAction)
{
    try {
        // The file just has to exist; its content is not read and its size is not limited, because
        // the item refers to it as an attachment.
        if (!QFileInfo(FileName).isFile())
            return false;
        QString name = QFileInfo(FileName).completeBaseName();
        int index = -1;
        if (!ResolveDuplicate(name, DuplicateAction, index,
                              [](const QString &n) { return GetQuickTextIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueQuickTextName(n); }))
            return false;
        const QStringList attachments{FileName};
        // A type 1 item works through its attachment, so both bodies are empty and carry the types
        // used for empty bodies elsewhere: 0 for plain and 1 for HTML.
        TQuickTextMessage plain{0, QString()}, html{1, QString()};
        const int stored =
            SaveQuickText(index <= 0, index, name, QStringLiteral("inserts the file, %1").arg(QFileInfo(FileName).fileName()),
                          Folder, MakeQuickTextField(name), 1, plain, html, &attachments, Profiles, Products, Keywords,
                          0, QString(), false);
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportFileAsFileQuickText"), e);
        return false;
    }
}

// Makes a new response from the current Quick Text record and leaves that record in place. Ask
// decides whether the user sees questions and errors: when it is false, a name clash is settled by
// a new name without asking, and failures are just logged.
bool ConvertQuickTextToResponse(bool Ask)
{
    try {
        Table &q = RequireTable(dmQV ? dmQV->tblQuickText : nullptr, "Quick Text");
        // Only type 0 items hold text that can become a response body; file items are turned away
        // before anything is read or saved.
        if (q.FieldByName(QStringLiteral("Type")).AsInteger() != 0) {
            if (Ask)
                ShowError(QStringLiteral("Quick Text File items cannot be converted to Responses."));
            return false;
        }
        QString name = q.FieldByName(QStringLiteral("Name")).AsString();
        const QString description = q.FieldByName(QStringLiteral("Description")).AsString();
        const QStringList attachments = GetMemoLines(q.FieldByName(QStringLiteral("Attachments")));
        const QString profiles = q.FieldByName(QStringLiteral("RelevantProfiles")).AsString();
        const QString products = q.FieldByName(QStringLiteral("RelevantProducts")).AsString();
        const quint16 shortcut = quint16(q.FieldByName(QStringLiteral("Shortcut")).AsInteger());
        const QString subject = GetDefaultReplySubject();
        // Reads one body with its type from the record. The standard fields are added just to type
        // 2 bodies, and both parts get the default reply subject because Quick Text has none.
        auto take = [&](const char *body, const char *type, bool html) {
            TResponseMessage m;
            m.BodyType = q.FieldByName(QLatin1String(type)).AsInteger();
            m.Body = q.FieldByName(QLatin1String(body)).AsString();
            if (m.BodyType == 2)
                m.Body = AddStandardFieldsToBody(m.Body, html);
            m.Subject = subject;
            return m;
        };
        const TResponseMessage plain = take("PlainBody", "PlainBodyType", false);
        const TResponseMessage html = take("HTMLBody", "HTMLBodyType", true);
        // An existing response is never replaced here. Refusing the question returns false, the
        // same result as a failure.
        if (GetResponseIndexByName(name, false) > 0) {
            if (Ask && !AskYesNo(QStringLiteral("A response already exists by the name, %1.  Do you still want to "
                                                "convert this Quick Text item (it will be given a new name)?")
                                     .arg(name)))
                return false;
            name = MakeUniqueResponseName(name);
        }
        // Profiles and products are copied in the form in which the Quick Text record holds them,
        // so no names are converted. The record is always new, hence true with index 0.
        const int stored = SaveResponse(true, 0, 0, name, description, MakeResponseField(name), plain, html, true,
                                        &attachments, nullptr, QString(), QString(), QString(), QString(), profiles,
                                        products, nullptr, 0, shortcut, Ask);
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ConvertQuickTextToResponse"), e);
        if (Ask)
            ShowError(ErrorText(e));
        return false;
    }
}
