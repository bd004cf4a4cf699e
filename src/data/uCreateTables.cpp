/*
 * Describes the twelve tables of the mail database as data and creates or restructures them in a
 * folder. Each table has a builder that starts from T, which sets the name, file, caption and
 * leading Index field, and then appends its own fields and indexes. The three message tables take
 * their common fields from CreateMessageFieldDefs. AllTableDefs runs the builders once and keeps
 * the list; FindTableDef searches it, and CreateOrRestructureTables hands it to the database.
 */
#include "data/uCreateTables.h"
#include "platform/Database.h"
#include "platform/Text.h"

namespace {

using FT = FieldType;

// Builds one field. The size matters for strings, which pass their length here; other types leave
// it at 0. Without a label, displayLabel keeps its default.
FieldDef F(const char *name, FieldType type, int size = 0, const char *label = nullptr)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    if (label)
        f.displayLabel = QString::fromLatin1(label);
    return f;
}

// Lets a label follow the type directly, without a size. The call below passes four arguments,
// which only the other overload accepts, so it does not call itself.
FieldDef F(const char *name, FieldType type, const char *label)
{
    return F(name, type, 0, label);
}

// Makes an index over a single field. An index over several fields starts here and has the others
// appended to its list, as BayesDef does.
IndexDef I(const char *name, const char *field, bool ci = false, bool descending = false)
{
    IndexDef i;
    i.name = QString::fromLatin1(name);
    i.fields << QString::fromLatin1(field);
    i.caseInsensitive = ci;
    i.descending = descending;
    return i;
}

// Same index list, every index case-insensitive.
QVector<IndexDef> AllCI(QVector<IndexDef> indexes)
{
    // The list came by value, so the caller's own is untouched. The flag is set whatever the
    // field's type, so integer and date indexes such as ByShortcut and ByAdminSentDate carry it
    // too.
    for (IndexDef &i : indexes)
        i.caseInsensitive = true;
    return indexes;
}

// Gives the text indexes of History, Contacts and Quick Text the same stop words and character
// sets. A change in one of the three FullText functions therefore affects all of these tables.
TextIndexDef TextIndex(const QStringList &fields)
{
    TextIndexDef t;
    t.fields = fields;
    t.stopWords = FullTextStopWords();
    t.spaceChars = FullTextSpaceChars();
    t.includeChars = FullTextIncludeChars();
    return t;
}

TableDef T(const QString &name, const char *fileName, const char *caption)
{
    TableDef t;
    t.name = name;
    t.fileName = QString::fromLatin1(fileName);
    t.caption = QString::fromLatin1(caption);
    // Index must be added here, before a builder appends anything: it is the first field of every
    // table, and CreateMessageFieldDefs adds one of its own when it finds the list empty.
    t.fields << F("Index", FT::AutoInc);
    return t;
}

// A message record extended with the numbers of its contact, response and issue, each with an
// index of its own. Only the sender address and subject indexes ignore case. The text index reads
// PlainTextBody and leaves out Body.
TableDef HistoryDef()
{
    TableDef t = T(TableNames::History, "vdr_hist.dat", "History");
    // The name decides the labels, so it must already be set in t, which T has done.
    CreateMessageFieldDefs(t.fields, t.name);
    t.fields << F("UserID", FT::Integer, "User ID") << F("ResponseID", FT::Integer, "Response ID")
             << F("IssueID", FT::Integer, "Issue ID") << F("HistoryCode", FT::Smallint, "History Code")
             << F("HistoryDate", FT::DateTime, "History Date") << F("SearchHit", FT::Integer);
    t.indexes << I("ByDate", "Date") << I("ByUserID", "UserID") << I("ByResponseID", "ResponseID")
              << I("ByIssueID", "IssueID") << I("ByHistoryCode", "HistoryCode")
              << I("BySenderEmail", "SenderEmail", true) << I("BySubject", "Subject", true)
              << I("BySearchHit", "SearchHit");
    t.textIndex = TextIndex({QStringLiteral("PlainTextBody"), QStringLiteral("Subject"), QStringLiteral("SenderEmail"),
                             QStringLiteral("SenderFullName"), QStringLiteral("ToRecipients")});
    return t;
}

