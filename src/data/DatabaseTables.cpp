/*
 * Builds the schema of the whole database in memory and brings a database folder to it. Small
 * helpers assemble fields, indexes and full-text settings; one function for each table combines
 * them into a TableDef, and the message tables get their common columns from
 * CreateMessageFieldDefs. AllTableDefs gathers the results once in a list that lives until the
 * program ends, FindTableDef hands out pointers into it, and CreateOrRestructureTables passes the
 * whole list to a Database. A changed field, size or index takes effect in an existing database
 * when CreateOrRestructureTables next runs on it.
 */
#include "data/DatabaseTables.h"
#include "platform/Database.h"
#include "platform/Text.h"

namespace {

using FT = FieldType;

// Every String column below passes a size; the other types leave it at 0. Without a label,
// displayLabel stays as FieldDef sets it up.
FieldDef F(const QString &name, FieldType type, int size = 0, const char *label = nullptr)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    if (label)
        f.displayLabel = QString::fromLatin1(label);
    return f;
}

// Takes a label without a size. A const char* as third argument lands here, an int goes to the
// overload above: F(N::CCRecipients, FT::Memo, "Cc") gets size 0 and the label Cc, F(N::Phone,
// FT::String, 25) gets size 25 and no label.
FieldDef F(const QString &name, FieldType type, const char *label) { return F(name, type, 0, label); }

// Starts an index with a single column; further columns are appended by the caller, as BayesDef
// does. The columns indexed this way are numbers, dates, booleans and sized strings, never Memo or
// Blob.
IndexDef I(const char *name, const QString &field, bool ci = false, bool descending = false)
{
    IndexDef i;
    i.name = QString::fromLatin1(name);
    i.fields << field;
    i.caseInsensitive = ci;
    i.descending = descending;
    return i;
}

// Same index list, every index case-insensitive.
QVector<IndexDef> AllCI(QVector<IndexDef> indexes)
{
    // The list came in by value, so the loop changes this function's own copy. The flag also goes
    // on indexes over numbers and dates, such as ByShortcut.
    for (IndexDef &i : indexes)
        i.caseInsensitive = true;
    return indexes;
}

TextIndexDef TextIndex(const QStringList &fields)
{
    TextIndexDef t;
    t.fields = fields;
    t.stopWords = FullTextStopWords();
    t.spaceChars = FullTextSpaceChars();
    t.includeChars = FullTextIncludeChars();
    return t;
}

// Puts the AutoInc column Index first; the table functions append behind it. The name is what
// FindTableDef searches, and the caption can differ from it: Stats is captioned Statistics.
TableDef T(const QString &name, const char *fileName, const char *caption)
{
    TableDef t;
    t.name = name;
    t.fileName = QString::fromLatin1(fileName);
    t.caption = QString::fromLatin1(caption);
    t.fields << F(FieldNames::Index, FT::AutoInc);
    return t;
}

TableDef HistoryDef()
{
    namespace N = FieldNames::History;
    TableDef t = T(TableNames::History, "vdr_hist.dat", "History");
    // t.name must be set before this call because it picks the labels. Index is already in the
    // list, so 21 columns are added and no second Index.
    CreateMessageFieldDefs(t.fields, t.name);
    t.fields << F(N::UserID, FT::Integer, "User ID") << F(N::ResponseID, FT::Integer, "Response ID")
             << F(N::IssueID, FT::Integer, "Issue ID") << F(N::HistoryCode, FT::Smallint, "History Code")
             << F(N::HistoryDate, FT::DateTime, "History Date") << F(N::SearchHit, FT::Integer);
    t.indexes << I("ByDate", N::Date) << I("ByUserID", N::UserID) << I("ByResponseID", N::ResponseID)
              << I("ByIssueID", N::IssueID) << I("ByHistoryCode", N::HistoryCode)
              << I("BySenderEmail", N::SenderEmail, true) << I("BySubject", N::Subject, true)
              << I("BySearchHit", N::SearchHit);
    // Body is not covered: a word that stands in Body but in none of these five columns is not
    // found by the text index.
    t.textIndex = TextIndex({N::PlainTextBody, N::Subject, N::SenderEmail, N::SenderFullName, N::ToRecipients});
    return t;
}

