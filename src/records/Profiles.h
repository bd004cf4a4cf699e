#pragma once
// Profiles: the user's identities (sender, company, web site, signatures,
// custom fields and the rules that claim incoming messages), kept in the
// Profiles table (tblProfiles) and walked in ascending Priority.
//
// A relevant-profile list is stored as indexes with "/" before, between and
// after them ("/3/7/"); an empty list means every profile. Lists exchanged
// with files hold names separated by ",".
//
// Routines that change records take Interactive: set, they show their error
// boxes; clear, they only report by their result.

#include "fields/FieldSources.h"   // ProfileRecord
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

// Appends (New) or edits the profile with that Index and writes the trimmed
// name, the description, the record's sender, company, web site ("http://"
// put in front; a bare "http://" leaves the stored value alone), signatures
// and custom-HTML flag; Rules and CustomFields replace the stored lines when
// given. The profile is made active; a new one gets Priority -1 when Default,
// else the record count + 10000. Default also makes it the Options' default
// profile. The profile's Index, or -1 on failure.
int SaveProfile(bool New, int Index, const QString &Name, bool Interactive, bool Default, const QStringList *Rules,
                const QStringList *CustomFields, const ProfileRecord &Profile, const QString &Description);

// The profile wizard for a new or an existing profile (Index above 0 is
// located first; raises "Unable to locate the selected Profile item" when it
// is missing). True when the user finished it with OK.
bool ShowProfileDialog(int Index, bool New);
// The wizard for a new profile, starting from the default profile; the new
// profile's Index, or -1 when cancelled.
int CreateProfile();
bool EditProfile(int Index);
// Deletes the profile and sets Profile to -1 on the Inbox messages that
// referred to it. True on success.
bool DeleteProfile(int Index, bool Interactive);

// Name and Index look-ups through a one-entry cache; an Index of 0 or less or
// an unknown one gives an empty name, an empty or unknown name -1. Names
// match exactly (with case).
QString GetProfileName(int Index);
void GetProfileName(int Index, QString &Name);
int GetProfileIndex(const QString &Name);
void ResetProfileCache();

// Clears List and adds the Index of every active profile in priority order.
// When no active profile carries the Options' default profile name, the
// first active profile becomes the default.
void GetProfileIndexList(QStringList &List);
// Stores a new Priority; nothing for an unknown Index.
void SetProfilePriority(int Index, int Priority);
// True for an empty list or one that holds "/" + Index + "/".
bool IsProfileInList(int Index, const QString &List);

// The profile's FullName and Email; with FirstValidWhenNone, when that holds
// no "@", the first profile in priority order whose address holds one (the
// last profile's when none does).
SmtpAddress GetProfileSenderAddress(int Profile, bool FirstValidWhenNone);

// Empties the outputs, then fills them from the profile with that Index.
// False when there is none.
bool LoadProfile(int Index, QString &Name, QString &Description, QStringList *CustomFields, ProfileRecord &Profile);
// The signature for plain output, or for HTML output: the custom HTML
// signature when the record says so, else the plain one converted to HTML.
QString GetProfileSignature(const ProfileRecord &Profile, bool HTML);
void ClearProfile(ProfileRecord &Profile);
void SetProfileRecord(const SmtpAddress &Sender, const QString &Company, const QString &WebSite,
                      const QString &Signature, const QString &HTMLSignature, bool CustomHTMLSignature,
                      ProfileRecord &Profile);

// Names separated by SourceSeparator to their indexes joined by
// TargetSeparator (unknown names skipped, no separator at either end); the
// indexes also go into List when given. The mirror turns indexes into names
// (parts that are no known index give nothing).
void ProfileNamesToIndexes(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List = nullptr);
void ProfileIndexesToNames(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List = nullptr);

// The default profile's Index: the Options' default profile when it exists,
// else the first profile in priority order; -1 when there is no profile.
int GetDefaultProfileIndex();
// The default sender address with empty texts, then the default profile.
void LoadDefaultProfile(ProfileRecord &Profile);
// Makes the record's sender the default sender address and stores the
// record as the default profile: the existing one keeps its name,
// description and custom fields; without any profile "General Profile" is
// created.
void SaveDefaultProfile(const ProfileRecord &Profile);
