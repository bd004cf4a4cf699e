/*
 * Brings messages, responses, quick texts and contacts into the database, from files or from rows
 * of cells, and writes messages out again. A row arrives as column codes plus values; MappedRow
 * finds each field's cell by code, ImportRow wraps the work so that a failure becomes an outcome
 * and a text, and the Save or history routines store the record. Name clashes go through
 * ResolveDuplicate before anything is saved, and usage dates and counts are written afterwards,
 * because they need the stored record's index. The exports, the reply header and the conversion to
 * a response work on the current record of their table, so the caller must have moved it there
 * first.
 */
#include "exchange/RecordImportExport.h"

#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "data/DatabaseTables.h"
#include "data/MessageRecords.h"
#include "exchange/ExportRecords.h"
#include "exchange/MessageFile.h"
#include "exchange/RecordFiles.h"
#include "fields/Personalization.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "messages/MessageWorkflows.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/ContactImportBatch.h"
#include "records/Contacts.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "shared/HtmlStripTags.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "shared/PostalAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <functional>
#include <optional>

namespace {

// Names for rows that bring none; ResolveRowName makes them unique before use.
const QString ImportedResponseName = QStringLiteral("Imported Response");
const QString ImportedQuickTextName = QStringLiteral("Imported Quick Text");

// The table definition behind a record kind; raises EError for a kind outside 0 to 3 or a table
// the catalogue does not have.
const TableDef &KindTable(int Kind)
{
    // The kind number is the position in this array, so the order here must match the ik
    // constants.
    static const QString names[] = {TableNames::Responses, TableNames::QuickText, TableNames::Contacts,
                                    TableNames::History};
    const TableDef *def = (Kind >= 0 && Kind <= 3) ? FindTableDef(names[Kind]) : nullptr;
    if (!def)
        throw EError(QStringLiteral("Unknown Field"));
    return *def;
}

int FieldIndex(int Kind, const QString &Name) { return KindTable(Kind).fieldIndex(Name); }

// Fields kept out of the basic mapping lists. CustomFields is among them because a contact's
// custom fields are mapped one column at a time through CustomFieldMapIndex. ImportFieldIndexes
// puts some of the history fields back for imports.
QStringList NeverOffered(int Kind)
{
    using namespace FieldNames;
    switch (Kind) {
    case ikResponses: return {Responses::Index, Responses::BayesTokenCount, Responses::SearchHit};
    case ikQuickText: return {QuickText::Index, QuickText::SearchHit};
    case ikContacts:
        return {Contacts::Index,  Contacts::BounceCount, Contacts::Email4,      Contacts::Email5,
                Contacts::Status, Contacts::SearchHit,   Contacts::CustomFields};
    default:
        return {History::Index,      History::HTMLBasePath, History::OriginalMessage, History::InternalMessageID,
                History::UserID,     History::ResponseID,   History::IssueID,         History::HistoryCode,
                History::HistoryDate, History::SearchHit,   History::Flag};
    }
}

// Fields about a record's use or size rather than its content. FieldIndexes leaves them out unless
// asked, and for responses, quick texts and contacts ImportFieldIndexes appends them at the end.
QStringList StatisticsFields(int Kind)
{
    using namespace FieldNames;
    switch (Kind) {
    case ikResponses: return {Responses::CreationDate, Responses::LastUsedDate, Responses::UsageCount};
    case ikQuickText: return {QuickText::LastUsedDate, QuickText::UsageCount};
    case ikContacts:
        return {Contacts::RecordDate,     Contacts::LastBounce,   Contacts::AdminSentDate,
                Contacts::AdminSentCount, Contacts::UserSentDate, Contacts::UserSentCount};
    default: return {History::AttachmentCount, History::Header, History::MessageSize};
    }
}

// Positions in the table definition, in table order, of the fields a user may map. The marker for
// custom fields is no position in the table and goes last for contacts.
QVector<int> FieldIndexes(int Kind, bool WithStatistics)
{
    const TableDef &def = KindTable(Kind);
    const QStringList never = NeverOffered(Kind);
    const QStringList statistics = StatisticsFields(Kind);
    QVector<int> list;
    for (int i = 0; i < def.fields.size(); ++i) {
        const QString &name = def.fields[i].name;
        // Names are compared without regard to case, so a field spelled with other capitals in the
        // catalogue is still held back.
        if (never.contains(name, Qt::CaseInsensitive))
            continue;
        if (!WithStatistics && statistics.contains(name, Qt::CaseInsensitive))
            continue;
        list << i;
    }
    if (Kind == ikContacts)
        list << CustomFieldMapIndex;
    return list;
}

// A field given as a token ("%RESPONSE:x%", "RESPONSE:x" or just "x").
PersonalizationField FieldFromText(const QString &Text, const QString &Prefix, const QString &Name)
{
    PersonalizationField field = SetFieldFromToken(Trim(Text));
    // A cell that yields no field name gets a token built from the record's own name.
    if (field.Name.isEmpty())
        return MakePrefixedField(Prefix, Name);
    // A bare "x" gets the prefix in front; a name that carries it already, in any case, is left
    // alone so that the prefix is not doubled.
    if (!field.Name.startsWith(Prefix, Qt::CaseInsensitive))
        field.Name = Prefix + field.Name;
    return field;
}

// Refuses a folder, a missing file or one above MaxRecordFileSize before reading, so that an
// oversized file is never loaded into memory.
bool ReadBodyFile(const QString &FileName, QString &Text)
{
    const QFileInfo info(FileName);
    return info.isFile() && info.size() <= MaxRecordFileSize && ReadTextFile(FileName, Text);
}

bool IsHtmlBodyFile(const QString &FileName)
{
    return FileHasExtension(FileName, QStringLiteral(".htm")) || FileHasExtension(FileName, QStringLiteral(".html"));
}

// The ".txt" file of the same name beside an HTML file; empty when none.
QString TextTwinContent(const QString &FileName)
{
    // completeBaseName drops only the last extension: "offer.v2.html" looks for "offer.v2.txt". A
    // twin that is missing, too large or unreadable gives the same empty text as an empty one.
    const QFileInfo info(FileName);
    const QString twin = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".txt");
    QString text;
    return ReadBodyFile(twin, text) ? text : QString();
}

// Resolves a name clash by the duplicate action: false to skip; Index is the
// record to replace (or -1 for a new record, under a new unique name for a
// copy).
template <typename ByName, typename Unique>
bool ResolveDuplicate(QString &Name, int DuplicateAction, int &Index, ByName byName, Unique unique)
{
    // With "Welcome" stored at index 12: action 0 returns false, action 1 returns true with Index
    // 12, and action 2 returns true with a new name and Index -1. A name without a record takes
    // the first way out, whatever the action.
    Index = byName(Name);
    if (Index <= 0) {
        Index = -1;
        return true;
    }
    // Index still holds the existing record here, so a caller must look at the result before using
    // it.
    if (DuplicateAction == 0)
        return false;
    // Other actions fall through with Index unchanged, which makes the save a replacement.
    if (DuplicateAction == 2) {
        Name = unique(Name);
        Index = -1;
    }
    return true;
}