TableDef InboxDef()
{
    namespace N = FieldNames::Inbox;
    TableDef t = T(TableNames::Inbox, "vdr_inbx.dat", "Inbox");
    CreateMessageFieldDefs(t.fields, t.name);
    t.fields << F(N::Found, FT::Boolean) << F(N::MessageID, FT::String, 250) << F(N::Status, FT::Smallint)
             << F(N::SortOrder, FT::Integer) << F(N::PendingDueDate, FT::DateTime, "Due Date")
             << F(N::PendingComments, FT::Memo, "Comments") << F(N::CheckSum, FT::Integer)
             << F(N::Account, FT::Memo);
    // Date is indexed twice, so newest-first order has an index of its own, ByDateReversed. None
    // of these indexes ignores case, which matters for the one string among them, MessageID.
    t.indexes << I("ByDate", N::Date) << I("ByDateReversed", N::Date, false, true) << I("ByProfile", N::Profile)
              << I("ByFlag", N::Flag) << I("ByMessageID", N::MessageID) << I("ByFound", N::Found)
              << I("ByStatus", N::Status) << I("BySortOrder", N::SortOrder) << I("ByPendingDueDate", N::PendingDueDate)
              << I("ByCheckSum", N::CheckSum);
    return t;
}

TableDef ResponsesDef()
{
    namespace N = FieldNames::Responses;
    TableDef t = T(TableNames::Responses, "vdr_resp.dat", "Responses");
    // RelevantProfiles and RelevantProducts are indexed below and are strings of 200, while the
    // free texts around them are Memo. Whatever fills the two has to fit that size.
    t.fields << F(N::Name, FT::String, 120) << F(N::Description, FT::Memo)
             << F(N::FieldName, FT::String, 120, "Field Name") << F(N::Type, FT::Smallint, "Response Type")
             << F(N::PlainBody, FT::Memo, "Plain Text Body") << F(N::PlainBodySubject, FT::Memo, "Plain Text Subject")
             << F(N::PlainBodyType, FT::Smallint, "Plain Text Body Type") << F(N::HTMLBody, FT::Memo, "HTML Body")
             << F(N::HTMLBodySubject, FT::Memo, "HTML Subject") << F(N::HTMLBodyType, FT::Smallint, "HTML Body Type")
             << F(N::AppendOriginalMessage, FT::Boolean, "Append Original Message") << F(N::Attachments, FT::Memo)
             << F(N::WebFormFields, FT::Memo, "Web Form Fields")
             << F(N::WebFormDelimiter, FT::String, 1, "Web Form Delimiter")
             << F(N::WebFormEmail, FT::Memo, "Web Form Email") << F(N::WebFormFullName, FT::Memo, "Web Form Full Name")
             << F(N::WebFormSubject, FT::Memo, "Web Form Subject")
             << F(N::RelevantProfiles, FT::String, 200, "Relevant Profiles") << F(N::RelevantProducts, FT::String, 200)
             << F(N::Rules, FT::Memo) << F(N::RulesUsage, FT::Smallint)
             << F(N::Shortcut, FT::Integer, "Keyboard Shortcut") << F(N::CreationDate, FT::DateTime, "Creation Date")
             << F(N::LastUsedDate, FT::DateTime, "Date Last Used") << F(N::UsageCount, FT::Integer, "Usage Count")
             << F(N::BayesTokenCount, FT::Integer) << F(N::SearchHit, FT::Integer);
    t.indexes = AllCI({I("ByName", N::Name), I("ByFieldName", N::FieldName),
                       I("ByRelevantProfiles", N::RelevantProfiles), I("ByRelevantProducts", N::RelevantProducts),
                       I("ByShortcut", N::Shortcut), I("BySearchHit", N::SearchHit)});
    return t;
}

