#include "exchange/ImportFieldMapping.h"
#include "data/FieldNames.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {
const Routine kBuild("UpdateImportGrid");
const QString kDestinationTitle = QStringLiteral("Destination Field");

int CodeOf(const QString &text) { return StrToIntDef(Trim(text), IgnoreFieldCode); }

// A heading or field caption as headings are compared: blanks, hyphens and
// underscores left out, so that "E-mail", "Full_Name" and "Plain-Text Body"
// read as "Email", "FullName" and "PlainTextBody".
QString Folded(const QString &Text)
{
    QString folded;
    for (const QChar c : Text)
        if (c.unicode() > 32 && c != QLatin1Char('-') && c != QLatin1Char('_'))
            folded += c;
    return folded;
}

// The words of a field that a heading holds: the longer of the field's
// caption and name found in it, empty when it holds neither. A heading that
// speaks of a mobile number ("Mobile Phone", "Cell", "Cell Phone",
// "Cellular") names the contact's mobile field with all its words, so that
// none of them ("Phone") names another field more closely.
QString HeadingWords(int Kind, int Code, const QString &Heading)
{
    const QString heading = Folded(Heading);
    if (Kind == ikContacts && SameText(RecordKindFieldName(Kind, Code), FieldNames::Contacts::Mobile)) {
        const QStringList words = Heading.split(QRegularExpression(QStringLiteral("[\\s_-]+")), Qt::SkipEmptyParts);
        if (heading.contains(QLatin1String("Mobile"), Qt::CaseInsensitive) ||
            std::any_of(words.begin(), words.end(),
                        [](const QString &w) { return w.startsWith(QLatin1String("Cell"), Qt::CaseInsensitive); }))
            return heading;
    }
    QString held;
    for (const QString &term : {RecordKindFieldCaption(Kind, Code), RecordKindFieldName(Kind, Code)}) {
        const QString folded = Folded(term);
        if (folded.size() > held.size() && heading.contains(folded, Qt::CaseInsensitive))
            held = folded;
    }
    return held;
}

// Every field of the kind's table (offered or not), as captions and names.
bool NamesAnyField(int Kind, const QString &Heading)
{
    const QString heading = Folded(Heading);
    for (int i = 0;; ++i) {
        const QString name = RecordKindFieldName(Kind, i);
        if (name == QLatin1String("???"))
            return false;
        if (SameText(heading, Folded(name)) || SameText(heading, Folded(RecordKindFieldCaption(Kind, i))))
            return true;
    }
}
// The field of a person's whole name: a contact's, a message's sender's; -1
// for the other kinds.
int FullNameCode(int Kind)
{
    if (Kind == ikContacts)
        return ImportFieldMapping::FieldCode(Kind, FieldNames::Contacts::FullName);
    if (Kind == ikHistory)
        return ImportFieldMapping::FieldCode(Kind, FieldNames::History::SenderFullName);
    return -1;
}
} // namespace

QString ImportFieldMapping::CodeCaption(int Kind, const QString &Code)
{
    if (Trim(Code).isEmpty())
        return QString();
    const int code = CodeOf(Code);
    if (code == IgnoreFieldCode)
        return QStringLiteral("Ignore this Field");
    if (code == CustomFieldMapIndex && Kind == ikContacts)
        return QStringLiteral("Add as Custom Field");
    return RecordKindFieldCaption(Kind, code);
}

QVector<int> ImportFieldMapping::MenuCodes() const
{
    QVector<int> codes = DestinationCodes();
    codes.removeAll(CustomFieldMapIndex);
    if (Kind == ikContacts)
        codes << CustomFieldMapIndex;
    codes << IgnoreFieldCode;
    return codes;
}

int ImportFieldMapping::FieldCode(int Kind, const QString &FieldName)
{
    for (int i = 0;; ++i) {
        const QString name = RecordKindFieldName(Kind, i);
        if (name == QLatin1String("???"))
            return -1;
        if (SameText(name, FieldName))
            return i;
    }
}

void ImportFieldMapping::Reset()
{
    m_fields = QStringList{QString()};
    m_examples.clear();
    m_codes = QStringList{QString()};
}