// A message record extended with its status, sort order and pending settings. PendingDueDate and
// PendingComments hold in the table what PendingMessageRecord carries as DueDate and Comments.
// There is no text index here, unlike in History.
TableDef InboxDef()
{
    TableDef t = T(TableNames::Inbox, "vdr_inbx.dat", "Inbox");
    CreateMessageFieldDefs(t.fields, t.name);
    t.fields << F("Found", FT::Boolean) << F("MessageID", FT::String, 250) << F("Status", FT::Smallint)
             << F("SortOrder", FT::Integer) << F("PendingDueDate", FT::DateTime, "Due Date")
             << F("PendingComments", FT::Memo, "Comments") << F("CheckSum", FT::Integer);
    // Date is indexed twice, ascending and descending, so a list can follow an index in either
    // direction. In ByDateReversed the false is the case flag and the true asks for descending
    // order.
    t.indexes << I("ByDate", "Date") << I("ByDateReversed", "Date", false, true) << I("ByProfile", "Profile")
              << I("ByFlag", "Flag") << I("ByMessageID", "MessageID") << I("ByFound", "Found")
              << I("ByStatus", "Status") << I("BySortOrder", "SortOrder")
              << I("ByPendingDueDate", "PendingDueDate") << I("ByCheckSum", "CheckSum");
    return t;
}

// A response keeps its plain text and HTML versions side by side, each with a body, a subject and
// a body type. Memo fields hold what has no fixed length; names and the relevant profiles and
// products are sized strings, and these are indexed.
TableDef ResponsesDef()
{
    TableDef t = T(TableNames::Responses, "vdr_resp.dat", "Responses");
    t.fields << F("Name", FT::String, 120) << F("Description", FT::Memo)
             << F("FieldName", FT::String, 120, "Field Name") << F("Type", FT::Smallint, "Response Type")
             << F("PlainBody", FT::Memo, "Plain Text Body") << F("PlainBodySubject", FT::Memo, "Plain Text Subject")
             << F("PlainBodyType", FT::Smallint, "Plain Text Body Type") << F("HTMLBody", FT::Memo, "HTML Body")
             << F("HTMLBodySubject", FT::Memo, "HTML Subject") << F("HTMLBodyType", FT::Smallint, "HTML Body Type")
             << F("AppendOriginalMessage", FT::Boolean, "Append Original Message") << F("Attachments", FT::Memo)
             << F("WebFormFields", FT::Memo, "Web Form Fields")
             << F("WebFormDelimiter", FT::String, 1, "Web Form Delimiter")
             << F("WebFormEmail", FT::Memo, "Web Form Email") << F("WebFormFullName", FT::Memo, "Web Form Full Name")
             << F("WebFormSubject", FT::Memo, "Web Form Subject")
             << F("RelevantProfiles", FT::String, 200, "Relevant Profiles") << F("RelevantProducts", FT::String, 200)
             << F("Rules", FT::Memo) << F("RulesUsage", FT::Smallint) << F("Shortcut", FT::Integer, "Keyboard Shortcut")
             << F("CreationDate", FT::DateTime, "Creation Date") << F("LastUsedDate", FT::DateTime, "Date Last Used")
             << F("UsageCount", FT::Integer, "Usage Count") << F("BayesTokenCount", FT::Integer)
             << F("SearchHit", FT::Integer);
    t.indexes = AllCI({I("ByName", "Name"), I("ByFieldName", "FieldName"), I("ByRelevantProfiles", "RelevantProfiles"),
                       I("ByRelevantProducts", "RelevantProducts"), I("ByShortcut", "Shortcut"),
                       I("BySearchHit", "SearchHit")});
    return t;
}

