/*
 * Turns the recipients of a forward into the one-line text kept in the recent and quick lists, and
 * back again. A single recipient is stored as it is, several as "{group name} first,second", and
 * SplitForwardGroupText with ParseForwardRecipients undoes that form. The menu captions, image
 * choice and questions work from the stored text, while the dialog's entries are gathered into a
 * sorted list without duplicates before being formatted. The recent and quick lists themselves
 * live in the shared Options().
 */
#include "respond/ForwardRecipients.h"

#include "platform/Text.h"
#include "respond/RecipientLists.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"

#include <QRegularExpression>

#include <algorithm>

const QString NoForwardGroupNameText = QStringLiteral("You have not specified a name for your recipient group.");
const QString NoForwardAddressText = QStringLiteral("You have not specified an e-mail address.");

namespace {
QString RecipientsCountCaption(int count) { return QStringLiteral("%1 Recipients").arg(count); }

bool ContainsText(const QStringList &list, const QString &text)
{
    return std::any_of(list.cbegin(), list.cend(), [&text](const QString &s) { return SameText(s, text); });
}
} // namespace

// A group name is dropped for a single recipient. Two recipients "a" and "b" without a name give
// "{2 Recipients} a,b", so the text is recognisable as a group either way.
QString FormatForwardRecipients(const QStringList &List, const QString &GroupName)
{
    if (List.isEmpty())
        return QString();
    if (List.size() == 1)
        return List.first();
    const QString caption = GroupName.isEmpty() ? RecipientsCountCaption(int(List.size())) : GroupName;
    return QLatin1Char('{') + caption + QStringLiteral("} ") + List.join(QLatin1Char(','));
}

// For "{Team} a,b" the brace closes at index 5, so the name is the 4 characters from index 1 and
// the rest is "a,b". The first closing brace counts, so a group name cannot contain one.
void SplitForwardGroupText(const QString &Text, QString &Rest, QString &GroupName)
{
    Rest = Trim(Text);
    GroupName.clear();
    if (!Rest.startsWith(QLatin1Char('{')))
        return;
    const int close = int(Rest.indexOf(QLatin1Char('}')));
    if (close < 0)
        return;   // an unclosed brace names no group: the text stays whole
    GroupName = Rest.mid(1, close - 1);
    Rest = TrimLeft(Rest.mid(close + 1));
}

void ParseForwardRecipients(const QString &Text, QStringList &List, QString &Caption)
{
    QString rest;
    QString groupName;
    SplitForwardGroupText(Text, rest, groupName);
    // A quoted name may hold a comma: "\"Doe, Jane\" <j@example.com>" is one recipient.
    List = SplitRecipientField(rest);
    Caption = groupName;
    // Gives an unnamed list the same caption that FormatForwardRecipients would write. A single
    // recipient without a group keeps an empty caption.
    if (Caption.isEmpty() && List.size() > 1)
        Caption = RecipientsCountCaption(int(List.size()));
}

// A stored "{Team} a,b" is shown as "Team" in quotes followed by the word Group; a single
// recipient is shown trimmed.
QString GetForwardRecipientsCaption(const QString &Text)
{
    if (IsForwardRecipientList(Text)) {
        QStringList list;
        QString caption;
        ParseForwardRecipients(Text, list, caption);
        return QLatin1Char('"') + caption + QStringLiteral("\" Group");
    }
    QString rest;
    QString groupName;
    SplitForwardGroupText(Text, rest, groupName);
    return rest;
}

// An opening brace anywhere is enough, so a named group with one address left in it still counts
// as a group.
bool IsForwardRecipientList(const QString &Text)
{
    return Text.contains(QLatin1Char('{')) || SplitRecipientField(Text).size() > 1;
}

int GetForwardRecipientsImageIndex(const QString &Text)
{
    return IsForwardRecipientList(Text) ? ForwardGroupImageIndex : ForwardSingleImageIndex;
}

