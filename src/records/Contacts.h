#pragma once
// Contacts: the Respondents table (tblContacts) kept in step with the mail
// that passes through the program. Senders of answered, forwarded, archived
// or deleted messages and recipients of sent replies become contacts with
// their counters; a contact is found by any of its five addresses (Email ..
// Email5, most recent first), by its full name or by its Index.
//
// Every routine works on the current record of tblContacts and may move it;
// a look-up with RetryUnfiltered switches the table's filter off for good
// when the contact lies outside it.
//
// Routines that change records take Interactive: set, they show their error
// boxes and questions; clear, they only log and report by their result.

#include "platform/DateTime.h"
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

// The contact display filters (the item texts of the main window's filter combo).
enum ContactsFilterKind : int {
    cfkRecent = 0,      // "Recent Contacts:"
    cfkEmail = 1,       // "Search for Email:"
    cfkName = 2,        // "Search for Name:"
    cfkCompany = 3,     // "Search for Company:"
    cfkAllFields = 4,   // "Search All Fields:"
    cfkAll = 5,         // "All Contacts"
};

// Period units of the recent-contacts filter.
enum RecentContactsPeriod : int {
    crpDays = 0,
    crpWeeks = 1,    // 7 days
    crpMonths = 2,   // 30 days
    crpYears = 3,    // 365 days
};

// At most this many texts in each recent-search list.
constexpr int MaxRecentContactSearches = 20;

// ---- The current contact's further addresses ----------------------------------

// Clears List and adds Email2 .. Email5 of the current contact that are not empty.
void GetContactAlternateEmails(QStringList &List);
QString GetContactAlternateEmailText(const QString &Separator);

// ---- Finding a contact ---------------------------------------------------------

// By any of the five addresses (without case); an address without "@" is
// never found.
bool LocateContactByAddress(const SmtpAddress &Address, bool RetryUnfiltered);
// By FullName (without case), for a name that looks like a person's name.
bool LocateContactByName(const QString &FullName, bool RetryUnfiltered);
bool LocateContactByIndex(int Index, bool RetryUnfiltered);
// The Index of the contact of the address (AlsoByName: or of its display
// name, with retry); -1 when none.
int GetContactIndexForAddress(const SmtpAddress &Address, bool RetryUnfiltered, bool AlsoByName);
int GetContactIndexByName(const QString &FullName, bool RetryUnfiltered);

// ---- Adding and changing contacts -----------------------------------------------

// The name and details a new or updated contact of Address gets: first and
// last name split from FullName, FullName joined from them, the country
// guessed from the address, each as the options ask and only where empty.
void CompleteContactDetails(const QString &Address, QString &FullName, PostalAddress &Details);
// The second and third address of a new contact: each left out (empty) when
// it repeats an address before it.
void NewContactFurtherAddresses(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                                QString &SecondText, QString &ThirdText);
// A contact's five addresses once New is its primary one: New, then its
// Current addresses (Email .. Email5, trimmed), then Old, each address once
// (without case), empty ones dropped, padded to five, a sixth one dropped.
QStringList ContactAddressesWithPrimary(const QString &New, const QStringList &Current, const QString &Old);

// ProcessSubscribe for one address, keeping an existing contact; false at
// once for an address without "@".
bool AddContact(const SmtpAddress &Address, const QString &RecordDateText, bool Interactive);
// Adds the contact of Primary (with Second and Third as further addresses)
// or updates the existing one. RecordDateText empty or unreadable: now.
// CustomFields: NAME=value lines, or nullptr. True when a contact was added
// or changed. Raises "No Email specified" for a primary address without "@".
bool ProcessSubscribe(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                      const PostalAddress &Details, const QString &RecordDateText, const QStringList *CustomFields,
                      bool UpdateDetails, bool Interactive, bool KeepExisting);
// Writes the non-empty name and details into the current contact; custom
// fields replace the memo (ReplaceCustomFields) or are set one by one.
void UpdateContactDetails(const QString &FullName, const PostalAddress &Details, const QStringList *CustomFields,
                          bool ReplaceCustomFields);
// Deletes the current contact; True on success.
bool RemoveCurrentUserAndSubbedGroups(const QString &Reason, bool Interactive);
// Makes New the contact's primary address; the others move down, the old
// address is kept, no address twice, a sixth one is dropped. LocateFirst:
// the contact is found by the new address, else by the old one; otherwise
// the current contact is changed.
bool ChangeEmailAddress(const SmtpAddress &Old, const SmtpAddress &New, bool Interactive, bool LocateFirst);
bool ChangeContactEmailAddress(const SmtpAddress &Old, const SmtpAddress &New, bool Interactive);
// Makes the address the current contact's primary one; true when it already is.
bool ChangeCurrentContactEmail(const SmtpAddress &Address, bool Interactive);

// ---- Counting messages -------------------------------------------------------------

// One sent message for each recipient (one address text a line; a list may
// be nullptr) that is a contact; AddMissing adds the others first.
void RecordMessageSentToContacts(const QStringList *To, const QStringList *Cc, const QStringList *Bcc,
                                 bool AddMissing);
// One received message for the sender at MessageDate.
void RecordMessageFromContact(const SmtpAddress &Sender, bool AddMissing, SerialDateTime MessageDate);
// The same for the sender and Date of the current Inbox message.
void RecordCurrentMessageFromContact(bool AddMissing);

// ---- The contact display filter and recent searches ----------------------------------

// The filter text of a kind: 0 the contacts with any of the three dates at or
// after now minus Count periods (raises "Unknown Period" for another unit),
// 1 to 4 a full-text search over the kind's fields, 5 none.
QString ContactPeriodFilterText(int Kind, const QString &SearchText, int Count, int PeriodUnit);
// Sets the filter of tblContacts for the kind (filtered exactly when the
// text is not empty); a kind outside 0..5 changes nothing.
void BuildContactPeriodFilter(int Kind, const QString &SearchText, int Count, int PeriodUnit);
// The recent searches of the kind: e-mail searches (kind 1) share the
// main window's history e-mail searches, the others one contact list.
QStringList &ContactSearchHistory(int Kind);
// Puts a non-empty text at the top of the kind's list (at most 20).
void AddToSearchHistory(int Kind, const QString &SearchText);

// ---- The contact record dialog ---------------------------------------------------

// The dialog for a new contact (prefilled from Address) or for the contact
// with Index (located first; "Unable to locate the record for the current
// contact" when missing).
void ShowContactRecord(bool New, int Index, const SmtpAddress &Address);
void CreateContactRecord(const SmtpAddress &Address);
// Index -1: the current contact.
void EditContactRecord(int Index);
// The record of the address (Index -1: looked up by address, then by name),
// or the offer to create one.
void OpenContactRecord(const SmtpAddress &Address, int Index);