// Each of the five address fields has its own index, so an address can be looked up in any of
// them, one field at a time. The caption differs from the table's name: it reads "Respondents".
TableDef ContactsDef()
{
    TableDef t = T(TableNames::Contacts, "vdr_user.dat", "Respondents");
    t.fields << F("Email", FT::String, 80) << F("Email2", FT::String, 80, "Email 2")
             << F("Email3", FT::String, 80, "Email 3") << F("Email4", FT::String, 80, "Email 4")
             << F("Email5", FT::String, 80, "Email 5") << F("Phone", FT::String, 25) << F("Mobile", FT::String, 25)
             << F("Fax", FT::String, 25) << F("FullName", FT::String, 50, "Full Name")
             << F("FirstName", FT::String, 25, "First Name") << F("LastName", FT::String, 25, "Last Name")
             << F("Company", FT::String, 60) << F("Address", FT::Memo) << F("Country", FT::String, 25)
             << F("CustomFields", FT::Memo, "Custom Fields") << F("RecordDate", FT::DateTime, "Record Date")
             << F("Comments", FT::Memo) << F("BounceCount", FT::Smallint, "Bounce Count")
             << F("LastBounce", FT::Date, "Last Bounce") << F("AdminSentDate", FT::DateTime, "Last Sent Date")
             << F("AdminSentCount", FT::Integer, "Sent Message Count")
             << F("UserSentDate", FT::DateTime, "Last Received Date")
             << F("UserSentCount", FT::Integer, "Received Message Count") << F("Status", FT::Smallint)
             << F("SearchHit", FT::Integer);
    t.indexes = AllCI({I("ByEmail", "Email"), I("ByEmail2", "Email2"), I("ByEmail3", "Email3"), I("ByEmail4", "Email4"),
                       I("ByEmail5", "Email5"), I("ByCountry", "Country"), I("ByAdminSentDate", "AdminSentDate"),
                       I("ByUserSentDate", "UserSentDate"), I("ByStatus", "Status"), I("BySearchHit", "SearchHit")});
    // The string splits into twelve field names. They must match the names given to F above
    // exactly, and a space after a semicolon would become part of a name.
    t.textIndex = TextIndex(QStringLiteral("Email;Email2;Email3;Email4;Email5;FullName;FirstName;LastName;Company;"
                                           "Address;Country;CustomFields")
                                .split(QLatin1Char(';')));
    // Numbering of new records starts at 10001 here, as it does in Products and Issues; the other
    // tables leave the setting at its default.
    t.firstAutoInc = 10001;
    return t;
}

// Week, month, quarter and year are stored beside the date, each with its own index, so records
// can be selected by period without computing it from the date. The four counters at the end
// correspond to the values of StatisticsEvent.
TableDef StatsDef()
{
    TableDef t = T(TableNames::Stats, "vdr_stat.dat", "Statistics");
    t.fields << F("Date", FT::Date) << F("Week", FT::Integer) << F("Month", FT::Integer) << F("Quarter", FT::Integer)
             << F("Year", FT::Integer) << F("Type", FT::Smallint) << F("IDForType", FT::Integer)
             << F("Replied", FT::Integer) << F("Forwarded", FT::Integer) << F("Archived", FT::Integer)
             << F("Deleted", FT::Integer);
    // No other table here sets this flag.
    t.primaryCaseInsensitive = true;
    t.indexes << I("ByDate", "Date") << I("ByWeek", "Week") << I("ByMonth", "Month") << I("ByQuarter", "Quarter")
              << I("ByYear", "Year") << I("ByType", "Type") << I("ByIDForType", "IDForType");
    return t;
}

// A message record extended with the response it came from and the state of its sending: a status,
// the number of attempts and the last error text. Of these only Status is indexed.
TableDef OutboxDef()
{
    TableDef t = T(TableNames::Outbox, "vdr_outb.dat", "Outbox");
    CreateMessageFieldDefs(t.fields, t.name);
    t.fields << F("ResponseID", FT::Integer) << F("Status", FT::Smallint)
             << F("SendAttempts", FT::Smallint, "Send Attempts") << F("LastError", FT::Memo, "Last Error");
    t.indexes << I("ByDate", "Date") << I("ByStatus", "Status");
    return t;
}

TableDef ProductsDef()
{
    TableDef t = T(TableNames::Products, "vdr_prod.dat", "Products");
    t.fields << F("Name", FT::String, 100) << F("Description", FT::Memo) << F("WebPage", FT::Memo)
             << F("ImageFilename", FT::Memo) << F("SearchAs", FT::Memo) << F("CustomFields", FT::Memo, "Custom Fields")
             << F("Active", FT::Boolean) << F("SearchHit", FT::Integer);
    t.indexes = AllCI({I("ByName", "Name"), I("BySearchHit", "SearchHit")});
    t.firstAutoInc = 10001;
    return t;
}

// An issue points to its contact through UserID, while history records point to the issue through
// their IssueID. An issue's messages are thus found from History, by its ByIssueID index.
TableDef IssuesDef()
{
    TableDef t = T(TableNames::Issues, "vdr_issu.dat", "Issues");
    t.fields << F("Date", FT::DateTime) << F("UserID", FT::Integer) << F("Description", FT::Memo)
             << F("Comments", FT::Memo) << F("Status", FT::Smallint) << F("SearchHit", FT::Integer);
    t.indexes = AllCI({I("ByUserID", "UserID"), I("ByStatus", "Status"), I("BySearchHit", "SearchHit")});
    t.firstAutoInc = 10001;
    return t;
}

