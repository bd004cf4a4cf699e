#pragma once
// Forwarding recipients as the program stores them: one recipient ("Name
// <address>" or a bare address), or several behind a group caption in braces:
//   "{Sales} ann@example.com,bob@example.com"
//   "{2 Recipients} ann@example.com,bob@example.com"
// The quick-forwarding list (QuickForward.ddt) and the recent recipients
// (RecentFwd.ddt) hold texts of this form, and so do the forward-to boxes of
// the Options. Also the rules of the forwarding-recipients dialog that need
// no window.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Main-window image of a group or list, and of one recipient.
constexpr int ForwardGroupImageIndex = 95;
constexpr int ForwardSingleImageIndex = 117;
// Image of "Specify Recipients..." in the forward submenu.
constexpr int ForwardSpecifyImageIndex = 152;
// How many recent recipients the recent list keeps, and the submenu offers.
constexpr int MaxRecentForwardRecipients = 50;
constexpr int MaxRecentForwardMenuItems = 5;

// Empty for no entry, the entry itself for one, otherwise "{GroupName} " (or
// "{N Recipients} " without a group name) and the entries joined by ",".
QString FormatForwardRecipients(const QStringList &List, const QString &GroupName);
// Rest := Text trimmed; when it starts with "{", GroupName := the text up to
// the first "}" and Rest := what follows, trimmed at the start.
void SplitForwardGroupText(const QString &Text, QString &Rest, QString &GroupName);
// List := the recipients (split at the commas outside double quotes, parts
// untrimmed); Caption := the group name, or "N Recipients" for several
// recipients without one.
void ParseForwardRecipients(const QString &Text, QStringList &List, QString &Caption);
// "\"Name\" Group" for a list or group, otherwise the recipient.
QString GetForwardRecipientsCaption(const QString &Text);
// A group or a list: the text holds "{" or a comma outside double quotes
// (the comma in a quoted name such as "\"Doe, Jane\" <j@example.com>" does
// not make a list).
bool IsForwardRecipientList(const QString &Text);
int GetForwardRecipientsImageIndex(const QString &Text);
// Appends the addresses of a forwarding text: of a list, a group or a text
// without "@" only the entries holding "@"; otherwise the text itself.
void AddForwardAddressesToList(const QString &Text, QStringList &List);
// Puts the formatted recipients at the top of the recent list of the live
// settings (an entry already there moves up; at most 50 are kept).
void AddRecentForwardRecipients(const QStringList &List, const QString &GroupName);

// ---- The forward submenu ------------------------------------------------------

// The recent recipients the submenu offers after the quick entries: single
// recipients that are not quick entries, in recent order, at most MaxCount.
QStringList RecentForwardMenuEntries(const QStringList &Recent, const QStringList &Quick,
                                     int MaxCount = MaxRecentForwardMenuItems);

// ---- The forwarding-recipients dialog --------------------------------------------

// One recent single recipient split into its parts.
struct RecentForwardRecipient {
    QString Address;
    QString Name;
};
// The single recipients of the recent list, each split into address and name.
QList<RecentForwardRecipient> RecentSingleForwardRecipients(const QStringList &Recent);
// The name of the first recent recipient with this address (compared without
// case); empty when there is none.
QString RecentNameForAddress(const QList<RecentForwardRecipient> &Recent, const QString &Address);
// The address of the first recent recipient with this name.
QString RecentAddressForName(const QList<RecentForwardRecipient> &Recent, const QString &Name);

// Adds Item to a list kept sorted without case, unless it is there already.
void AddSortedUnique(QStringList &List, const QString &Item);
// The recipients of the multiple-recipients tab: the addresses of the checked
// quick entries and the non-empty lines of the memo, sorted, each once.
QStringList MultipleForwardRecipients(const QStringList &CheckedEntries, const QString &MemoText);
// The recipient of the single tab ("Name <address>"); none without an address.
QStringList SingleForwardRecipients(const QString &Email, const QString &Name);

// The question before an entry of the Quick Forward list is removed: one
// recipient by its address, a group or list by the name the list shows
// ("the group \"Sales\"").
QString RemoveQuickForwardQuestion(const QString &Text);

// Why OK is refused before the addresses are checked; empty when it is not.
QString ForwardRecipientsRefusal(bool MultipleTab, bool GroupNameEnabled, const QString &GroupName,
                                 int RecipientCount);
// The address check of the program (a full syntax check when the Options'
// "Warn if an email address appears to be invalid" is on).
bool IsValidForwardRecipient(const QString &Recipient);
// The question for a recipient that fails the check.
QString InvalidForwardRecipientQuestion(const QString &Recipient);
// Adds a forwarding text to the quick-forwarding list of the live settings
// unless it is there already; true when it was added.
bool AddToQuickForwardList(const QString &Text);

// The size of the window on the multiple-recipients tab: the remembered size,
// at least as wide as the single tab; a height under 200 pixels (scaled) plus
// the tab's top and the button panel becomes 380 scaled pixels plus those.
QSize MultipleForwardTabSize(const QSize &Remembered, int SingleTabWidth, int TabTop, int BottomPanel, double Scale);

// The user texts.
extern const QString NoForwardGroupNameText;   // "You have not specified a name for your recipient group."
extern const QString NoForwardAddressText;     // "You have not specified an e-mail address."