// One imported row read through its column map: the values of the record
// kind's fields by name.
class MappedRow {
public:
    // The column codes are read once per row, not once per field looked up.
    MappedRow(const QStringList &Columns, const QStringList &Values, int Kind) : m_values(Values), m_kind(Kind)
    {
        // Codes stay in column order, so a position in m_codes is also the position of the value.
        // A code that is no number becomes -999, which keeps its place in the list without naming
        // a field.
        m_codes.reserve(Columns.size());
        for (const QString &c : Columns)
            m_codes << StrToIntDef(Trim(c), -999);
    }
    // The first column mapped to the field wins when two name it. An unmapped field and a row that
    // has fewer cells than columns both give an empty text.
    QString Text(const QString &Field) const
    {
        const int at = int(m_codes.indexOf(index(Field)));
        return at < 0 ? QString() : m_values.value(at);
    }
    // True even when the cell is empty, which Text alone cannot tell from a field that has no
    // column.
    bool Mapped(const QString &Field) const { return m_codes.contains(index(Field)); }
    int Integer(const QString &Field, int Default) const { return StrToIntDef(Trim(Text(Field)), Default); }
    bool Boolean(const QString &Field, bool Default) const
    {
        return StringToBooleanDef(Trim(Text(Field)), Default);
    }
    // Drops blank lines but keeps the others as they are, with their leading and trailing spaces.
    QStringList Lines(const QString &Field) const
    {
        QStringList lines;
        for (const QString &line : SplitLines(Text(Field)))
            if (!Trim(line).isEmpty())
                lines << line;
        return lines;
    }
    // A body's type: the mapped value, else 2 for a body given and Default for none.
    int BodyType(const QString &Field, const QString &Body, int Default) const
    {
        // With Default 0, an unmapped type gives 2 for the body "Hello" and 0 for an empty one.
        // Once the column is mapped the body no longer counts: an empty or unreadable cell then
        // gives Default even beside a filled body.
        return Mapped(Field) ? Integer(Field, Default) : (Body.isEmpty() ? Default : 2);
    }
    // The given index list, or the row's names of the field turned into one.
    QString IndexList(bool UseGiven, const QString &Given, const QString &Field,
                      QString (*NamesToIndexList)(const QString &)) const
    {
        // The row's names are looked up only when no list was given, so a list chosen for the
        // whole import overrides the cells.
        return UseGiven ? Given : NamesToIndexList(Text(Field));
    }
    // A date of the row: the mapped cell read as a date and time; nothing
    // for an empty cell or one that reads as no date.
    std::optional<SerialDateTime> Date(const QString &Field) const
    {
        // The two cases are kept apart by an empty optional rather than by 0, so that a caller can
        // leave a stored date untouched.
        SerialDateTime d = 0;
        const QString text = Trim(Text(Field));
        if (text.isEmpty() || !TryStrToDateTime(text, d))
            return std::nullopt;
        return d;
    }

private:
    int index(const QString &Field) const { return FieldIndex(m_kind, Field); }
    // Parallel to m_values by position.
    QVector<int> m_codes;
    // A reference: the list of values must outlive the MappedRow.
    const QStringList &m_values;
    int m_kind;
};

// The name of an imported response or quick text (a unique default name when
// the row has none) and the record it replaces; false to skip the row.
template <typename ByName, typename Unique>
bool ResolveRowName(const MappedRow &Row, const QString &NameField, const QString &DefaultName, int DuplicateAction,
                    QString &Name, int &Index, ByName byName, Unique unique)
{
    // The default name is made unique before the clash check, so rows without a name become
    // records of their own instead of replacing one another.
    Name = Trim(Row.Text(NameField));
    if (Name.isEmpty())
        Name = unique(DefaultName);
    return ResolveDuplicate(Name, DuplicateAction, Index, byName, unique);
}

// Runs the import of one row: what became of it, and for a failure, thrown
// or reported as refused without a text of its own, "<Failure><what>" in
// ErrorText (with the error's text when thrown).
template <typename Import>
ImportOutcome ImportRow(QString &ErrorText, const QString &Failure, const QString &What, Import import)
{
    // Cleared first because an empty text is what later shows that the import gave no reason of
    // its own; a text left from the row before would be taken for this row's.
    ErrorText.clear();
    try {
        // What is a reference to a variable that the import fills while it runs. It is read only
        // after the import has returned or thrown, so the message carries the name, address or
        // subject found by then, or nothing when the failure came earlier.
        const ImportOutcome outcome = import();
        if (outcome == ImportOutcome::Refused && ErrorText.isEmpty())
            ErrorText = Failure + What;
        return outcome;
    } catch (const std::exception &e) {
        // The leading :: is needed, since the parameter ErrorText hides the function of the same
        // name.
        ErrorText = Failure + What + QStringLiteral(": ") + ::ErrorText(e);
        return ImportOutcome::Refused;
    }
}

// Turns a store routine's result into an outcome. False gives Refused without a text, which
// ImportRow then supplies.
ImportOutcome Stored(bool Stored) { return Stored ? ImportOutcome::Imported : ImportOutcome::Refused; }

// Whether the History holds the message already. A date travels as text to
// the second (cut, not rounded), so a record within a second of it is the
// same message.
bool HistoryHasMessage(const QString &SenderEmail, const QString &Subject, SerialDateTime Date, bool WithDate)
{
    // Uses theDataModule unchecked, so callers run RequireTable on the History first.
    Database &db = theDataModule->DBVdr();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM History WHERE SenderEmail = ? AND Subject = ?");
    // The values are bound in the order of the question marks; the date and its tolerance must
    // stay behind the address and the subject.
    QVariantList params{SenderEmail, Subject};
    // Without a date, the sender's address and the subject alone decide.
    if (WithDate) {
        // Serial dates count days, so one second is 1/86400. A message stored at 10:15:30.7 and
        // exported as 10:15:30 lies 0.7 seconds away and is found again; one two seconds away is a
        // different message.
        sql += QStringLiteral(" AND ABS(Date - ?) < ?");
        params << Date << (1.0 / 86400.0);
    }
    return db.SelectValue(sql, params, 0).toInt() > 0;
}

// The dates and the count of use of a record just stored, as the row gives
// them (a back-up of the record): a cell that is empty or reads as no date
// or number leaves the record's own.
void SetUsage(Table &Table, int Index, const MappedRow &Row, const QStringList &Dates, const QString &Count)
{
    // Gathers what can be read before touching the table, so that a row with nothing usable causes
    // no write.
    QVector<std::pair<QString, SerialDateTime>> dates;
    for (const QString &field : Dates)
        if (const std::optional<SerialDateTime> date = Row.Date(field))
            dates << std::pair(field, *date);
    int count = 0;
    // A negative count is treated like a missing one.
    const bool counted = TryStrToInt(Trim(Row.Text(Count)), count) && count >= 0;
    // GotoKey comes last in the test: the table is moved only when there is something to write,
    // and a record that is not found ends the matter quietly.
    if ((dates.isEmpty() && !counted) || !Table.GotoKey(Index))
        return;
    // Dates and count go into one Edit and Post, so the record is written once.
    Table.Edit();
    for (const auto &[field, date] : std::as_const(dates))
        Table.FieldByName(field).SetAsDateTime(date);
    if (counted)
        Table.FieldByName(Count).SetAsInteger(count);
    Table.Post();
}