// Built much like Responses, but with a folder path, keywords and an AutoText entry, and without
// subjects. Its text index covers the plain body only, so words that occur just in HTMLBody are
// not indexed.
TableDef QuickTextDef()
{
    TableDef t = T(TableNames::QuickText, "vdr_text.dat", "Quick Text");
    t.fields << F("Name", FT::String, 120) << F("Path", FT::Memo, "Quick Text Folder") << F("Description", FT::Memo)
             << F("FieldName", FT::String, 120, "Field Name") << F("Type", FT::Smallint, "Quick Text Type")
             << F("PlainBody", FT::Memo, "Plain Text Body") << F("PlainBodyType", FT::Smallint, "Plain Text Body Type")
             << F("HTMLBody", FT::Memo, "HTML Body") << F("HTMLBodyType", FT::Smallint, "HTML Body Type")
             << F("Attachments", FT::Memo) << F("RelevantProfiles", FT::String, 200, "Relevant Profiles")
             << F("RelevantProducts", FT::String, 200, "Relevant Products") << F("Keywords", FT::Memo)
             << F("Shortcut", FT::Integer, "Keyboard Shortcut") << F("AutoText", FT::String, 40)
             << F("LastUsedDate", FT::DateTime, "Date Last Used") << F("UsageCount", FT::Integer, "Usage Count")
             << F("SearchHit", FT::Integer);
    t.indexes = AllCI({I("ByName", "Name"), I("ByFieldName", "FieldName"), I("ByRelevantProfiles", "RelevantProfiles"),
                       I("ByRelevantProducts", "RelevantProducts"), I("ByShortcut", "Shortcut"),
                       I("ByAutoText", "AutoText"), I("BySearchHit", "SearchHit")});
    t.textIndex = TextIndex({QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("PlainBody"),
                             QStringLiteral("Keywords")});
    return t;
}

// The case flag is given to ByName alone instead of through AllCI, so the integer and boolean
// indexes stay without it.
TableDef ProfilesDef()
{
    TableDef t = T(TableNames::Profiles, "vdr_prof.dat", "Profiles");
    t.fields << F("Name", FT::String, 120) << F("Description", FT::Memo) << F("Priority", FT::Integer)
             << F("Email", FT::Memo) << F("FullName", FT::Memo, "Full Name") << F("Company", FT::Memo)
             << F("Website", FT::Memo) << F("Signature", FT::Memo) << F("HTMLSignature", FT::Memo, "HTML Signature")
             << F("CustomHTMLSignature", FT::Boolean) << F("CustomFields", FT::Memo) << F("Folder", FT::Memo)
             << F("Rules", FT::Memo) << F("Active", FT::Boolean) << F("StationeryFile", FT::Memo)
             << F("AcknowledgeReceipt", FT::Boolean) << F("AcknowlegeFile", FT::Memo) << F("SearchHit", FT::Integer);
    t.indexes << I("ByName", "Name", true) << I("ByPriority", "Priority") << I("BySearchHit", "SearchHit")
              << I("ByActive", "Active");
    return t;
}

// The message tables have a field AttachmentSetIndex too; the records here with the same number
// form the attachments of one message. ByAttachmentSetIndex serves that lookup.
TableDef AttachmentsDef()
{
    TableDef t = T(TableNames::Attachments, "vdr_atch.dat", "Attachments");
    t.fields << F("AttachmentSetIndex", FT::Integer) << F("Date", FT::DateTime)
             << F("OriginalFilename", FT::Memo, "Original Filename") << F("SavedFilename", FT::Memo, "Saved Filename")
             << F("CIDName", FT::Memo) << F("Embedded", FT::Boolean) << F("Size", FT::Integer);
    t.indexes = AllCI({I("ByAttachmentSetIndex", "AttachmentSetIndex"), I("ByDate", "Date"), I("BySize", "Size")});
    return t;
}

TableDef BayesDef()
{
    TableDef t = T(TableNames::Bayes, "vdr_bayz.dat", "Bayes");
    t.fields << F("ResponseIndex", FT::Integer) << F("Word", FT::String, 40) << F("Count", FT::Integer);
    // ByWord carries ResponseIndex and Count after Word so that looking up the
    // counts of a word is answered from the index alone; Word leads, so the
    // order by ByWord is the order of the words.
    IndexDef byWord = I("ByWord", "Word", true);
    byWord.fields << QStringLiteral("ResponseIndex") << QStringLiteral("Count");
    t.indexes << I("ByResponseIndex", "ResponseIndex") << byWord;
    return t;
}

} // namespace