bool ImportFieldMapping::GuessHeaderRow(int Kind, const QStringList &Record)
{
    const QString joined = UpperCase(Record.join(QLatin1Char(',')) + QLatin1Char(','));
    const bool address = joined.contains(QLatin1Char('@'));
    switch (Kind) {
    case ikResponses:
    case ikQuickText:
        return joined.contains(QLatin1String("NAME,")) || joined.contains(QLatin1String("BODY,"));
    case ikContacts:
        return joined.contains(QLatin1String("NAME,")) || (joined.contains(QLatin1String("MAIL,")) && !address);
    default: return joined.contains(QLatin1String("FROM,")) && !address;
    }
}

QString ImportFieldMapping::SavedMappingFile(int Kind, int Columns)
{
    return Services().appServices->SettingsFolder(QStringLiteral("Mapping_%1_%2.ddt").arg(Kind).arg(Columns));
}

void ImportFieldMapping::Build(bool LoadSavedMapping, bool GuessHeader, bool GuessFields)
{
    Log(kBuild, QStringLiteral("Start"));
    try {
        if (GuessHeader)
            m_header = GuessHeaderRow(Kind, HeaderRow);
        const QStringList kept = GuessFields ? QStringList() : m_codes;
        m_fields = HeaderRow;
        m_examples.clear();
        if (m_header && FirstRow.size() >= 2)
            m_examples = FirstRow;
        m_codes.clear();
        for (int i = 0; i < m_fields.size(); ++i)
            m_codes << kept.value(i);
        if (!(LoadSavedMapping && LoadSaved()) && GuessFields)
            GuessDestinations();
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("An error was encountered analyzing your import file: ") + ErrorText(e),
                   MsgKind::Error, mbOK);
    }
    Log(kBuild, QStringLiteral("End"));
}