TableDef ContactsDef()
{
    namespace N = FieldNames::Contacts;
    TableDef t = T(TableNames::Contacts, "vdr_user.dat", "Respondents");
    t.fields << F(N::Email, FT::String, 80) << F(N::Email2, FT::String, 80, "Email 2")
             << F(N::Email3, FT::String, 80, "Email 3") << F(N::Email4, FT::String, 80, "Email 4")
             << F(N::Email5, FT::String, 80, "Email 5") << F(N::Phone, FT::String, 25) << F(N::Mobile, FT::String, 25)
             << F(N::Fax, FT::String, 25) << F(N::FullName, FT::String, 50, "Full Name")
             << F(N::FirstName, FT::String, 25, "First Name") << F(N::LastName, FT::String, 25, "Last Name")
             << F(N::Company, FT::String, 60) << F(N::Address, FT::Memo) << F(N::Country, FT::String, 25)
             << F(N::CustomFields, FT::Memo, "Custom Fields") << F(N::RecordDate, FT::DateTime, "Record Date")
             << F(N::Comments, FT::Memo) << F(N::BounceCount, FT::Smallint, "Bounce Count")
             << F(N::LastBounce, FT::Date, "Last Bounce") << F(N::AdminSentDate, FT::DateTime, "Last Sent Date")
             << F(N::AdminSentCount, FT::Integer, "Sent Message Count")
             << F(N::UserSentDate, FT::DateTime, "Last Received Date")
             << F(N::UserSentCount, FT::Integer, "Received Message Count") << F(N::Status, FT::Smallint)
             << F(N::SearchHit, FT::Integer);
    // Each of the five addresses has its own index, so finding a contact by any address takes up
    // to five look-ups, one for each column.
    t.indexes =
        AllCI({I("ByEmail", N::Email), I("ByEmail2", N::Email2), I("ByEmail3", N::Email3), I("ByEmail4", N::Email4),
               I("ByEmail5", N::Email5), I("ByCountry", N::Country), I("ByAdminSentDate", N::AdminSentDate),
               I("ByUserSentDate", N::UserSentDate), I("ByStatus", N::Status), I("BySearchHit", N::SearchHit)});
    t.textIndex = TextIndex({N::Email, N::Email2, N::Email3, N::Email4, N::Email5, N::FullName, N::FirstName,
                             N::LastName, N::Company, N::Address, N::Country, N::CustomFields});
    // A new table starts its Index at 10001, as Products and Issues do. An existing table keeps
    // its counter, so the value matters only when the table is created.
    t.firstAutoInc = 10001;
    return t;
}

TableDef StatsDef()
{
    namespace N = FieldNames::Stats;
    TableDef t = T(TableNames::Stats, "vdr_stat.dat", "Statistics");
    // Week, Month, Quarter and Year repeat what Date implies, so a period can be picked through a
    // plain integer index; they must be filled from the same day as Date. The counts are stored as
    // Replied, Forwarded, Archived, Deleted, but UpdateStatisticsRecord takes them in another
    // order, so go by name and not by position.
    t.fields << F(N::Date, FT::Date) << F(N::Week, FT::Integer) << F(N::Month, FT::Integer)
             << F(N::Quarter, FT::Integer) << F(N::Year, FT::Integer) << F(N::Type, FT::Smallint)
             << F(N::IDForType, FT::Integer) << F(N::Replied, FT::Integer) << F(N::Forwarded, FT::Integer)
             << F(N::Archived, FT::Integer) << F(N::Deleted, FT::Integer);
    t.primaryCaseInsensitive = true;
    // No index spans Date, Type and IDForType together. One row for each combination depends on
    // UpdateStatisticsRecord looking for the row before it adds one.
    t.indexes << I("ByDate", N::Date) << I("ByWeek", N::Week) << I("ByMonth", N::Month) << I("ByQuarter", N::Quarter)
              << I("ByYear", N::Year) << I("ByType", N::Type) << I("ByIDForType", N::IDForType);
    return t;
}

TableDef OutboxDef()
{
    namespace N = FieldNames::Outbox;
    TableDef t = T(TableNames::Outbox, "vdr_outb.dat", "Outbox");
    CreateMessageFieldDefs(t.fields, t.name);
    // Send attempts and the last error are stored with the message, so both outlast a restart of
    // the program.
    t.fields << F(N::ResponseID, FT::Integer) << F(N::Status, FT::Smallint)
             << F(N::SendAttempts, FT::Smallint, "Send Attempts") << F(N::LastError, FT::Memo, "Last Error");
    t.indexes << I("ByDate", N::Date) << I("ByStatus", N::Status);
    return t;
}