// Adds to the list without clearing it. Members of a group that hold no "@" are left out, and so
// is a single text without one; a single address goes in exactly as written.
void AddForwardAddressesToList(const QString &Text, QStringList &List)
{
    if (Text.isEmpty())
        return;
    if (IsForwardRecipientList(Text) || !Text.contains(QLatin1Char('@'))) {
        QStringList entries;
        QString caption;
        ParseForwardRecipients(Text, entries, caption);
        for (const QString &entry : entries)
            if (entry.contains(QLatin1Char('@')))
                List.append(entry);
        return;
    }
    List.append(Text);
}

// A whole group is remembered as one entry, not as one entry for each member.
void AddRecentForwardRecipients(const QStringList &List, const QString &GroupName)
{
    const QString text = FormatForwardRecipients(List, GroupName);
    if (text.isEmpty())
        return;   // nothing was chosen: nothing to remember
    AddToRecentList(Options().RecentFwd, text, MaxRecentForwardRecipients, true);
}

QStringList RecentForwardMenuEntries(const QStringList &Recent, const QStringList &Quick, int MaxCount)
{
    QStringList entries;
    for (const QString &text : Recent) {
        // The limit counts the entries taken, not those looked at, so skipped groups and
        // quick-list addresses do not use up places in the menu.
        if (entries.size() >= MaxCount)
            break;
        if (text.isEmpty() || IsForwardRecipientList(text) || ContainsText(Quick, text))
            continue;
        entries.append(text);
    }
    return entries;
}

QList<RecentForwardRecipient> RecentSingleForwardRecipients(const QStringList &Recent)
{
    QList<RecentForwardRecipient> result;
    for (const QString &text : Recent) {
        if (IsForwardRecipientList(text))
            continue;
        RecentForwardRecipient r;
        // The stored text goes in as the address, and NormalizeSmtpAddress works on both fields in
        // place to part the name from it.
        r.Address = text;
        NormalizeSmtpAddress(r.Address, r.Name);
        if (!r.Address.isEmpty() || !r.Name.isEmpty())
            result.append(r);
    }
    return result;
}

namespace {
// The Result part of the first recent recipient whose Match part equals Text
// (compared without case).
QString FindRecentPart(const QList<RecentForwardRecipient> &Recent, const QString &Text,
                       QString RecentForwardRecipient::*Match, QString RecentForwardRecipient::*Result)
{
    const QString wanted = Trim(Text);
    // A blank search text must not match, or it would find the first recent recipient whose name
    // is empty.
    if (wanted.isEmpty())
        return QString();
    for (const RecentForwardRecipient &r : Recent)
        if (SameText(r.*Match, wanted))
            return r.*Result;
    // The first match decides even if its other part is empty; an empty result can therefore also
    // mean a known recipient without a name.
    return QString();
}
} // namespace

QString RecentNameForAddress(const QList<RecentForwardRecipient> &Recent, const QString &Address)
{
    return FindRecentPart(Recent, Address, &RecentForwardRecipient::Address, &RecentForwardRecipient::Name);
}

QString RecentAddressForName(const QList<RecentForwardRecipient> &Recent, const QString &Name)
{
    return FindRecentPart(Recent, Name, &RecentForwardRecipient::Name, &RecentForwardRecipient::Address);
}

// The list must already be in CompareText order, because the place is found by binary search. Of
// two items that compare equal, the one added first stays with its spelling.
void AddSortedUnique(QStringList &List, const QString &Item)
{
    const auto less = [](const QString &a, const QString &b) { return CompareText(a, b) < 0; };
    const auto at = std::lower_bound(List.begin(), List.end(), Item, less);
    if (at != List.end() && CompareText(*at, Item) == 0)
        return;
    List.insert(at, Item);
}

