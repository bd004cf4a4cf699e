#pragma once
#include <QString>

// Column names of the twelve tables, one namespace per table, in the stored
// order of the fields. History, Inbox and Outbox share the message columns.
namespace FieldNames {

// Columns that several tables hold under the same name, for code that serves
// any of those tables (locating by Index or by name).
inline const QString Index = QStringLiteral("Index");
inline const QString Name = QStringLiteral("Name");
inline const QString CustomFields = QStringLiteral("CustomFields");

// The columns History, Inbox and Outbox share.
namespace Message {
using FieldNames::Index;
inline const QString Date = QStringLiteral("Date");
inline const QString ToRecipients = QStringLiteral("ToRecipients");
inline const QString CCRecipients = QStringLiteral("CCRecipients");
inline const QString BCCRecipients = QStringLiteral("BCCRecipients");
inline const QString SenderEmail = QStringLiteral("SenderEmail");
inline const QString SenderFullName = QStringLiteral("SenderFullName");
inline const QString Subject = QStringLiteral("Subject");
inline const QString Body = QStringLiteral("Body");
inline const QString PlainTextBody = QStringLiteral("PlainTextBody");
inline const QString HTMLFormat = QStringLiteral("HTMLFormat");
inline const QString HTMLBasePath = QStringLiteral("HTMLBasePath");
inline const QString CharSet = QStringLiteral("CharSet");
inline const QString AttachmentSetIndex = QStringLiteral("AttachmentSetIndex");
inline const QString AttachmentCount = QStringLiteral("AttachmentCount");
inline const QString MessageSize = QStringLiteral("MessageSize");
inline const QString Urgent = QStringLiteral("Urgent");
inline const QString Profile = QStringLiteral("Profile");
inline const QString Header = QStringLiteral("Header");
inline const QString Flag = QStringLiteral("Flag");
inline const QString OriginalMessage = QStringLiteral("OriginalMessage");
inline const QString InternalMessageID = QStringLiteral("InternalMessageID");
} // namespace Message

namespace History {
using namespace Message;
inline const QString UserID = QStringLiteral("UserID");
inline const QString ResponseID = QStringLiteral("ResponseID");
inline const QString IssueID = QStringLiteral("IssueID");
inline const QString HistoryCode = QStringLiteral("HistoryCode");
inline const QString HistoryDate = QStringLiteral("HistoryDate");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace History

namespace Inbox {
using namespace Message;
inline const QString Found = QStringLiteral("Found");
inline const QString MessageID = QStringLiteral("MessageID");
inline const QString Status = QStringLiteral("Status");
inline const QString SortOrder = QStringLiteral("SortOrder");
inline const QString PendingDueDate = QStringLiteral("PendingDueDate");
inline const QString PendingComments = QStringLiteral("PendingComments");
inline const QString CheckSum = QStringLiteral("CheckSum");
} // namespace Inbox

namespace Responses {
using FieldNames::Index;
using FieldNames::Name;
inline const QString Description = QStringLiteral("Description");
inline const QString FieldName = QStringLiteral("FieldName");
inline const QString Type = QStringLiteral("Type");
inline const QString PlainBody = QStringLiteral("PlainBody");
inline const QString PlainBodySubject = QStringLiteral("PlainBodySubject");
inline const QString PlainBodyType = QStringLiteral("PlainBodyType");
inline const QString HTMLBody = QStringLiteral("HTMLBody");
inline const QString HTMLBodySubject = QStringLiteral("HTMLBodySubject");
inline const QString HTMLBodyType = QStringLiteral("HTMLBodyType");
inline const QString AppendOriginalMessage = QStringLiteral("AppendOriginalMessage");
inline const QString Attachments = QStringLiteral("Attachments");
inline const QString WebFormFields = QStringLiteral("WebFormFields");
inline const QString WebFormDelimiter = QStringLiteral("WebFormDelimiter");
inline const QString WebFormEmail = QStringLiteral("WebFormEmail");
inline const QString WebFormFullName = QStringLiteral("WebFormFullName");
inline const QString WebFormSubject = QStringLiteral("WebFormSubject");
inline const QString RelevantProfiles = QStringLiteral("RelevantProfiles");
inline const QString RelevantProducts = QStringLiteral("RelevantProducts");
inline const QString Rules = QStringLiteral("Rules");
inline const QString RulesUsage = QStringLiteral("RulesUsage");
inline const QString Shortcut = QStringLiteral("Shortcut");
inline const QString CreationDate = QStringLiteral("CreationDate");
inline const QString LastUsedDate = QStringLiteral("LastUsedDate");
inline const QString UsageCount = QStringLiteral("UsageCount");
inline const QString BayesTokenCount = QStringLiteral("BayesTokenCount");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace Responses

namespace Contacts {
using FieldNames::Index;
inline const QString Email = QStringLiteral("Email");
inline const QString Email2 = QStringLiteral("Email2");
inline const QString Email3 = QStringLiteral("Email3");
inline const QString Email4 = QStringLiteral("Email4");
inline const QString Email5 = QStringLiteral("Email5");
inline const QString Phone = QStringLiteral("Phone");
inline const QString Mobile = QStringLiteral("Mobile");
inline const QString Fax = QStringLiteral("Fax");
inline const QString FullName = QStringLiteral("FullName");
inline const QString FirstName = QStringLiteral("FirstName");
inline const QString LastName = QStringLiteral("LastName");
inline const QString Company = QStringLiteral("Company");
inline const QString Address = QStringLiteral("Address");
inline const QString Country = QStringLiteral("Country");
using FieldNames::CustomFields;
inline const QString RecordDate = QStringLiteral("RecordDate");
inline const QString Comments = QStringLiteral("Comments");
inline const QString BounceCount = QStringLiteral("BounceCount");
inline const QString LastBounce = QStringLiteral("LastBounce");
inline const QString AdminSentDate = QStringLiteral("AdminSentDate");
inline const QString AdminSentCount = QStringLiteral("AdminSentCount");
inline const QString UserSentDate = QStringLiteral("UserSentDate");
inline const QString UserSentCount = QStringLiteral("UserSentCount");
inline const QString Status = QStringLiteral("Status");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace Contacts

namespace Stats {
using FieldNames::Index;
inline const QString Date = QStringLiteral("Date");
inline const QString Week = QStringLiteral("Week");
inline const QString Month = QStringLiteral("Month");
inline const QString Quarter = QStringLiteral("Quarter");
inline const QString Year = QStringLiteral("Year");
inline const QString Type = QStringLiteral("Type");
inline const QString IDForType = QStringLiteral("IDForType");
inline const QString Replied = QStringLiteral("Replied");
inline const QString Forwarded = QStringLiteral("Forwarded");
inline const QString Archived = QStringLiteral("Archived");
inline const QString Deleted = QStringLiteral("Deleted");
} // namespace Stats

namespace Outbox {
using namespace Message;
inline const QString ResponseID = QStringLiteral("ResponseID");
inline const QString Status = QStringLiteral("Status");
inline const QString SendAttempts = QStringLiteral("SendAttempts");
inline const QString LastError = QStringLiteral("LastError");
} // namespace Outbox

namespace Products {
using FieldNames::Index;
using FieldNames::Name;
inline const QString Description = QStringLiteral("Description");
inline const QString WebPage = QStringLiteral("WebPage");
inline const QString ImageFilename = QStringLiteral("ImageFilename");
inline const QString SearchAs = QStringLiteral("SearchAs");
using FieldNames::CustomFields;
inline const QString Active = QStringLiteral("Active");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace Products

namespace Issues {
using FieldNames::Index;
inline const QString Date = QStringLiteral("Date");
inline const QString UserID = QStringLiteral("UserID");
inline const QString Description = QStringLiteral("Description");
inline const QString Comments = QStringLiteral("Comments");
inline const QString Status = QStringLiteral("Status");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace Issues

namespace QuickText {
using FieldNames::Index;
using FieldNames::Name;
inline const QString Path = QStringLiteral("Path");
inline const QString Description = QStringLiteral("Description");
inline const QString FieldName = QStringLiteral("FieldName");
inline const QString Type = QStringLiteral("Type");
inline const QString PlainBody = QStringLiteral("PlainBody");
inline const QString PlainBodyType = QStringLiteral("PlainBodyType");
inline const QString HTMLBody = QStringLiteral("HTMLBody");
inline const QString HTMLBodyType = QStringLiteral("HTMLBodyType");
inline const QString Attachments = QStringLiteral("Attachments");
inline const QString RelevantProfiles = QStringLiteral("RelevantProfiles");
inline const QString RelevantProducts = QStringLiteral("RelevantProducts");
inline const QString Keywords = QStringLiteral("Keywords");
inline const QString Shortcut = QStringLiteral("Shortcut");
inline const QString AutoText = QStringLiteral("AutoText");
inline const QString LastUsedDate = QStringLiteral("LastUsedDate");
inline const QString UsageCount = QStringLiteral("UsageCount");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace QuickText

namespace Profiles {
using FieldNames::Index;
using FieldNames::Name;
inline const QString Description = QStringLiteral("Description");
inline const QString Priority = QStringLiteral("Priority");
inline const QString Email = QStringLiteral("Email");
inline const QString FullName = QStringLiteral("FullName");
inline const QString Company = QStringLiteral("Company");
inline const QString Website = QStringLiteral("Website");
inline const QString Signature = QStringLiteral("Signature");
inline const QString HTMLSignature = QStringLiteral("HTMLSignature");
inline const QString CustomHTMLSignature = QStringLiteral("CustomHTMLSignature");
using FieldNames::CustomFields;
inline const QString Folder = QStringLiteral("Folder");
inline const QString Rules = QStringLiteral("Rules");
inline const QString Active = QStringLiteral("Active");
inline const QString StationeryFile = QStringLiteral("StationeryFile");
inline const QString AcknowledgeReceipt = QStringLiteral("AcknowledgeReceipt");
inline const QString AcknowlegeFile = QStringLiteral("AcknowlegeFile");
inline const QString SearchHit = QStringLiteral("SearchHit");
} // namespace Profiles

namespace Attachments {
using FieldNames::Index;
inline const QString AttachmentSetIndex = QStringLiteral("AttachmentSetIndex");
inline const QString Date = QStringLiteral("Date");
inline const QString OriginalFilename = QStringLiteral("OriginalFilename");
inline const QString SavedFilename = QStringLiteral("SavedFilename");
inline const QString CIDName = QStringLiteral("CIDName");
inline const QString Embedded = QStringLiteral("Embedded");
inline const QString Size = QStringLiteral("Size");
} // namespace Attachments

namespace Bayes {
using FieldNames::Index;
inline const QString ResponseIndex = QStringLiteral("ResponseIndex");
inline const QString Word = QStringLiteral("Word");
inline const QString Count = QStringLiteral("Count");
} // namespace Bayes

} // namespace FieldNames

// What a RelevantProducts column holds for an item that serves every product.
inline const QString AnyProductText = QStringLiteral("Any_Product");