TableDef ProductsDef()
{
    namespace N = FieldNames::Products;
    TableDef t = T(TableNames::Products, "vdr_prod.dat", "Products");
    // SearchHit stands in seven of the tables, each time as an Integer with its own BySearchHit
    // index; another table that joins them needs both.
    t.fields << F(N::Name, FT::String, 100) << F(N::Description, FT::Memo) << F(N::WebPage, FT::Memo)
             << F(N::ImageFilename, FT::Memo) << F(N::SearchAs, FT::Memo)
             << F(N::CustomFields, FT::Memo, "Custom Fields") << F(N::Active, FT::Boolean)
             << F(N::SearchHit, FT::Integer);
    t.indexes = AllCI({I("ByName", N::Name), I("BySearchHit", N::SearchHit)});
    t.firstAutoInc = 10001;
    return t;
}

TableDef IssuesDef()
{
    namespace N = FieldNames::Issues;
    TableDef t = T(TableNames::Issues, "vdr_issu.dat", "Issues");
    // UserID, like the other ID columns in these tables, is a plain Integer. No definition here
    // ties it to a row of another table, so code that deletes a record has to look after the rows
    // that refer to it.
    t.fields << F(N::Date, FT::DateTime) << F(N::UserID, FT::Integer) << F(N::Description, FT::Memo)
             << F(N::Comments, FT::Memo) << F(N::Status, FT::Smallint) << F(N::SearchHit, FT::Integer);
    t.indexes = AllCI({I("ByUserID", N::UserID), I("ByStatus", N::Status), I("BySearchHit", N::SearchHit)});
    t.firstAutoInc = 10001;
    return t;
}

TableDef QuickTextDef()
{
    namespace N = FieldNames::QuickText;
    TableDef t = T(TableNames::QuickText, "vdr_text.dat", "Quick Text");
    t.fields << F(N::Name, FT::String, 120) << F(N::Path, FT::Memo, "Quick Text Folder") << F(N::Description, FT::Memo)
             << F(N::FieldName, FT::String, 120, "Field Name") << F(N::Type, FT::Smallint, "Quick Text Type")
             << F(N::PlainBody, FT::Memo, "Plain Text Body")
             << F(N::PlainBodyType, FT::Smallint, "Plain Text Body Type") << F(N::HTMLBody, FT::Memo, "HTML Body")
             << F(N::HTMLBodyType, FT::Smallint, "HTML Body Type") << F(N::Attachments, FT::Memo)
             << F(N::RelevantProfiles, FT::String, 200, "Relevant Profiles")
             << F(N::RelevantProducts, FT::String, 200, "Relevant Products") << F(N::Keywords, FT::Memo)
             << F(N::Shortcut, FT::Integer, "Keyboard Shortcut") << F(N::AutoText, FT::String, 40)
             << F(N::LastUsedDate, FT::DateTime, "Date Last Used") << F(N::UsageCount, FT::Integer, "Usage Count")
             << F(N::SearchHit, FT::Integer);
    t.indexes = AllCI({I("ByName", N::Name), I("ByFieldName", N::FieldName),
                       I("ByRelevantProfiles", N::RelevantProfiles), I("ByRelevantProducts", N::RelevantProducts),
                       I("ByShortcut", N::Shortcut), I("ByAutoText", N::AutoText), I("BySearchHit", N::SearchHit)});
    // HTMLBody is not covered, so a word that occurs only in the HTML version is not found by the
    // text index.
    t.textIndex = TextIndex({N::Name, N::Description, N::PlainBody, N::Keywords});
    return t;
}