// A record named in a cell: by its name, or by its number when no record has
// that name and a record has that number; 0 for none.
int RecordNamedIn(const QString &Cell, int (*IndexByName)(const QString &), bool (*Exists)(int))
{
    // A name goes before a number: for the cell "12", a record called "12" is taken even if
    // another record has the number 12. Only when no record has that name is the number tried, and
    // it must belong to an existing record.
    const QString text = Trim(Cell);
    if (text.isEmpty())
        return 0;
    const int byName = IndexByName(text);
    if (byName > 0)
        return byName;
    const int number = StrToIntDef(text, 0);
    return number > 0 && Exists(number) ? number : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Message files and the History

bool ImportMessageFile(const QString &FileName, ImportOutcome *Outcome)
{
    // Set before anything can fail, so a thrown error leaves the caller with Refused. Errors leave
    // this function as exceptions, while a message that is in the History already returns true
    // with Skipped.
    if (Outcome)
        *Outcome = ImportOutcome::Refused;
    SmtpAddress sender;
    QStringList to, cc, bcc, attachments;
    OutgoingMessage message;
    QString header, dateText;
    // Mail files and the program's own message files have different readers, but both fill the
    // same variables, so everything after this branch is shared.
    if (FileMatchesFilter(FileName, QStringLiteral("*.MSG;*.EML"))) {
        if (!ReadMailMessageFile(FileName, sender, to, cc, bcc, attachments, message, header, dateText))
            throw EError(QStringLiteral("Data read error"));
    } else {
        QStringList images;
        QString basePath;
        bool customised = false;
        if (!LoadQVMMessageFile(FileName, sender, &to, false, &images, &attachments, basePath, customised, message,
                                header, dateText, &bcc, &cc))
            throw EError(QStringLiteral("Data read error"));
        // Pictures join the attachments as content references, because the History routine below
        // takes a single list for both.
        for (const QString &image : std::as_const(images))
            attachments << MakeCidReference(image, true, QString());
    }
    // Attachments of an .eml or .msg file were saved as temporary files for
    // the History to copy; they go again however the import ends.
    struct TempFiles {
        // A copy of the list, so the destructor does not depend on the other locals.
        QStringList entries;
        // Stays false for the program's own message files: their entries are not temporary copies,
        // and deleting them would destroy the user's files.
        bool owned = false;
        // Runs on the way out of the function, whether by return or by exception, and so after the
        // History has been given the files.
        ~TempFiles()
        {
            if (!owned)
                return;
            for (const QString &entry : std::as_const(entries)) {
                // An entry may be a content reference rather than a bare path, so the file name is
                // taken out of it first.
                const QFileInfo file(CidReferenceFileName(entry));
                QFile::remove(file.absoluteFilePath());
                // rmdir removes a folder only when it is empty. Where several attachments share
                // one, the early calls fail harmlessly and the call after the last file removes
                // it.
                QDir().rmdir(file.absolutePath());
            }
        }
    } temp{attachments, FileMatchesFilter(FileName, QStringLiteral("*.MSG;*.EML"))};
    // An unreadable date text gives 0. A value below 1 holds no day, at most a time, so it counts
    // as no date: the message is then stored under the current time and looked up without a date,
    // since the current time would never match the earlier import.
    SerialDateTime date = StrToDateTimeDef(dateText, 0);
    const bool withDate = date >= 1;
    if (!withDate)
        date = Now();
    // Must stand before HistoryHasMessage, which relies on theDataModule being there; a missing
    // table is reported by name instead.
    RequireTable(theDataModule ? theDataModule->tblHistory : nullptr, "History");
    if (HistoryHasMessage(sender.Address, message.Subject, date, withDate)) {
        if (Outcome)
            *Outcome = ImportOutcome::Skipped;
        return true;
    }
    const int contact = GetContactIndexForAddress(sender, true, false);
    // The file knows nothing of this database's profiles or responses, so both stay 0. The
    // designated members must keep the order in which the structure declares them, or the call
    // does not compile.
    if (!AddMessageToHistoryWithAttachments({.To = to,
                                             .Cc = cc,
                                             .Bcc = bcc,
                                             .InternalMessageID = 0,
                                             .Flag = 0,
                                             .Header = header,
                                             .Profile = 0,
                                             .ResponseID = 0,
                                             .UserID = contact,
                                             .HistoryCode = hcImported,
                                             .Message = message,
                                             .Sender = sender,
                                             .Date = date},
                                            attachments))
        throw EError(QStringLiteral("Unexpected error adding message to database: ") + message.Subject);
    if (Outcome)
        *Outcome = ImportOutcome::Imported;
    return true;
}

// Builds the reply header from the current History record and puts it before Body. Body is passed
// in rather than read here because the caller chooses between the message's body and its plain
// text; it should come from that same record, or header and text will not belong together.
QString AddReplyHeaderToBody(const QString &Body, bool HTML)
{
    Table &t = RequireTable(theDataModule ? theDataModule->tblHistory : nullptr, "History");
    OutgoingMessage message;
    ReadMessageContent(t, message);
    SmtpAddress sender;
    ReadMessageSender(t, sender);
    const QStringList to = GetMemoLines(t.FieldByName(FieldNames::History::ToRecipients));
    const QStringList cc = GetMemoLines(t.FieldByName(FieldNames::History::CCRecipients));
    QStringList attachments;
    // The null pointer leaves out the list of pictures; only real attachments are handed to the
    // header.
    ReadAttachmentSet(t.FieldByName(FieldNames::History::AttachmentSetIndex).AsInteger(), attachments, nullptr);
    QString header;
    // Replaces the fields in the reply header chosen in the settings for this format with the
    // values of the message, and leaves the result in header.
    PersonalizeTextForProfile(Options().GetReplyHeader(HTML), t.FieldByName(FieldNames::History::Profile).AsInteger(),
                              {.HTML = HTML,
                               .MessageDateText = DateTimeToStr(t.FieldByName(FieldNames::History::Date).AsDateTime()),
                               .ToList = &to,
                               .CCList = &cc,
                               .Sender = sender,
                               .Message = message,
                               .AttachmentList = &attachments,
                               .ContactIndex = t.FieldByName(FieldNames::History::UserID).AsInteger(),
                               .ShowErrors = true},
                              nullptr, header);
    // In HTML the header has to go inside the body element; text put before the whole document
    // would stand outside it.
    if (HTML)
        return InsertAtHtmlBodyStart(Body, header);
    return PlainTextWithHeader(header, Body);
}

// Exports the current History record. An exception is logged and reported as false, so no error
// leaves this function.
bool ExportMessage(const QString &Folder, int Mode)
{
    try {
        Table &t = RequireTable(theDataModule ? theDataModule->tblHistory : nullptr, "History");
        OutgoingMessage message;
        ReadMessageContent(t, message);
        SmtpAddress sender;
        ReadMessageSender(t, sender);
        // The sender's address serves as file name when there is no subject. On the cut below:
        // at(49) is the 50th unit, and if it is the first half of a surrogate pair the name ends
        // after 49 units, as keeping it would leave half a character.
        QString base = message.Subject.isEmpty() ? sender.Address : message.Subject;
        // 50 characters, a character outside the basic plane whole or not at all.
        if (base.size() > 50)
            base.truncate(base.at(49).isHighSurrogate() ? 49 : 50);
        // Mode 0 writes the whole message, with recipients, pictures, attachments and header, and
        // does so even when the body is empty.
        if (Mode == 0) {
            const QStringList to = GetMemoLines(t.FieldByName(FieldNames::History::ToRecipients));
            const QStringList cc = GetMemoLines(t.FieldByName(FieldNames::History::CCRecipients));
            const QStringList bcc = GetMemoLines(t.FieldByName(FieldNames::History::BCCRecipients));
            QStringList attachments, images;
            // Unlike AddReplyHeaderToBody this asks for the pictures too, because the message file
            // lists them apart from the attachments.
            ReadAttachmentSet(t.FieldByName(FieldNames::History::AttachmentSetIndex).AsInteger(), attachments, &images);
            return WriteMessageFile(BuildExportFileName(Folder, base, MessageFileExt), sender, &to, &images,
                                    &attachments, t.FieldByName(FieldNames::History::HTMLBasePath).AsString(), false,
                                    message, t.FieldByName(FieldNames::History::Header).AsString(),
                                    DateTimeToStoredStr(t.FieldByName(FieldNames::History::Date).AsDateTime(), true),
                                    &bcc, &cc);
        }
        // The body modes have nothing to write for an empty body: no file is made and the result
        // is false.
        if (message.Body.isEmpty())
            return false;
        // A plain message becomes a .txt file in mode 1 as well as in mode 2, so Mode matters only
        // for HTML messages from here on.
        if (!message.HTMLFormat)
            return WriteTextFile(BuildExportFileName(Folder, base, QStringLiteral(".txt")),
                                 AddReplyHeaderToBody(message.Body, false));
        // For an HTML message, mode 2 writes its plain text body and other modes its HTML body;
        // the header is built in the matching format.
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
// Puts the statistics at their places in table order, whereas ImportFieldIndexes appends them
// after the other fields.
QVector<int> RecordFieldIndexesWithStatistics(int Kind) { return FieldIndexes(Kind, true); }

// The fields an import can map: the basic list first, then the extras. These are appended, so the
// positions of the basic fields in the list do not move, apart from the custom field marker, which
// is taken out and added again at the end.
QVector<int> ImportFieldIndexes(int Kind)
{
    QVector<int> list = RecordFieldIndexes(Kind);
    QStringList more;
    switch (Kind) {
    case ikResponses:
    case ikQuickText:
    case ikContacts:
        // The dates and counts of the records' use (for contacts before the
        // custom field, which stays last).
        list.removeAll(CustomFieldMapIndex);
        more = StatisticsFields(Kind);
        break;
    default:
        // What a message of the History was (a reply, a forward, ...), the
        // response it was answered with, its header and when it was filed.
        more = QStringList{FieldNames::History::Header, FieldNames::History::ResponseID,
                           FieldNames::History::HistoryCode, FieldNames::History::HistoryDate};
        break;
    }
    // Turned from names into table positions only here, so that both branches above can work with
    // names.
    for (const QString &name : std::as_const(more))
        list << FieldIndex(Kind, name);
    if (Kind == ikContacts)
        list << CustomFieldMapIndex;
    return list;
}

QString ImportProgressCaption(int Kind)
{
    switch (Kind) {
    case ikResponses: return QStringLiteral("Importing Responses");
    case ikQuickText: return QStringLiteral("Importing Quick Text");
    case ikContacts: return QStringLiteral("Importing Addresses");
    default: return QStringLiteral("Importing Messages");
    }
}

// Raises EError for an unknown kind and for an index outside the table. The caption and name
// functions below deal with CustomFieldMapIndex before they call this, because it names no field
// of the table.
const FieldDef &RecordKindField(int Kind, int Index)
{
    const TableDef &def = KindTable(Kind);
    if (Index < 0 || Index >= def.fields.size())
        throw EError(QStringLiteral("Unknown Field"));
    return def.fields[Index];
}

QString RecordKindFieldCaption(int Kind, int Index)
{
    // Checked before the table lookup, as the marker has no field definition to take a caption
    // from.
    if (Kind == ikContacts && Index == CustomFieldMapIndex)
        return QStringLiteral("Custom Field");
    // A message's response travels by its name, as its profile does.
    if (Kind == ikHistory && Index == FieldIndex(ikHistory, FieldNames::History::ResponseID))
        return QStringLiteral("Response");
    try {
        const FieldDef &f = RecordKindField(Kind, Index);
        return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
    } catch (const EError &) {
        return QStringLiteral("???");
    }
}

// The stored name of a field, for which a history response keeps its field name; only
// RecordKindFieldCaption renames it for display.
QString RecordKindFieldName(int Kind, int Index)
{
    if (Kind == ikContacts && Index == CustomFieldMapIndex)
        return FieldNames::Contacts::CustomFields;
    try {
        return RecordKindField(Kind, Index).name;
    } catch (const EError &) {
        return QStringLiteral("???");
    }
}

// The lookup of MappedRow for callers without a row object. It reads the column codes anew on each
// call, so MappedRow is the cheaper choice when many fields of one row are needed. The first
// matching column wins, and a row that is too short gives an empty text.
QString MappedFieldText(const QStringList &Columns, const QStringList &Values, int Field)
{
    for (int i = 0; i < Columns.size(); ++i)
        if (StrToIntDef(Trim(Columns[i]), -999) == Field)
            return Values.value(i);
    return QString();
}

// Tells a field without a column from one whose cell is empty; MappedFieldText returns an empty
// text for both.
bool FieldIsMapped(const QStringList &Columns, int Field)
{
    for (const QString &c : Columns)
        if (StrToIntDef(Trim(c), -999) == Field)
            return true;
    return false;
}

// Default stands in for an unmapped field, an empty cell and a text that is no yes or no value.
bool MappedBoolean(const QStringList &Columns, const QStringList &Values, int Field, bool Default)
{
    return StringToBooleanDef(Trim(MappedFieldText(Columns, Values, Field)), Default);
}

// Default stands in for an unmapped field, an empty cell and a text that is no number.
int MappedInteger(const QStringList &Columns, const QStringList &Values, int Field, int Default)
{
    return StrToIntDef(Trim(MappedFieldText(Columns, Values, Field)), Default);
}

QStringList MappedLines(const QStringList &Columns, const QStringList &Values, int Field)
{
    QStringList lines;
    for (const QString &line : SplitLines(MappedFieldText(Columns, Values, Field)))
        if (!Trim(line).isEmpty())
            lines << line;
    return lines;
}

// Turns a text such as "Ctrl+Shift+F5" into one number, with the key in the low byte and the
// modifiers in the high bits. Here that is 0x4000 | 0x2000 | 0x74 = 0x6074. A text it cannot read
// gives 0, which means no shortcut.
quint16 TextToShortcutValue(const QString &Text)
{
    QString rest = Trim(Text);
    int modifiers = 0;
    // Takes one modifier off the front in each round, so they may come in any order and a repeated
    // one does no harm. There must be no space before the plus: "Ctrl + B" matches no modifier and
    // ends as 0.
    for (;;) {
        if (rest.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive))
            modifiers |= 0x2000;
        else if (rest.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive))
            modifiers |= 0x4000;
        else if (rest.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive))
            modifiers |= 0x8000;
        else
            break;
        // Cuts behind the first plus, which belongs to the modifier just matched.
        rest = rest.mid(rest.indexOf(QLatin1Char('+')) + 1);
    }
    int key = 0;
    const QString u = UpperCase(rest);
    // Letters and digits use their own character code, which is why the text is put in capitals
    // first: "Ctrl+b" becomes 0x4000 | 0x42 = 0x4042. The length test also keeps a lone "F" a
    // letter and not a function key.
    if (u.size() == 1 && ((u[0] >= QLatin1Char('A') && u[0] <= QLatin1Char('Z')) ||
                          (u[0] >= QLatin1Char('0') && u[0] <= QLatin1Char('9')))) {
        key = u[0].unicode();
    } else if (u.size() >= 2 && u[0] == QLatin1Char('F') && StrToIntDef(u.mid(1), 0) >= 1 &&
               StrToIntDef(u.mid(1), 0) <= 24) {
        // F1 is 0x6F + 1 = 0x70 and F24 is 0x87. Numbers outside 1 to 24 fail the test above and
        // leave no key.
        key = 0x6F + StrToIntDef(u.mid(1), 0);
    } else if (u.startsWith(QLatin1String("NUM ")) && StrToIntDef(u.mid(4), -1) >= 0 && StrToIntDef(u.mid(4), -1) <= 9) {
        // "NUM 0" to "NUM 9" give 0x60 to 0x69. The test above uses -1 as its default because 0 is
        // a valid digit here: with 0, a text like "NUM X" would pass as "NUM 0".
        key = 0x60 + StrToIntDef(u.mid(4), 0);
    } else {
        // The names are in capitals because they are compared with the capitalised text, so
        // "Enter" and "ENTER" are both found.
        static const struct {
            const char *name;
            int key;
        } names[] = {{"BKSP", 0x08}, {"TAB", 0x09},   {"ENTER", 0x0D}, {"ESC", 0x1B},  {"SPACE", 0x20},
                     {"PGUP", 0x21}, {"PGDN", 0x22},  {"END", 0x23},   {"HOME", 0x24}, {"LEFT", 0x25},
                     {"UP", 0x26},   {"RIGHT", 0x27}, {"DOWN", 0x28},  {"INS", 0x2D},  {"DEL", 0x2E}};
        for (const auto &n : names)
            if (u == QLatin1String(n.name))
                key = n.key;
    }
    // Modifiers without a known key give 0, not a number made of modifiers alone.
    return key ? quint16(key | modifiers) : 0;
}