// Checked entries are gathered before the typed lines, so their spelling survives when both name
// the same recipient. The order of typing is lost in the sorting.
QStringList MultipleForwardRecipients(const QStringList &CheckedEntries, const QString &MemoText)
{
    QStringList addresses;
    for (const QString &entry : CheckedEntries)
        AddForwardAddressesToList(entry, addresses);
    for (const QString &line : MemoText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        QString recipient = Trim(line);
        if (recipient.isEmpty())
            continue;
        // "Doe, Jane <j@example.com>": a bare comma in the name would split the
        // stored list, so the name is written the program's way.
        if (HasAddressBrackets(recipient) && SplitRecipientField(recipient).size() > 1)
            recipient = FormatSmtpAddress(MakeSmtpAddress(recipient, QString()));
        // Typed lines are kept even without an "@", unlike checked entries; judging them is left
        // to IsValidForwardRecipient.
        addresses.append(recipient);
    }
    QStringList result;
    for (const QString &address : addresses)
        AddSortedUnique(result, address);
    return result;
}

QStringList SingleForwardRecipients(const QString &Email, const QString &Name)
{
    // A name alone makes no recipient: the empty list leads ForwardRecipientsRefusal to ask for an
    // address.
    if (Trim(Email).isEmpty())
        return QStringList();
    return QStringList{FormatNameAddress(Email, Trim(Name))};
}

// An empty result means that nothing stands in the way. The group name is demanded only from two
// recipients on, since FormatForwardRecipients would not use it for one.
QString ForwardRecipientsRefusal(bool MultipleTab, bool GroupNameEnabled, const QString &GroupName,
                                 int RecipientCount)
{
    if (MultipleTab && GroupNameEnabled && Trim(GroupName).isEmpty() && RecipientCount > 1)
        return NoForwardGroupNameText;
    if (RecipientCount == 0)
        return NoForwardAddressText;
    return QString();
}

// How strict the test is depends on the user's option for checking addresses, so the same
// recipient can pass under one setting and fail under another.
bool IsValidForwardRecipient(const QString &Recipient)
{
    return IsValidEmailAddress(MakeSmtpAddress(Recipient, QString()), Options().GetCheckAddressesValid(), false);
}

QString InvalidForwardRecipientQuestion(const QString &Recipient)
{
    return QStringLiteral("The e-mail address that you specified (%1) does not appear to be valid.  Are you sure "
                          "you want to use it?")
        .arg(Recipient);
}

// False means that nothing was added: the text is empty or already listed, compared as SameText
// does. The list is sorted again after an addition, so positions noted before the call may no
// longer fit.
bool AddToQuickForwardList(const QString &Text)
{
    QStringList &quick = Options().lbxForwards;
    if (Text.isEmpty() || ContainsText(quick, Text))
        return false;
    quick.append(Text);
    SortListBoxItems(quick);
    return true;
}

// A remembered height that is too small is replaced by a roomy default, not just raised to the
// minimum. With a scale of 1 and a frame of 80, a height of 250 is below 280 and becomes 460,
// while 300 stays. The frame is added unscaled, so TabTop and BottomPanel must be given in the
// same pixels as the remembered size.
QSize MultipleForwardTabSize(const QSize &Remembered, int SingleTabWidth, int TabTop, int BottomPanel, double Scale)
{
    const int frame = TabTop + BottomPanel;
    const int width = std::max(Remembered.width(), SingleTabWidth);
    int height = Remembered.height();
    if (height < int(200 * Scale) + frame)
        height = int(380 * Scale) + frame;
    return QSize(width, height);
}

// A group is named by its caption, which for an unnamed list is the count, such as "3 Recipients".
QString RemoveQuickForwardQuestion(const QString &Text)
{
    if (!IsForwardRecipientList(Text))
        return QStringLiteral("Are you sure you want to remove the address, %1?").arg(Trim(Text));
    QStringList recipients;
    QString caption;
    ParseForwardRecipients(Text, recipients, caption);
    return QStringLiteral("Are you sure you want to remove the group \"%1\" from your Quick Forward list?").arg(caption);
}