bool ImportFieldMapping::LoadSaved()
{
    const QString file = SavedMappingFile(Kind, RowCount());
    if (!QFileInfo::exists(file))
        return false;
    try {
        const QStringList lines = SplitLines(LoadFileToString(file));
        if (lines.size() != RowCount() + 1)
            return false;
        m_codes = lines.mid(1);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void ImportFieldMapping::SaveMapping() const
{
    SaveStringToFile(SavedMappingFile(Kind, RowCount()), JoinLinesCRLF(QStringList{kDestinationTitle} + m_codes));
}

void ImportFieldMapping::GuessDestinations()
{
    const QVector<int> codes = DestinationCodes();
    const QString ignore = QString::number(IgnoreFieldCode);
    if (!m_header) {
        // Row i takes the i-th code of the import list while i is below the
        // number of its codes; a contact's dates and counts are found by
        // their headings only.
        const QVector<int> ordered = RecordFieldIndexes(Kind);
        for (int row = 0; row < RowCount(); ++row)
            m_codes[row] = row + 1 < ordered.size() ? QString::number(ordered[row]) : ignore;
        return;
    }
    for (QString &code : m_codes)
        code.clear();
    // The field each heading names most closely: of the fields whose words
    // it holds, the first of the list whose words are not part of another's
    // ("Email 2" holds "Email", "Field Name" holds "Name", "Mobile Phone"
    // holds "Phone"). A heading that holds the words of two fields apart
    // ("Email address") goes to the earlier one.
    QVector<int> closest(RowCount(), CustomFieldMapIndex);
    for (int row = 0; row < RowCount(); ++row) {
        QStringList held;
        for (int code : codes)
            held << (code == CustomFieldMapIndex ? QString() : HeadingWords(Kind, code, m_fields[row]));
        for (int i = 0; i < codes.size() && closest[row] == CustomFieldMapIndex; ++i) {
            const auto withinOther = [&](const QString &other) {
                return other.size() > held[i].size() && other.contains(held[i], Qt::CaseInsensitive);
            };
            if (!held[i].isEmpty() && std::none_of(held.begin(), held.end(), withinOther))
                closest[row] = codes[i];
        }
    }
    bool allFound = true;
    for (int code : codes) {
        int found = -1;
        if (code != CustomFieldMapIndex)
            for (int row = 0; row < RowCount() && found < 0; ++row)
                if (m_codes[row].isEmpty() && closest[row] == code)
                    found = row;
        if (found >= 0)
            m_codes[found] = QString::number(code);
        else
            allFound = false;
    }
    Log(kBuild, QStringLiteral("AllFieldsAutomaticallyMapped=") + BooleanToString(allFound));
    // A column headed "Name" (or "Display Name", "Contact Name": a name that
    // names no field) holds a person's whole name.
    const int fullName = FullNameCode(Kind);
    if (fullName >= 0 && IsMapped(fullName) < 0) {
        for (int row = 0; row < RowCount(); ++row) {
            const QString heading = Trim(m_fields[row]);
            if (m_codes[row].isEmpty() && (SameText(heading, QStringLiteral("Name")) ||
                                           heading.endsWith(QStringLiteral(" Name"), Qt::CaseInsensitive))) {
                m_codes[row] = QString::number(fullName);
                break;
            }
        }
    }
    // A column whose heading names no field is not handed a field it does
    // not hold: it is ignored, or for contacts kept as a custom field.
    for (int row = 0; row < RowCount(); ++row)
        if (m_codes[row].isEmpty())
            m_codes[row] = Kind == ikContacts && !NamesAnyField(Kind, Trim(m_fields[row]))
                               ? QString::number(CustomFieldMapIndex)
                               : ignore;
}

void ImportFieldMapping::SetHasHeaderRow(bool Header)
{
    m_header = Header;
    Build(false, false, false);
    if (!m_header)
        for (QString &code : m_codes)
            if (CodeOf(code) == CustomFieldMapIndex)
                code = QString::number(IgnoreFieldCode);
}

bool ImportFieldMapping::ChooseDestination(int Row, int Code)
{
    if (Row < 0 || Row >= RowCount())
        return false;
    if (Code == CustomFieldMapIndex && !m_header) {
        MessageDlg(QStringLiteral("Import fields cannot be added as Custom Fields when there is no header row in the "
                                  "import file."),
                   MsgKind::Information, mbOK);
        return false;
    }
    m_codes[Row] = QString::number(Code);
    return true;
}

bool ImportFieldMapping::MoveDestination(int Row, int Delta)
{
    const int other = Row + Delta;
    if (Row < 0 || Row >= RowCount() || other < 0 || other >= RowCount())
        return false;
    m_codes.swapItemsAt(Row, other);
    return true;
}

int ImportFieldMapping::IsMapped(int Code) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (!Trim(m_codes[row]).isEmpty() && CodeOf(m_codes[row]) == Code)
            return row;
    return -1;
}

bool ImportFieldMapping::KeywordsMapped() const
{
    return IsMapped(FieldCode(ikQuickText, FieldNames::QuickText::Keywords)) >= 0;
}

bool ImportFieldMapping::FolderMapped() const
{
    return IsMapped(FieldCode(ikQuickText, FieldNames::QuickText::Path)) >= 0;
}

bool ImportFieldMapping::ProductsMapped() const
{
    return Kind == ikResponses ? IsMapped(FieldCode(ikResponses, FieldNames::Responses::RelevantProducts)) >= 0
                               : IsMapped(FieldCode(ikQuickText, FieldNames::QuickText::RelevantProducts)) >= 0;
}

bool ImportFieldMapping::ProfilesMapped() const
{
    return Kind == ikResponses ? IsMapped(FieldCode(ikResponses, FieldNames::Responses::RelevantProfiles)) >= 0
                               : IsMapped(FieldCode(ikQuickText, FieldNames::QuickText::RelevantProfiles)) >= 0;
}

bool ImportFieldMapping::CheckPage()
{
    if (Kind == ikContacts && IsMapped(FieldCode(ikContacts, FieldNames::Contacts::Email)) < 0) {
        MessageDlg(QStringLiteral("You have not mapped your e-mail field.  This field is required!"),
                   MsgKind::Information, mbOK);
        return false;
    }
    for (int code : DestinationCodes()) {
        if (code == CustomFieldMapIndex)
            continue;
        const int first = IsMapped(code);
        if (first < 0)
            continue;
        bool asked = false;
        for (int row = first + 1; row < RowCount(); ++row) {
            if (Trim(m_codes[row]).isEmpty() || CodeOf(m_codes[row]) != code)
                continue;
            if (!asked) {
                asked = true;
                if (MessageDlg(QStringLiteral("You have specified that two (or more) of your import fields should fill "
                                              "the %1 field.\r\n\r\nDo you want Vandor Relay to ignore the duplicate "
                                              "references?")
                                   .arg(RecordKindFieldCaption(Kind, code)),
                               MsgKind::Confirmation, mbYesNo) != mrYes)
                    return false;
            }
            m_codes[row] = QString::number(IgnoreFieldCode);
        }
    }
    SaveMapping();
    return true;
}