// ---------------------------------------------------------------------------
// Rows

ImportOutcome ImportResponseRow(const QStringList &Columns, const QStringList &Values, int DuplicateAction,
                                bool UseGivenProfiles, const QString &Profiles, bool UseGivenProducts,
                                const QString &Products, QString &ErrorText)
{
    namespace F = FieldNames::Responses;
    // Columns and Values belong to the caller and outlive the row, which keeps a reference to the
    // values.
    const MappedRow row(Columns, Values, ikResponses);
    QString name;
    // name is declared outside and passed by reference, so an error text names the record as it
    // was resolved inside.
    return ImportRow(ErrorText, QStringLiteral("Error importing record: "), name, [&] {
        int index = -1;
        // Settles name and index first, since the description, the field token and the save below
        // all build on the final name.
        if (!ResolveRowName(
                row, F::Name, ImportedResponseName, DuplicateAction, name, index,
                [](const QString &n) { return GetResponseIndexByName(n, false); },
                [](const QString &n) { return MakeUniqueResponseName(n); }))
            return ImportOutcome::Skipped;
        // A missing or unreadable type counts as 0, an ordinary response.
        const int type = row.Integer(F::Type, 0);
        QString description = row.Text(F::Description);
        if (description.isEmpty())
            description = QStringLiteral("Imported response: ") + name;
        // Uses the resolved name, so a copy stored under a new name gets a token of its own when
        // the cell is empty.
        const PersonalizationField field = FieldFromText(row.Text(F::FieldName), ResponseFieldPrefix, name);
        ResponseMessage plain, html;
        plain.Body = row.Text(F::PlainBody);
        plain.Subject = row.Text(F::PlainBodySubject);
        // An absent body falls back to type 0 for plain text but to type 1 for HTML further down;
        // the import functions for body files and quick texts use the same pair.
        plain.BodyType = row.BodyType(F::PlainBodyType, plain.Body, 0);
        html.Body = row.Text(F::HTMLBody);
        html.Subject = row.Text(F::HTMLBodySubject);
        html.BodyType = row.BodyType(F::HTMLBodyType, html.Body, 1);
        const QStringList attachments = row.Lines(F::Attachments);
        const QStringList webFields = row.Lines(F::WebFormFields);
        const QStringList rules = row.Lines(F::Rules);
        // Without a value in the row, the original message is appended for type 0 only.
        const bool append = row.Boolean(F::AppendOriginalMessage, type == 0);
        const int rulesUsage = row.Integer(F::RulesUsage, 0);
        const quint16 shortcut = TextToShortcutValue(row.Text(F::Shortcut));
        const QString profiles = row.IndexList(UseGivenProfiles, Profiles, F::RelevantProfiles, ProfileNamesToIndexList);
        const QString products = row.IndexList(UseGivenProducts, Products, F::RelevantProducts, ProductNamesToIndexList);
        // A response needs a body or a subject in at least one of its two formats. The reason is
        // written to ErrorText here, and ImportRow leaves a text that is already set alone.
        if (ResponseMessageIsEmpty(plain) && ResponseMessageIsEmpty(html)) {
            ErrorText = QStringLiteral("No body or subject set for response");
            return ImportOutcome::Refused;
        }
        const QString delimiter = row.Text(F::WebFormDelimiter);
        // Type 1 reads web form messages and cannot be stored without the delimiter.
        if (type == 1 && delimiter.isEmpty()) {
            ErrorText = QStringLiteral("No delimiter set for web form response");
            return ImportOutcome::Refused;
        }
        // ResolveDuplicate leaves -1 for a new record, so IsNew follows from the index alone.
        // ShowErrors is off because an error box for each row would halt a long import; failures
        // come back through ErrorText. The lists are passed as pointers to locals, which live
        // until the call is done.
        const int stored = SaveResponse({.IsNew = index <= 0,
                             .Index = index,
                             .Type = type,
                             .Name = name,
                             .Description = description,
                             .Field = field,
                             .Plain = plain,
                             .HTML = html,
                             .AppendOriginalMessage = append,
                             .Attachments = &attachments,
                             .WebFormFields = &webFields,
                             .WebFormDelimiter = delimiter,
                             .WebFormEmail = row.Text(F::WebFormEmail),
                             .WebFormFullName = row.Text(F::WebFormFullName),
                             .WebFormSubject = row.Text(F::WebFormSubject),
                             .RelevantProfiles = profiles,
                             .RelevantProducts = products,
                             .Rules = &rules,
                             .RulesUsage = ResponseRulesUsage(rulesUsage),
                             .Shortcut = shortcut,
                             .ShowErrors = false});
        // No reason is given here, so ImportRow writes the general text with the response's name.
        if (stored < 0)
            return ImportOutcome::Refused;
        // Comes after the save because it needs the stored index, and because SaveResponse is not
        // given these dates and the count.
        SetUsage(*theDataModule->tblResponses, stored, row,
                 {F::CreationDate, F::LastUsedDate}, F::UsageCount);
        return ImportOutcome::Imported;
    });
}

