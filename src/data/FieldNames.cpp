/*
 * Defines the strings by which the program addresses its tables and columns, with a namespace for
 * each table so that equal names such as Status can stand side by side. DatabaseTables.cpp builds
 * the schema from these constants, so a string here is also the name in the database, and a
 * changed string names a different column there. Priority 101 is the earliest that GCC and Clang
 * leave to programs, and constants of equal priority in one file are constructed from top to
 * bottom. A constant added without VR_NAMES_FIRST falls back to the ordinary order, which is not
 * fixed between source files.
 */
#include "data/FieldNames.h"
#include "data/DatabaseTables.h"

// The names of the tables and of their columns, made once for the whole
// program (not in every file that reads them) and before any other object of
// the program, so that objects built from them at the start never read an
// empty name.
#define VR_NAMES_FIRST __attribute__((init_priority(101)))

namespace FieldNames {

// The key column that T puts first in every table and that LocateByIndex searches. INDEX is a
// reserved word in SQL, so a statement written by hand must quote it.
const QString Index VR_NAMES_FIRST = QStringLiteral("Index");
// Name and CustomFields stand outside the table namespaces because several tables share them: Name
// belongs to Responses, Products, Quick Text and Profiles, CustomFields to Contacts, Products and
// Profiles.
const QString Name VR_NAMES_FIRST = QStringLiteral("Name");
const QString CustomFields VR_NAMES_FIRST = QStringLiteral("CustomFields");

namespace Message {
// CreateMessageFieldDefs gives these 21 columns to History, Inbox and Outbox alike, so a change
// here touches three tables. Their definitions also reach the names through their own namespaces,
// as InboxDef does with N::Date.
const QString Date VR_NAMES_FIRST = QStringLiteral("Date");
const QString ToRecipients VR_NAMES_FIRST = QStringLiteral("ToRecipients");
const QString CCRecipients VR_NAMES_FIRST = QStringLiteral("CCRecipients");
const QString BCCRecipients VR_NAMES_FIRST = QStringLiteral("BCCRecipients");
const QString SenderEmail VR_NAMES_FIRST = QStringLiteral("SenderEmail");
const QString SenderFullName VR_NAMES_FIRST = QStringLiteral("SenderFullName");
const QString Subject VR_NAMES_FIRST = QStringLiteral("Subject");
const QString Body VR_NAMES_FIRST = QStringLiteral("Body");
const QString PlainTextBody VR_NAMES_FIRST = QStringLiteral("PlainTextBody");
const QString HTMLFormat VR_NAMES_FIRST = QStringLiteral("HTMLFormat");
const QString HTMLBasePath VR_NAMES_FIRST = QStringLiteral("HTMLBasePath");
const QString CharSet VR_NAMES_FIRST = QStringLiteral("CharSet");
// The Attachments table has a column with the same name and number, which links a message to its
// files.
const QString AttachmentSetIndex VR_NAMES_FIRST = QStringLiteral("AttachmentSetIndex");
const QString AttachmentCount VR_NAMES_FIRST = QStringLiteral("AttachmentCount");
const QString MessageSize VR_NAMES_FIRST = QStringLiteral("MessageSize");
const QString Urgent VR_NAMES_FIRST = QStringLiteral("Urgent");
const QString Profile VR_NAMES_FIRST = QStringLiteral("Profile");
const QString Header VR_NAMES_FIRST = QStringLiteral("Header");
// In a PendingMessageRecord a Flag of -1 means that this column is left as it is, so -1 is not a
// value to store.
const QString Flag VR_NAMES_FIRST = QStringLiteral("Flag");
const QString OriginalMessage VR_NAMES_FIRST = QStringLiteral("OriginalMessage");
// An Integer, not to be confused with the Inbox's MessageID, which is a string of up to 250
// characters.
const QString InternalMessageID VR_NAMES_FIRST = QStringLiteral("InternalMessageID");
} // namespace Message

namespace History {
const QString UserID VR_NAMES_FIRST = QStringLiteral("UserID");
const QString ResponseID VR_NAMES_FIRST = QStringLiteral("ResponseID");
const QString IssueID VR_NAMES_FIRST = QStringLiteral("IssueID");
// A Smallint code; HistoryCodeImageIndex turns such a code into an image number.
const QString HistoryCode VR_NAMES_FIRST = QStringLiteral("HistoryCode");
// Separate from the message's own Date, which comes from the shared columns; a History row has
// both.
const QString HistoryDate VR_NAMES_FIRST = QStringLiteral("HistoryDate");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace History

namespace Inbox {
// The Inbox has this Boolean where seven other tables have the Integer SearchHit, so code that
// works on any table cannot count on SearchHit here.
const QString Found VR_NAMES_FIRST = QStringLiteral("Found");
const QString MessageID VR_NAMES_FIRST = QStringLiteral("MessageID");
// The shared record counts take 0 as unread and 3 as pending.
const QString Status VR_NAMES_FIRST = QStringLiteral("Status");
const QString SortOrder VR_NAMES_FIRST = QStringLiteral("SortOrder");
// A due date of 80000 stands for none, so code that compares this column with the clock has to
// expect that number and not just an empty value.
const QString PendingDueDate VR_NAMES_FIRST = QStringLiteral("PendingDueDate");
const QString PendingComments VR_NAMES_FIRST = QStringLiteral("PendingComments");
const QString CheckSum VR_NAMES_FIRST = QStringLiteral("CheckSum");
const QString Account VR_NAMES_FIRST = QStringLiteral("Account");
} // namespace Inbox

namespace Responses {
// Many of these names return in Quick Text with the same strings. Each table still has its own
// constants, so one table's column can change without touching the other's.
const QString Description VR_NAMES_FIRST = QStringLiteral("Description");
const QString FieldName VR_NAMES_FIRST = QStringLiteral("FieldName");
const QString Type VR_NAMES_FIRST = QStringLiteral("Type");
const QString PlainBody VR_NAMES_FIRST = QStringLiteral("PlainBody");
const QString PlainBodySubject VR_NAMES_FIRST = QStringLiteral("PlainBodySubject");
const QString PlainBodyType VR_NAMES_FIRST = QStringLiteral("PlainBodyType");
const QString HTMLBody VR_NAMES_FIRST = QStringLiteral("HTMLBody");
const QString HTMLBodySubject VR_NAMES_FIRST = QStringLiteral("HTMLBodySubject");
const QString HTMLBodyType VR_NAMES_FIRST = QStringLiteral("HTMLBodyType");
const QString AppendOriginalMessage VR_NAMES_FIRST = QStringLiteral("AppendOriginalMessage");
const QString Attachments VR_NAMES_FIRST = QStringLiteral("Attachments");
const QString WebFormFields VR_NAMES_FIRST = QStringLiteral("WebFormFields");
// The column is one character wide, so a longer delimiter does not fit.
const QString WebFormDelimiter VR_NAMES_FIRST = QStringLiteral("WebFormDelimiter");
const QString WebFormEmail VR_NAMES_FIRST = QStringLiteral("WebFormEmail");
const QString WebFormFullName VR_NAMES_FIRST = QStringLiteral("WebFormFullName");
const QString WebFormSubject VR_NAMES_FIRST = QStringLiteral("WebFormSubject");
const QString RelevantProfiles VR_NAMES_FIRST = QStringLiteral("RelevantProfiles");
const QString RelevantProducts VR_NAMES_FIRST = QStringLiteral("RelevantProducts");
const QString Rules VR_NAMES_FIRST = QStringLiteral("Rules");
const QString RulesUsage VR_NAMES_FIRST = QStringLiteral("RulesUsage");
const QString Shortcut VR_NAMES_FIRST = QStringLiteral("Shortcut");
const QString CreationDate VR_NAMES_FIRST = QStringLiteral("CreationDate");
const QString LastUsedDate VR_NAMES_FIRST = QStringLiteral("LastUsedDate");
const QString UsageCount VR_NAMES_FIRST = QStringLiteral("UsageCount");
// One number for the whole response, whereas Count in the Bayes table belongs to a single word.
const QString BayesTokenCount VR_NAMES_FIRST = QStringLiteral("BayesTokenCount");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace Responses

namespace Contacts {
// The first address carries no number: the five columns are Email, then Email2 to Email5. A loop
// that builds the names from a counter has to treat the first one separately.
const QString Email VR_NAMES_FIRST = QStringLiteral("Email");
const QString Email2 VR_NAMES_FIRST = QStringLiteral("Email2");
const QString Email3 VR_NAMES_FIRST = QStringLiteral("Email3");
const QString Email4 VR_NAMES_FIRST = QStringLiteral("Email4");
const QString Email5 VR_NAMES_FIRST = QStringLiteral("Email5");
const QString Phone VR_NAMES_FIRST = QStringLiteral("Phone");
const QString Mobile VR_NAMES_FIRST = QStringLiteral("Mobile");
const QString Fax VR_NAMES_FIRST = QStringLiteral("Fax");
const QString FullName VR_NAMES_FIRST = QStringLiteral("FullName");
const QString FirstName VR_NAMES_FIRST = QStringLiteral("FirstName");
const QString LastName VR_NAMES_FIRST = QStringLiteral("LastName");
const QString Company VR_NAMES_FIRST = QStringLiteral("Company");
const QString Address VR_NAMES_FIRST = QStringLiteral("Address");
const QString Country VR_NAMES_FIRST = QStringLiteral("Country");
const QString RecordDate VR_NAMES_FIRST = QStringLiteral("RecordDate");
const QString Comments VR_NAMES_FIRST = QStringLiteral("Comments");
const QString BounceCount VR_NAMES_FIRST = QStringLiteral("BounceCount");
const QString LastBounce VR_NAMES_FIRST = QStringLiteral("LastBounce");
// The Admin and User columns are labelled from the program's side: AdminSentDate shows as Last
// Sent Date, UserSentDate as Last Received Date, and the two counts follow the same pattern.
const QString AdminSentDate VR_NAMES_FIRST = QStringLiteral("AdminSentDate");
const QString AdminSentCount VR_NAMES_FIRST = QStringLiteral("AdminSentCount");
const QString UserSentDate VR_NAMES_FIRST = QStringLiteral("UserSentDate");
const QString UserSentCount VR_NAMES_FIRST = QStringLiteral("UserSentCount");
const QString Status VR_NAMES_FIRST = QStringLiteral("Status");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace Contacts

namespace Stats {
// A day without a time in this table, while Date in the message tables, Issues and Attachments is
// a DateTime. A row can therefore be found by its day alone.
const QString Date VR_NAMES_FIRST = QStringLiteral("Date");
const QString Week VR_NAMES_FIRST = QStringLiteral("Week");
const QString Month VR_NAMES_FIRST = QStringLiteral("Month");
const QString Quarter VR_NAMES_FIRST = QStringLiteral("Quarter");
const QString Year VR_NAMES_FIRST = QStringLiteral("Year");
const QString Type VR_NAMES_FIRST = QStringLiteral("Type");
const QString IDForType VR_NAMES_FIRST = QStringLiteral("IDForType");
const QString Replied VR_NAMES_FIRST = QStringLiteral("Replied");
const QString Forwarded VR_NAMES_FIRST = QStringLiteral("Forwarded");
const QString Archived VR_NAMES_FIRST = QStringLiteral("Archived");
const QString Deleted VR_NAMES_FIRST = QStringLiteral("Deleted");
} // namespace Stats

namespace Outbox {
const QString ResponseID VR_NAMES_FIRST = QStringLiteral("ResponseID");
// Inbox, Contacts, Outbox and Issues each have a Smallint column called Status. The strings are
// equal, so only the namespace shows whose codes are meant.
const QString Status VR_NAMES_FIRST = QStringLiteral("Status");
const QString SendAttempts VR_NAMES_FIRST = QStringLiteral("SendAttempts");
const QString LastError VR_NAMES_FIRST = QStringLiteral("LastError");
} // namespace Outbox

namespace Products {
const QString Description VR_NAMES_FIRST = QStringLiteral("Description");
const QString WebPage VR_NAMES_FIRST = QStringLiteral("WebPage");
const QString ImageFilename VR_NAMES_FIRST = QStringLiteral("ImageFilename");
const QString SearchAs VR_NAMES_FIRST = QStringLiteral("SearchAs");
// Products has no index on this column, while Profiles has ByActive.
const QString Active VR_NAMES_FIRST = QStringLiteral("Active");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace Products

namespace Issues {
const QString Date VR_NAMES_FIRST = QStringLiteral("Date");
const QString UserID VR_NAMES_FIRST = QStringLiteral("UserID");
const QString Description VR_NAMES_FIRST = QStringLiteral("Description");
const QString Comments VR_NAMES_FIRST = QStringLiteral("Comments");
const QString Status VR_NAMES_FIRST = QStringLiteral("Status");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace Issues

namespace QuickText {
// The table labels this column Quick Text Folder, so that is the wording to look for on screen.
const QString Path VR_NAMES_FIRST = QStringLiteral("Path");
const QString Description VR_NAMES_FIRST = QStringLiteral("Description");
const QString FieldName VR_NAMES_FIRST = QStringLiteral("FieldName");
const QString Type VR_NAMES_FIRST = QStringLiteral("Type");
const QString PlainBody VR_NAMES_FIRST = QStringLiteral("PlainBody");
const QString PlainBodyType VR_NAMES_FIRST = QStringLiteral("PlainBodyType");
const QString HTMLBody VR_NAMES_FIRST = QStringLiteral("HTMLBody");
const QString HTMLBodyType VR_NAMES_FIRST = QStringLiteral("HTMLBodyType");
const QString Attachments VR_NAMES_FIRST = QStringLiteral("Attachments");
const QString RelevantProfiles VR_NAMES_FIRST = QStringLiteral("RelevantProfiles");
const QString RelevantProducts VR_NAMES_FIRST = QStringLiteral("RelevantProducts");
const QString Keywords VR_NAMES_FIRST = QStringLiteral("Keywords");
const QString Shortcut VR_NAMES_FIRST = QStringLiteral("Shortcut");
// Holds up to 40 characters and is indexed without case, so abc and ABC rank as equal in
// ByAutoText.
const QString AutoText VR_NAMES_FIRST = QStringLiteral("AutoText");
const QString LastUsedDate VR_NAMES_FIRST = QStringLiteral("LastUsedDate");
const QString UsageCount VR_NAMES_FIRST = QStringLiteral("UsageCount");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace QuickText

namespace Profiles {
const QString Description VR_NAMES_FIRST = QStringLiteral("Description");
const QString Priority VR_NAMES_FIRST = QStringLiteral("Priority");
const QString Email VR_NAMES_FIRST = QStringLiteral("Email");
const QString FullName VR_NAMES_FIRST = QStringLiteral("FullName");
const QString Company VR_NAMES_FIRST = QStringLiteral("Company");
const QString Website VR_NAMES_FIRST = QStringLiteral("Website");
const QString Signature VR_NAMES_FIRST = QStringLiteral("Signature");
const QString HTMLSignature VR_NAMES_FIRST = QStringLiteral("HTMLSignature");
// A Boolean, despite the likeness to HTMLSignature, which holds the text itself.
const QString CustomHTMLSignature VR_NAMES_FIRST = QStringLiteral("CustomHTMLSignature");
const QString Folder VR_NAMES_FIRST = QStringLiteral("Folder");
const QString Rules VR_NAMES_FIRST = QStringLiteral("Rules");
const QString Active VR_NAMES_FIRST = QStringLiteral("Active");
const QString StationeryFile VR_NAMES_FIRST = QStringLiteral("StationeryFile");
const QString AcknowledgeReceipt VR_NAMES_FIRST = QStringLiteral("AcknowledgeReceipt");
// The column is stored with exactly this spelling, which differs from that of AcknowledgeReceipt.
// Filters and SQL written by hand must follow it letter by letter.
const QString AcknowlegeFile VR_NAMES_FIRST = QStringLiteral("AcknowlegeFile");
const QString SearchHit VR_NAMES_FIRST = QStringLiteral("SearchHit");
} // namespace Profiles

namespace Attachments {
const QString AttachmentSetIndex VR_NAMES_FIRST = QStringLiteral("AttachmentSetIndex");
const QString Date VR_NAMES_FIRST = QStringLiteral("Date");
const QString OriginalFilename VR_NAMES_FIRST = QStringLiteral("OriginalFilename");
const QString SavedFilename VR_NAMES_FIRST = QStringLiteral("SavedFilename");
const QString CIDName VR_NAMES_FIRST = QStringLiteral("CIDName");
const QString Embedded VR_NAMES_FIRST = QStringLiteral("Embedded");
const QString Size VR_NAMES_FIRST = QStringLiteral("Size");
} // namespace Attachments

namespace Bayes {
// The Bayes rows name their response by ResponseIndex, where History and Outbox say ResponseID, so
// a condition cannot be carried over from those tables unchanged.
const QString ResponseIndex VR_NAMES_FIRST = QStringLiteral("ResponseIndex");
// Holds up to 40 characters. A longer word has to be shortened in the same way when it is stored
// and when it is looked up, or the two do not meet.
const QString Word VR_NAMES_FIRST = QStringLiteral("Word");
const QString Count VR_NAMES_FIRST = QStringLiteral("Count");
} // namespace Bayes

} // namespace FieldNames

// Neither a table nor a column name, but constructed in the same early phase, so objects built at
// the start can read it too.
const QString AnyProductText VR_NAMES_FIRST = QStringLiteral("Any_Product");

namespace TableNames {
// The extern declarations in DatabaseTables.h must come before these definitions, which is why
// that header is included above: a const at namespace scope is otherwise private to its file, and
// other files that use it would not link. The names carry no blanks even where the caption does,
// as with QuickText and its caption Quick Text.
const QString History VR_NAMES_FIRST = QStringLiteral("History");
const QString Inbox VR_NAMES_FIRST = QStringLiteral("Inbox");
const QString Responses VR_NAMES_FIRST = QStringLiteral("Responses");
const QString Contacts VR_NAMES_FIRST = QStringLiteral("Contacts");
const QString Stats VR_NAMES_FIRST = QStringLiteral("Stats");
const QString Outbox VR_NAMES_FIRST = QStringLiteral("Outbox");
const QString Products VR_NAMES_FIRST = QStringLiteral("Products");
const QString Issues VR_NAMES_FIRST = QStringLiteral("Issues");
const QString QuickText VR_NAMES_FIRST = QStringLiteral("QuickText");
const QString Profiles VR_NAMES_FIRST = QStringLiteral("Profiles");
const QString Attachments VR_NAMES_FIRST = QStringLiteral("Attachments");
const QString Bayes VR_NAMES_FIRST = QStringLiteral("Bayes");
} // namespace TableNames