TableDef ProfilesDef()
{
    namespace N = FieldNames::Profiles;
    TableDef t = T(TableNames::Profiles, "vdr_prof.dat", "Profiles");
    t.fields << F(N::Name, FT::String, 120) << F(N::Description, FT::Memo) << F(N::Priority, FT::Integer)
             << F(N::Email, FT::Memo) << F(N::FullName, FT::Memo, "Full Name") << F(N::Company, FT::Memo)
             << F(N::Website, FT::Memo) << F(N::Signature, FT::Memo) << F(N::HTMLSignature, FT::Memo, "HTML Signature")
             << F(N::CustomHTMLSignature, FT::Boolean) << F(N::CustomFields, FT::Memo) << F(N::Folder, FT::Memo)
             << F(N::Rules, FT::Memo) << F(N::Active, FT::Boolean) << F(N::StationeryFile, FT::Memo)
             << F(N::AcknowledgeReceipt, FT::Boolean) << F(N::AcknowlegeFile, FT::Memo) << F(N::SearchHit, FT::Integer);
    // Name is the only string indexed here, so the case flag is set on that index alone instead of
    // through AllCI.
    t.indexes << I("ByName", N::Name, true) << I("ByPriority", N::Priority) << I("BySearchHit", N::SearchHit)
              << I("ByActive", N::Active);
    return t;
}

TableDef AttachmentsDef()
{
    namespace N = FieldNames::Attachments;
    TableDef t = T(TableNames::Attachments, "vdr_atch.dat", "Attachments");
    // The row's own key is Index. AttachmentSetIndex is the number that the message tables carry
    // under the same name, and ByAttachmentSetIndex finds the rows that share it.
    t.fields << F(N::AttachmentSetIndex, FT::Integer) << F(N::Date, FT::DateTime)
             << F(N::OriginalFilename, FT::Memo, "Original Filename") << F(N::SavedFilename, FT::Memo, "Saved Filename")
             << F(N::CIDName, FT::Memo) << F(N::Embedded, FT::Boolean) << F(N::Size, FT::Integer);
    t.indexes = AllCI({I("ByAttachmentSetIndex", N::AttachmentSetIndex), I("ByDate", N::Date), I("BySize", N::Size)});
    return t;
}

TableDef BayesDef()
{
    namespace N = FieldNames::Bayes;
    TableDef t = T(TableNames::Bayes, "vdr_bayz.dat", "Bayes");
    t.fields << F(N::ResponseIndex, FT::Integer) << F(N::Word, FT::String, 40) << F(N::Count, FT::Integer);
    // ByWord carries ResponseIndex and Count after Word so that looking up the
    // counts of a word is answered from the index alone; Word leads, so the
    // order by ByWord is the order of the words.
    IndexDef byWord = I("ByWord", N::Word, true);
    // The finished index reads Word, ResponseIndex, Count. The case flag belongs to the whole
    // IndexDef, not to one column.
    byWord.fields << N::ResponseIndex << N::Count;
    t.indexes << I("ByResponseIndex", N::ResponseIndex) << byWord;
    return t;
}

} // namespace

// Works on the caller's list in place and only appends, so columns put in earlier keep their
// position. An empty tableName matches none of the three names, and the labels that depend on the
// table are then left out.
void CreateMessageFieldDefs(QVector<FieldDef> &fieldDefs, const QString &tableName)
{
    namespace N = FieldNames::Message;
    const bool inbox = SameText(tableName, TableNames::Inbox);
    const bool outbox = SameText(tableName, TableNames::Outbox);
    const bool history = SameText(tableName, TableNames::History);
    // A caller with an empty list gets Index here and so 22 columns in all; the table functions
    // bring Index along from T.
    if (fieldDefs.isEmpty())
        fieldDefs << F(FieldNames::Index, FT::AutoInc);
    // The conditional yields a const char*, which selects the label overload of F. For History it
    // is null, so Date gets no label there; OriginalMessage is the reverse and has a label in
    // History only.
    fieldDefs << F(N::Date, FT::DateTime,
                   inbox    ? "Received"
                   : outbox ? "Queued"
                            : nullptr)
              << F(N::ToRecipients, FT::Memo, "To") << F(N::CCRecipients, FT::Memo, "Cc")
              << F(N::BCCRecipients, FT::Memo, "Bcc") << F(N::SenderEmail, FT::String, 80, "From")
              << F(N::SenderFullName, FT::Memo, "From Name") << F(N::Subject, FT::String, MessageSubjectLength) << F(N::Body, FT::Memo)
              << F(N::PlainTextBody, FT::Memo, "Plain Text Body") << F(N::HTMLFormat, FT::Boolean, "HTML Format")
              << F(N::HTMLBasePath, FT::Memo, "HTML Base Path") << F(N::CharSet, FT::Memo, "Character Set")
              << F(N::AttachmentSetIndex, FT::Integer, "Attachments")
              << F(N::AttachmentCount, FT::Smallint, "Attachment Count") << F(N::MessageSize, FT::Integer, "Size")
              << F(N::Urgent, FT::Boolean) << F(N::Profile, FT::Integer) << F(N::Header, FT::Memo)
              << F(N::Flag, FT::Smallint) << F(N::OriginalMessage, FT::Blob, history ? "Original Message" : nullptr)
              << F(N::InternalMessageID, FT::Integer);
}