ImportOutcome ImportQuickTextRow(const QStringList &Columns, const QStringList &Values, int DuplicateAction,
                                 bool UseGivenProfiles, const QString &Profiles, bool UseGivenProducts,
                                 const QString &Products, bool UseGivenFolder, const QString &Folder,
                                 bool UseGivenKeywords, const QString &Keywords, QString &ErrorText)
{
    namespace F = FieldNames::QuickText;
    // Follows the same steps as ImportResponseRow, with a folder and keywords that may also be
    // given for the whole import.
    const MappedRow row(Columns, Values, ikQuickText);
    QString name;
    return ImportRow(ErrorText, QStringLiteral("Error importing record: "), name, [&] {
        int index = -1;
        if (!ResolveRowName(
                row, F::Name, ImportedQuickTextName, DuplicateAction, name, index,
                [](const QString &n) { return GetQuickTextIndexByName(n, false); },
                [](const QString &n) { return MakeUniqueQuickTextName(n); }))
            return ImportOutcome::Skipped;
        const int type = row.Integer(F::Type, 0);
        QString description = row.Text(F::Description);
        if (description.isEmpty())
            description = QStringLiteral("Imported Quick Text: ") + name;
        const PersonalizationField field = FieldFromText(row.Text(F::FieldName), QuickTextFieldPrefix, name);
        QuickTextMessage plain, html;
        plain.Body = row.Text(F::PlainBody);
        plain.BodyType = row.BodyType(F::PlainBodyType, plain.Body, 0);
        html.Body = row.Text(F::HTMLBody);
        html.BodyType = row.BodyType(F::HTMLBodyType, html.Body, 1);
        const QStringList attachments = row.Lines(F::Attachments);
        const quint16 shortcut = TextToShortcutValue(row.Text(F::Shortcut));
        const QString profiles = row.IndexList(UseGivenProfiles, Profiles, F::RelevantProfiles, ProfileNamesToIndexList);
        const QString products = row.IndexList(UseGivenProducts, Products, F::RelevantProducts, ProductNamesToIndexList);
        const QString folder = UseGivenFolder ? Folder : row.Text(F::Path);
        // The cell holds one keyword per line, while SaveQuickText takes one text; the lines
        // "price" and "offer" become "price,offer".
        const QString keywords = UseGivenKeywords ? Keywords : row.Lines(F::Keywords).join(QLatin1Char(','));
        // A quick text of type 1 stands for files, so it needs at least one attachment, and one of
        // type 0 needs a body in either format. A refusal here happens before anything is saved.
        if (type == 1 && attachments.isEmpty()) {
            ErrorText = QStringLiteral("No attachments set for Quick Text");
            return ImportOutcome::Refused;
        }
        if (type == 0 && plain.Body.isEmpty() && html.Body.isEmpty()) {
            ErrorText = QStringLiteral("No body set for Quick Text");
            return ImportOutcome::Refused;
        }
        const int stored = SaveQuickText({.IsNew = index <= 0,
                              .Index = index,
                              .Name = name,
                              .Description = description,
                              .FolderPath = folder,
                              .Field = field,
                              .Type = type,
                              .Plain = plain,
                              .HTML = html,
                              .Attachments = &attachments,
                              .RelevantProfiles = profiles,
                              .RelevantProducts = products,
                              .KeywordsText = keywords,
                              .Shortcut = shortcut,
                              .AutoText = row.Text(F::AutoText),
                              .ShowErrors = false});
        if (stored < 0)
            return ImportOutcome::Refused;
        // Quick texts have no creation date among their statistics, so only the last use and the
        // count are restored.
        SetUsage(*theDataModule->tblQuickText, stored, row, {F::LastUsedDate}, F::UsageCount);
        return ImportOutcome::Imported;
    });
}

