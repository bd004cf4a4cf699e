#pragma once
#include <QString>

// Column names of the twelve tables, one namespace per table, in the stored
// order of the fields. History, Inbox and Outbox share the message columns.
// Made once, in FieldNames.cpp (with the table names), before the program's
// other objects.
namespace FieldNames {

// Columns that several tables hold under the same name, for code that serves
// any of those tables (locating by Index or by name).
extern const QString Index;
extern const QString Name;
extern const QString CustomFields;

// The columns History, Inbox and Outbox share.
namespace Message {
using FieldNames::Index;
extern const QString Date;
extern const QString ToRecipients;
extern const QString CCRecipients;
extern const QString BCCRecipients;
extern const QString SenderEmail;
extern const QString SenderFullName;
extern const QString Subject;
extern const QString Body;
extern const QString PlainTextBody;
extern const QString HTMLFormat;
extern const QString HTMLBasePath;
extern const QString CharSet;
extern const QString AttachmentSetIndex;
extern const QString AttachmentCount;
extern const QString MessageSize;
extern const QString Urgent;
extern const QString Profile;
extern const QString Header;
extern const QString Flag;
extern const QString OriginalMessage;
extern const QString InternalMessageID;
} // namespace Message

namespace History {
using namespace Message;
extern const QString UserID;
extern const QString ResponseID;
extern const QString IssueID;
extern const QString HistoryCode;
extern const QString HistoryDate;
extern const QString SearchHit;
} // namespace History

namespace Inbox {
using namespace Message;
extern const QString Found;
extern const QString MessageID;
extern const QString Status;
extern const QString SortOrder;
extern const QString PendingDueDate;
extern const QString PendingComments;
extern const QString CheckSum;
// The mail account a retrieval brought the record from (a MailAccountKey);
// empty for records stored before it was kept, and for records of no account.
extern const QString Account;
} // namespace Inbox

namespace Responses {
using FieldNames::Index;
using FieldNames::Name;
extern const QString Description;
extern const QString FieldName;
extern const QString Type;
extern const QString PlainBody;
extern const QString PlainBodySubject;
extern const QString PlainBodyType;
extern const QString HTMLBody;
extern const QString HTMLBodySubject;
extern const QString HTMLBodyType;
extern const QString AppendOriginalMessage;
extern const QString Attachments;
extern const QString WebFormFields;
extern const QString WebFormDelimiter;
extern const QString WebFormEmail;
extern const QString WebFormFullName;
extern const QString WebFormSubject;
extern const QString RelevantProfiles;
extern const QString RelevantProducts;
extern const QString Rules;
extern const QString RulesUsage;
extern const QString Shortcut;
extern const QString CreationDate;
extern const QString LastUsedDate;
extern const QString UsageCount;
extern const QString BayesTokenCount;
extern const QString SearchHit;
} // namespace Responses

namespace Contacts {
using FieldNames::Index;
extern const QString Email;
extern const QString Email2;
extern const QString Email3;
extern const QString Email4;
extern const QString Email5;
extern const QString Phone;
extern const QString Mobile;
extern const QString Fax;
extern const QString FullName;
extern const QString FirstName;
extern const QString LastName;
extern const QString Company;
extern const QString Address;
extern const QString Country;
using FieldNames::CustomFields;
extern const QString RecordDate;
extern const QString Comments;
extern const QString BounceCount;
extern const QString LastBounce;
extern const QString AdminSentDate;
extern const QString AdminSentCount;
extern const QString UserSentDate;
extern const QString UserSentCount;
extern const QString Status;
extern const QString SearchHit;
} // namespace Contacts

namespace Stats {
using FieldNames::Index;
extern const QString Date;
extern const QString Week;
extern const QString Month;
extern const QString Quarter;
extern const QString Year;
extern const QString Type;
extern const QString IDForType;
extern const QString Replied;
extern const QString Forwarded;
extern const QString Archived;
extern const QString Deleted;
} // namespace Stats

namespace Outbox {
using namespace Message;
extern const QString ResponseID;
extern const QString Status;
extern const QString SendAttempts;
extern const QString LastError;
} // namespace Outbox

namespace Products {
using FieldNames::Index;
using FieldNames::Name;
extern const QString Description;
extern const QString WebPage;
extern const QString ImageFilename;
extern const QString SearchAs;
using FieldNames::CustomFields;
extern const QString Active;
extern const QString SearchHit;
} // namespace Products

namespace Issues {
using FieldNames::Index;
extern const QString Date;
extern const QString UserID;
extern const QString Description;
extern const QString Comments;
extern const QString Status;
extern const QString SearchHit;
} // namespace Issues

namespace QuickText {
using FieldNames::Index;
using FieldNames::Name;
extern const QString Path;
extern const QString Description;
extern const QString FieldName;
extern const QString Type;
extern const QString PlainBody;
extern const QString PlainBodyType;
extern const QString HTMLBody;
extern const QString HTMLBodyType;
extern const QString Attachments;
extern const QString RelevantProfiles;
extern const QString RelevantProducts;
extern const QString Keywords;
extern const QString Shortcut;
extern const QString AutoText;
extern const QString LastUsedDate;
extern const QString UsageCount;
extern const QString SearchHit;
} // namespace QuickText

namespace Profiles {
using FieldNames::Index;
using FieldNames::Name;
extern const QString Description;
extern const QString Priority;
extern const QString Email;
extern const QString FullName;
extern const QString Company;
extern const QString Website;
extern const QString Signature;
extern const QString HTMLSignature;
extern const QString CustomHTMLSignature;
using FieldNames::CustomFields;
extern const QString Folder;
extern const QString Rules;
extern const QString Active;
extern const QString StationeryFile;
extern const QString AcknowledgeReceipt;
extern const QString AcknowlegeFile;
extern const QString SearchHit;
} // namespace Profiles

namespace Attachments {
using FieldNames::Index;
extern const QString AttachmentSetIndex;
extern const QString Date;
extern const QString OriginalFilename;
extern const QString SavedFilename;
extern const QString CIDName;
extern const QString Embedded;
extern const QString Size;
} // namespace Attachments

namespace Bayes {
using FieldNames::Index;
extern const QString ResponseIndex;
extern const QString Word;
extern const QString Count;
} // namespace Bayes

} // namespace FieldNames

// What a RelevantProducts column holds for an item that serves every product.
extern const QString AnyProductText;