// Appends the fields shared by Inbox, Outbox and History, in the same order for each. The table
// name, compared without case, changes only labels, not names, types or sizes. Any other name is
// accepted and simply gets no special labels.
void CreateMessageFieldDefs(QVector<FieldDef> &fieldDefs, const QString &tableName)
{
    const bool inbox = SameText(tableName, TableNames::Inbox);
    const bool outbox = SameText(tableName, TableNames::Outbox);
    const bool history = SameText(tableName, TableNames::History);
    // A list begun by T already holds Index, so this applies only to a caller that passes an empty
    // list.
    if (fieldDefs.isEmpty())
        fieldDefs << F("Index", FT::AutoInc);
    // Date is labelled "Received" in the Inbox and "Sent" in the Outbox. For any other table the
    // result is nullptr, which F takes as no label.
    fieldDefs << F("Date", FT::DateTime, inbox ? "Received" : outbox ? "Sent" : nullptr)
              << F("ToRecipients", FT::Memo, "To") << F("CCRecipients", FT::Memo, "Cc")
              << F("BCCRecipients", FT::Memo, "Bcc") << F("SenderEmail", FT::String, 80, "From")
              << F("SenderFullName", FT::Memo, "From Name") << F("Subject", FT::String, 250) << F("Body", FT::Memo)
              << F("PlainTextBody", FT::Memo, "Plain Text Body") << F("HTMLFormat", FT::Boolean, "HTML Format")
              << F("HTMLBasePath", FT::Memo, "HTML Base Path") << F("CharSet", FT::Memo, "Character Set")
              << F("AttachmentSetIndex", FT::Integer, "Attachments")
              << F("AttachmentCount", FT::Smallint, "Attachment Count") << F("MessageSize", FT::Integer, "Size")
              << F("Urgent", FT::Boolean) << F("Profile", FT::Integer) << F("Header", FT::Memo)
              << F("Flag", FT::Smallint) << F("OriginalMessage", FT::Blob, history ? "Original Message" : nullptr)
              << F("InternalMessageID", FT::Integer);
}

// The words must be parted by exactly one space: split keeps empty parts, so a double space would
// add an empty stop word.
QStringList FullTextStopWords()
{
    return QStringLiteral("A AN AND BE FOR HOW IN IS IT OF ON OR THAT THE THIS TO WAS WHAT WHEN WHICH WHY WILL")
        .split(QLatin1Char(' '));
}

QString FullTextSpaceChars()
{
    QString s;
    // Codes 1 to 32 take in tab, line feed, carriage return and the space itself; 0 is left out.
    for (int c = 1; c <= 32; ++c)
        s += QChar(c);
    s += QStringLiteral("*+,-./:;<=>\\`");
    return s;
}

QString FullTextIncludeChars()
{
    QString s = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    QByteArray high;
    // The upper half is built as Windows-1252 bytes and then converted, since codes 128 to 159 are
    // control characters in Unicode. Byte 128 becomes the euro sign U+20AC, while byte 233 keeps
    // its number as U+00E9. Byte 255 is not included.
    for (int b = 128; b <= 254; ++b)
        high.append(static_cast<char>(b));
    s += FromWin1252(high);
    return s;
}

const QVector<TableDef> &AllTableDefs()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. A new table needs its builder listed here, or it is neither created nor found by
    // FindTableDef.
    static const QVector<TableDef> defs = {HistoryDef(),  InboxDef(),     ResponsesDef(), ContactsDef(),
                                           StatsDef(),    OutboxDef(),    ProductsDef(),  IssuesDef(),
                                           QuickTextDef(), ProfilesDef(), AttachmentsDef(), BayesDef()};
    return defs;
}

// Compares names without case and returns a pointer into the shared list. The caller must not
// delete it and must expect nullptr for an unknown name.
const TableDef *FindTableDef(const QString &tableName)
{
    for (const TableDef &d : AllTableDefs())
        if (SameText(d.name, tableName))
            return &d;
    return nullptr;
}

// Nothing is caught here, so a failure while opening, restructuring or repairing reaches the
// caller, and the steps after it do not run.
void CreateOrRestructureTables(const QString &Folder, bool CompressIndexes, bool RepairAfter)
{
    // Index compression is left to the storage engine.
    Q_UNUSED(CompressIndexes)
    // A working connection of its own, for exclusive use while the tables change.
    Database work;
    Database::OpenOptions options;
    options.exclusive = true;
    // With this set, the same call serves a new folder as well as an existing database.
    options.createIfMissing = true;
    work.Open(Folder, options);
    work.CreateOrRestructure(AllTableDefs());
    // The repair comes last, so it works on tables that already match the definitions it is given.
    if (RepairAfter)
        work.Repair(AllTableDefs());
    work.Close();
}