ImportOutcome ImportContactRow(const QStringList &Columns, const QStringList &Values,
                               const QStringList &CustomFieldNames, bool Replace, QString &ErrorText,
                               ContactImportBatch *Batch)
{
    namespace F = FieldNames::Contacts;
    // Batch may be null. When it is given, both the search for an existing contact and the write
    // go through it; otherwise each contact is stored directly.
    const MappedRow row(Columns, Values, ikContacts);
    // Most details are trimmed. The postal address and the comments are read through row.Text
    // instead, so their spaces and line breaks survive.
    auto text = [&](const QString &f) { return Trim(row.Text(f)); };
    SmtpAddress sender;
    return ImportRow(ErrorText, QStringLiteral("Error importing contact: "), sender.Address, [&] {
        // Assigned inside the import but declared outside, so that a later error text can name the
        // address.
        sender = MakeSmtpAddress(text(F::Email), text(F::FullName));
        if (!HasSmtpAddress(sender)) {
            // A text that is no address is told apart from no text at all.
            const QString given = text(F::Email);
            ErrorText = given.isEmpty() ? QStringLiteral("No email specified for record")
                                        : QStringLiteral("Invalid email \"%1\" specified for record").arg(given);
            return ImportOutcome::Refused;
        }
        // Without Replace a known address ends the row here, before any detail is read, and the
        // existing contact stays as it is.
        if (!Replace && (Batch ? Batch->IndexForAddress(sender) : GetContactIndexForAddress(sender, true, false)) > 0)
            return ImportOutcome::Skipped;
        PostalAddress details;
        details.FirstName = text(F::FirstName);
        details.LastName = text(F::LastName);
        details.Company = text(F::Company);
        details.Address = row.Text(F::Address);
        details.Country = text(F::Country);
        details.Phone = text(F::Phone);
        details.Mobile = text(F::Mobile);
        details.Fax = text(F::Fax);
        QStringList custom;
        // Several columns may carry the custom field code, and MappedRow finds only the first, so
        // the columns are walked by hand. CustomFieldNames runs parallel to Columns: if column 4
        // has the code, the name "City" at position 4 and the value "Graz" give the line
        // "City=Graz".
        for (int i = 0; i < Columns.size(); ++i) {
            if (StrToIntDef(Trim(Columns[i]), -999) != CustomFieldMapIndex)
                continue;
            const QString fieldName = Trim(CustomFieldNames.value(i));
            const QString value = Values.value(i);
            // An empty cell adds no line, and neither does a column whose field has no name.
            if (!fieldName.isEmpty() && !value.isEmpty())
                custom << fieldName + QLatin1Char('=') + value;
        }
        // No custom fields: nothing to write (a new contact has none, an
        // existing one keeps its own), so no write is spent on them.
        const SmtpAddress second = MakeSmtpAddress(text(F::Email2), QString());
        const SmtpAddress third = MakeSmtpAddress(text(F::Email3), QString());
        // The pointer refers to the local list, which stays alive through the calls below.
        const QStringList *customFields = custom.isEmpty() ? nullptr : &custom;
        // The dates and counts an export of contacts wrote: a cell that is
        // empty or reads as no date or number leaves the contact's own.
        ContactStatistics statistics;
        // Sets the value only for a readable date; otherwise the optional stays empty, which marks
        // it as not given.
        auto date = [&](const QString &f, std::optional<SerialDateTime> &value) {
            SerialDateTime d = 0;
            if (!text(f).isEmpty() && TryStrToDateTime(text(f), d))
                value = d;
        };
        auto count = [&](const QString &f, std::optional<int> &value) {
            int n = 0;
            // A negative count is dropped like an unreadable one.
            if (TryStrToInt(text(f), n) && n >= 0)
                value = n;
        };
        date(F::RecordDate, statistics.RecordDate);
        date(F::LastBounce, statistics.LastBounce);
        date(F::AdminSentDate, statistics.AdminSentDate);
        date(F::UserSentDate, statistics.UserSentDate);
        count(F::AdminSentCount, statistics.AdminSentCount);
        count(F::UserSentCount, statistics.UserSentCount);
        // The batch takes comments and statistics together with the contact, in one call.
        if (Batch)
            return Stored(
                Batch->Subscribe(sender, second, third, details, customFields, row.Text(F::Comments), statistics));
        // The order matters: ProcessSubscribe has to store the contact before comments and
        // statistics can be written into it, because both setters return false when there is no
        // such contact. The first step that fails stops the rest and the row counts as refused,
        // though earlier steps are not undone here.
        return Stored(ProcessSubscribe(sender, second, third, details, QString(), customFields, true, false, false) &&
                      SetContactComments(sender, row.Text(F::Comments)) && SetContactStatistics(sender, statistics));
    });
}