QStringList FullTextStopWords()
{
    // split keeps empty parts, so exactly one blank must stand between the words; a double blank
    // would add an empty stop word to the 22.
    return QStringLiteral("A AN AND BE FOR HOW IN IS IT OF ON OR THAT THE THIS TO WAS WHAT WHEN WHICH WHY WILL")
        .split(QLatin1Char(' '));
}

QString FullTextSpaceChars()
{
    QString s;
    // Codes 1 to 32 are the control characters, tab and line breaks among them, and the blank; 0
    // is left out. With the punctuation added below, big-red is two words, while big_red stays one
    // because FullTextIncludeChars lists the underscore.
    for (int c = 1; c <= 32; ++c)
        s += QChar(c);
    s += QStringLiteral("*+,-./:;<=>\\`");
    return s;
}

QString FullTextIncludeChars()
{
    QString s = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    QByteArray high;
    // The upper half is collected as Windows-1252 bytes and then converted, because these codes
    // are not all Unicode numbers: byte 128 is the euro sign, U+20AC, which QChar(128) would not
    // give. The range ends at 254, so byte 255 is not included.
    for (int b = 128; b <= 254; ++b)
        high.append(static_cast<char>(b));
    s += FromWin1252(high);
    return s;
}

const QVector<TableDef> &AllTableDefs()
{
    // Built on the first call, by one thread even if several arrive together, and kept from then
    // on. A new table must be entered here, or neither FindTableDef nor CreateOrRestructureTables
    // knows it.
    static const QVector<TableDef> defs = {HistoryDef(),  InboxDef(),     ResponsesDef(), ContactsDef(),
                                           StatsDef(),    OutboxDef(),    ProductsDef(),  IssuesDef(),
                                           QuickTextDef(), ProfilesDef(), AttachmentsDef(), BayesDef()};
    return defs;
}

const TableDef *FindTableDef(const QString &tableName)
{
    // Compares the table name and not the caption: contacts finds a table, Respondents does not.
    // The pointer leads into the static list, so it stays valid and the caller must not free it.
    for (const TableDef &d : AllTableDefs())
        if (SameText(d.name, tableName))
            return &d;
    return nullptr;
}

void CreateOrRestructureTables(const QString &Folder, bool CompressIndexes, bool RepairAfter)
{
    // Index compression is left to the storage engine.
    Q_UNUSED(CompressIndexes)
    // A working connection of its own, for exclusive use while the tables change.
    Database work;
    // Exclusive use means that other connections to this database should be closed before the
    // call. With createIfMissing, a folder without a database gets a new one.
    Database::OpenOptions options;
    options.exclusive = true;
    options.createIfMissing = true;
    work.Open(Folder, options);
    // Restructuring comes before the repair, so that the repair meets tables that already match
    // the definitions it is given.
    work.CreateOrRestructure(AllTableDefs());
    if (RepairAfter)
        work.Repair(AllTableDefs());
    // An exception from the calls above skips this line; work is then destroyed as the stack
    // unwinds, and the error goes on to the caller.
    work.Close();
}