ImportOutcome ImportHistoryRow(const QStringList &Columns, const QStringList &Values, QString &ErrorText)
{
    namespace F = FieldNames::History;
    // message is declared outside the import so that its subject, once read, appears in an error
    // text.
    const MappedRow row(Columns, Values, ikHistory);
    OutgoingMessage message;
    return ImportRow(ErrorText, QStringLiteral("Error importing message: "), message.Subject, [&] {
        // Raises a named error when the History is missing, and so must precede HistoryHasMessage.
        RequireTable(theDataModule ? theDataModule->tblHistory : nullptr, "History");
        const SmtpAddress sender = MakeSmtpAddress(Trim(row.Text(F::SenderEmail)), Trim(row.Text(F::SenderFullName)));
        message.Subject = row.Text(F::Subject);
        // The same rule as in ImportMessageFile: below 1 means no date, the message is stored
        // under the current time, and the search leaves the date out.
        SerialDateTime date = StrToDateTimeDef(Trim(row.Text(F::Date)), 0);
        const bool withDate = date >= 1;
        if (!withDate)
            date = Now();
        // Done as soon as sender, subject and date are known, so a row that is already stored
        // costs no further lookups.
        if (HistoryHasMessage(sender.Address, message.Subject, date, withDate))
            return ImportOutcome::Skipped;
        message.Body = row.Text(F::Body);
        message.PlainTextBody = row.Text(F::PlainTextBody);
        message.HTMLFormat = row.Boolean(F::HTMLFormat, false);
        message.CharSet = Trim(row.Text(F::CharSet));
        message.Urgent = row.Boolean(F::Urgent, false);
        // Decides below whose contact the message belongs to; a row without a code counts as
        // imported, and so is filed under its sender.
        const int code = row.Integer(F::HistoryCode, hcImported);
        const QStringList to = row.Lines(F::ToRecipients);
        const QStringList cc = row.Lines(F::CCRecipients);
        const QStringList bcc = row.Lines(F::BCCRecipients);
        // Filed under the contact it was filed under when it was new: a sent
        // message under the contact it went to, any other under its sender.
        const int contact = code == hcSent ? ContactOfSentMessage({&to, &cc, &bcc}, row.Text(F::Header), sender)
                                           : GetContactIndexForAddress(sender, true, false);
        // The profile and the response travel by name, since their numbers differ between
        // databases. A name that is unknown here gives 0 and the message is stored without the
        // link.
        const int profile =
            RecordNamedIn(row.Text(F::Profile), GetProfileIndex, [](int i) { return !GetProfileName(i).isEmpty(); });
        const int response = RecordNamedIn(
            row.Text(F::ResponseID), [](const QString &n) { return GetResponseIndexByName(n, false); },
            [](int i) { return !GetResponseNameByIndex(i).isEmpty(); });
        // The attachment column holds one file per line, not the index of a set, despite the
        // field's name. An absent or unreadable filing date is passed as 0.
        return Stored(AddMessageToHistoryWithAttachments({.To = to,
                                                          .Cc = cc,
                                                          .Bcc = bcc,
                                                          .InternalMessageID = 0,
                                                          .Flag = 0,
                                                          .Header = row.Text(F::Header),
                                                          .Profile = profile,
                                                          .ResponseID = response,
                                                          .UserID = contact,
                                                          .HistoryCode = code,
                                                          .Message = message,
                                                          .Sender = sender,
                                                          .Date = date,
                                                          .HistoryDate = row.Date(F::HistoryDate).value_or(0)},
                                                         row.Lines(F::AttachmentSetIndex)));
    });
}

// ---------------------------------------------------------------------------
// Body files and conversion

bool ImportBodyFileAsResponse(const QString &FileName, const QString &Profiles, const QString &Products,
                              int DuplicateAction, ImportOutcome *Outcome)
{
    // Starts as Refused and is changed only where the result is known, so early returns and
    // exceptions need no code of their own.
    ImportOutcome outcome = ImportOutcome::Refused;
    // Hands the outcome over when the function ends, whichever way that is. It must be declared
    // after outcome, so that it runs while that variable still exists.
    const auto tell = qScopeGuard([&] {
        if (Outcome)
            *Outcome = outcome;
    });
    try {
        QString content;
        // A file that cannot be read, is too large or is empty leaves no record.
        if (!ReadBodyFile(FileName, content) || content.isEmpty())
            return false;
        // The file name without its last extension becomes the record's name: "Price list.v2.html"
        // gives "Price list.v2".
        QString name = QFileInfo(FileName).completeBaseName();
        const QString subject = GetDefaultReplySubject();
        ResponseMessage plain, html;
        QString description;
        int index = -1;
        // Runs before pictures are copied, so a skipped file leaves no copies behind. A skip
        // returns false like a failure; only the outcome tells them apart.
        if (!ResolveDuplicate(name, DuplicateAction, index, [](const QString &n) { return GetResponseIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueResponseName(n); })) {
            outcome = ImportOutcome::Skipped;
            return false;
        }
        if (IsHtmlBodyFile(FileName)) {
            // Pictures are looked for in the HTML file's own folder and the sources changed to the
            // copies before the standard fields are added. If a copy cannot be made the exception
            // ends the import with nothing saved.
            html = {2, AddStandardFieldsToBody(KeepImportedImages(content, QFileInfo(FileName).absolutePath()), true),
                    subject};
            // A text file of the same name supplies the plain version. Without one the plain
            // message stays empty, unlike in ImportBodyFileAsQuickText, which derives it from the
            // HTML.
            const QString twin = TextTwinContent(FileName);
            if (!twin.isEmpty())
                plain = {2, AddStandardFieldsToBody(twin, false), subject};
            description = GetHtmlTitle(content);
        } else {
            // A text file fills the plain body only; the HTML side gets type 1 and no content, the
            // pair the row imports use for a missing HTML body.
            plain = {2, AddStandardFieldsToBody(content, false), subject};
            html = {1, QString(), QString()};
        }
        // With action 1 the index of the existing response arrives here and that record is
        // replaced; otherwise a new one is made. The field token is built from the final name.
        const int stored = SaveResponse({.IsNew = index <= 0,
                                         .Index = index,
                                         .Type = 0,
                                         .Name = name,
                                         .Description = description,
                                         .Field = MakeResponseField(name),
                                         .Plain = plain,
                                         .HTML = html,
                                         .AppendOriginalMessage = true,
                                         .RelevantProfiles = Profiles,
                                         .RelevantProducts = Products,
                                         .ShowErrors = false});
        // Only a positive index counts as stored.
        if (stored > 0)
            outcome = ImportOutcome::Imported;
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportBodyFileAsResponse"), e);
        return false;
    }
}

bool ImportBodyFileAsQuickText(const QString &FileName, const QString &Folder, const QString &Keywords,
                               const QString &Profiles, const QString &Products, int DuplicateAction,
                               ImportOutcome *Outcome)
{
    // Works like ImportBodyFileAsResponse, but the body is stored without standard fields and
    // without a subject.
    ImportOutcome outcome = ImportOutcome::Refused;
    const auto tell = qScopeGuard([&] {
        if (Outcome)
            *Outcome = outcome;
    });
    try {
        QString content;
        if (!ReadBodyFile(FileName, content) || content.isEmpty())
            return false;
        QString name = QFileInfo(FileName).completeBaseName();
        QuickTextMessage plain, html;
        QString description;
        int index = -1;
        if (!ResolveDuplicate(name, DuplicateAction, index,
                              [](const QString &n) { return GetQuickTextIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueQuickTextName(n); })) {
            outcome = ImportOutcome::Skipped;
            return false;
        }
        if (IsHtmlBodyFile(FileName)) {
            html = {2, KeepImportedImages(content, QFileInfo(FileName).absolutePath())};
            QString twin = TextTwinContent(FileName);
            // The plain text is made from the HTML when there is no twin, or when the twin is
            // empty, so the quick text can also be used in plain messages.
            if (twin.isEmpty())
                twin = HtmlBodyToText(content);
            plain = {2, twin};
            description = GetHtmlTitle(content);
        } else {
            plain = {2, content};
            html = {1, QString()};
        }
        // A name, folder and keywords are all the file import can give; shortcut and auto text are
        // not set here.
        const int stored = SaveQuickText({.IsNew = index <= 0,
                                          .Index = index,
                                          .Name = name,
                                          .Description = description,
                                          .FolderPath = Folder,
                                          .Field = MakeQuickTextField(name),
                                          .Type = 0,
                                          .Plain = plain,
                                          .HTML = html,
                                          .RelevantProfiles = Profiles,
                                          .RelevantProducts = Products,
                                          .KeywordsText = Keywords,
                                          .ShowErrors = false});
        if (stored > 0)
            outcome = ImportOutcome::Imported;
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
        // Only asks whether the file exists. Its size does not matter, because the content is not
        // read: the quick text names the file.
        if (!QFileInfo(FileName).isFile())
            return false;
        QString name = QFileInfo(FileName).completeBaseName();
        int index = -1;
        // There is no outcome to report here, so a skipped duplicate, a missing file and a failed
        // save all return false.
        if (!ResolveDuplicate(name, DuplicateAction, index,
                              [](const QString &n) { return GetQuickTextIndexByName(n, false); },
                              [](const QString &n) { return MakeUniqueQuickTextName(n); }))
            return false;
        const QStringList attachments{FileName};
        // Both bodies are empty and carry the types the row imports use for absent ones, 0 for
        // plain and 1 for HTML; the attachment is the content.
        QuickTextMessage plain{0, QString()}, html{1, QString()};
        const int stored =
            SaveQuickText({.IsNew = index <= 0,
                           .Index = index,
                           .Name = name,
                           .Description = QStringLiteral("inserts the file, %1").arg(QFileInfo(FileName).fileName()),
                           .FolderPath = Folder,
                           .Field = MakeQuickTextField(name),
                           .Type = 1,
                           .Plain = plain,
                           .HTML = html,
                           .Attachments = &attachments,
                           .RelevantProfiles = Profiles,
                           .RelevantProducts = Products,
                           .KeywordsText = Keywords,
                           .ShowErrors = false});
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportFileAsFileQuickText"), e);
        return false;
    }
}

// Converts the current quick text record. Ask decides whether the user is questioned and shown
// errors; without it the conversion goes on silently and failures are only logged. The quick text
// itself is not changed here.
bool ConvertQuickTextToResponse(bool Ask)
{
    try {
        Table &q = RequireTable(theDataModule ? theDataModule->tblQuickText : nullptr, "Quick Text");
        // Only type 0, a quick text with bodies, can become a response; one that stands for files
        // is turned away.
        if (q.FieldByName(FieldNames::QuickText::Type).AsInteger() != 0) {
            if (Ask)
                ShowError(QStringLiteral("Quick Text File items cannot be converted to Responses."));
            return false;
        }
        QString name = q.FieldByName(FieldNames::QuickText::Name).AsString();
        const QString description = q.FieldByName(FieldNames::QuickText::Description).AsString();
        const QStringList attachments = GetMemoLines(q.FieldByName(FieldNames::QuickText::Attachments));
        const QString profiles = q.FieldByName(FieldNames::QuickText::RelevantProfiles).AsString();
        const QString products = q.FieldByName(FieldNames::QuickText::RelevantProducts).AsString();
        const QString subject = GetDefaultReplySubject();
        // Reads one body of the current record with its type. Standard fields are added only to
        // type 2, where the body is given text; for other types it is carried over unchanged. The
        // subject is the default one, because a quick text has none.
        auto take = [&](const char *body, const char *type, bool html) {
            ResponseMessage m;
            m.BodyType = q.FieldByName(QLatin1String(type)).AsInteger();
            m.Body = q.FieldByName(QLatin1String(body)).AsString();
            if (m.BodyType == 2)
                m.Body = AddStandardFieldsToBody(m.Body, html);
            m.Subject = subject;
            return m;
        };
        const ResponseMessage plain = take("PlainBody", "PlainBodyType", false);
        const ResponseMessage html = take("HTMLBody", "HTMLBodyType", true);
        // A conversion never replaces a response: a clash always leads to a new name, and Ask only
        // adds the chance to stop.
        if (GetResponseIndexByName(name, false) > 0) {
            if (Ask && !AskYesNo(QStringLiteral("A response already exists by the name, %1.  Do you still want to "
                                                "convert this Quick Text item (it will be given a new name)?")
                                     .arg(name)))
                return false;
            name = MakeUniqueResponseName(name);
        }
        // The values were copied out of the table above, so the save does not depend on the quick
        // text table staying on this record. IsNew is fixed to true, which is why the index is
        // simply 0.
        const int stored = SaveResponse({.IsNew = true,
                                         .Index = 0,
                                         .Type = 0,
                                         .Name = name,
                                         .Description = description,
                                         .Field = MakeResponseField(name),
                                         .Plain = plain,
                                         .HTML = html,
                                         .AppendOriginalMessage = true,
                                         .Attachments = &attachments,
                                         .RelevantProfiles = profiles,
                                         .RelevantProducts = products,
                                         // The quick text keeps its shortcut: one
                                         // key cannot call two items.
                                         .Shortcut = 0,
                                         .ShowErrors = Ask});
        return stored > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ConvertQuickTextToResponse"), e);
        if (Ask)
            ShowError(ErrorText(e));
        return false;
    }
}
