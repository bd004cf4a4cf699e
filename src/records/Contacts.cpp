/*
 * Keeps the contacts table in step with mail: finds contacts by address, name or Index, adds and
 * updates them, counts messages and sets the display filter. The routines share one piece of
 * state, the current record of tblContacts: a Locate call moves it, and the edit, count and dialog
 * routines then work on the record it stands on. New rows enter through ProcessSubscribe, with
 * AddContact as its short form for a single address. A change of primary address runs through
 * ChangeEmailAddress, which reorders the five address slots. The Locate routines answer false on
 * an error, while CurrentContact, UpdateContactDetails and ProcessSubscribe can raise.
 */
#include "records/Contacts.h"
#include "platform/Errors.h"
#include "data/FieldNames.h"

#include "data/TableHelpers.h"
#include "fields/CustomFields.h"
#include "mail/EmailAddressCheck.h"   // GetEmailErrorCode
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "platform/ProgramServices.h"
#include "records/RecordDialogs.h"
#include "records/RecordsCommon.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"   // CheckEmailAddress, GuessCountry
#include "settings/SubsystemServices.h"

using namespace records;

namespace {

namespace FN = FieldNames::Contacts;

// The order matters: entry 0 is the primary address. GetContactAlternateEmails skips that entry by
// starting at 1, and ChangeEmailAddress writes entry i of its new address list into field i.
const QString AddressFields[5] = {FN::Email, FN::Email2, FN::Email3, FN::Email4, FN::Email5};

Table &Contacts() { return *DM().tblContacts; }

// Searches one field after the other, so a contact that has the address as its primary one is
// found before a contact that has it further down. On a hit the table stands on that contact,
// which the callers rely on.
bool FindByAddress(Table &t, const QString &Address)
{
    for (const QString &field : AddressFields)
        if (LocateFieldString(t, field, Address, true))
            return true;
    return false;
}

// Runs Find; when nothing was found, Retry is set and the table is filtered,
// the filter is switched off and Find runs once more.
template <class Fn> bool FindWithRetry(Table &t, bool Retry, Fn Find)
{
    // A closed table counts as not found, so the Locate routines need no check of their own.
    if (!t.Active())
        return false;
    if (Find())
        return true;
    // Without an active filter a second search would look at the same records again.
    if (!Retry || !t.Filtered())
        return false;
    // The filter is not switched on again, not even when the second search finds nothing. A caller
    // that wants it back has to set it.
    try {
        t.SetFiltered(false);
    } catch (const std::exception &) {
        return false;
    }
    return Find();
}

// The current contact; raises when there is none (Edit would start a new one).
Table &CurrentContact()
{
    Table &t = Contacts();
    if (!t.Active() || t.IsEmpty())
        throw EDatabaseError(QStringLiteral("There is no current contact"));
    return t;
}

// One more message of the direction for the current contact.
void CountMessage(Table &t, const QString &DateField, const QString &CountField, SerialDateTime When)
{
    // Date and count are posted as one change: a count of 4 becomes 5 together with the new date.
    // An exception before Post leaves the edit pending, so the callers catch it and call
    // CancelQuietly.
    t.Edit();
    t.FieldByName(DateField).SetAsDateTime(When);
    Field count = t.FieldByName(CountField);
    count.SetAsInteger(count.AsInteger() + 1);
    t.Post();
}

} // namespace

// ---------------------------------------------------------------------------
// Further addresses

void GetContactAlternateEmails(QStringList &List)
{
    // Cleared before anything can fail, so entries of an earlier contact never remain. An error
    // midway leaves the addresses read up to then.
    List.clear();
    try {
        Table &t = Contacts();
        if (!t.Active() || t.IsEmpty())
            return;
        // Starts at 1 because entry 0 is the primary address.
        for (int i = 1; i < 5; ++i) {
            const QString address = t.FieldByName(AddressFields[i]).AsString();
            if (!address.isEmpty())
                List << address;
        }
    } catch (const std::exception &e) {
        LogError(Routine("GetContactAlternateEmails"), e);
    }
}

QString GetContactAlternateEmailText(const QString &Separator)
{
    // With no open table, no contact or no further addresses the list stays empty and so does the
    // text; Separator appears between two addresses, not after the last.
    QStringList list;
    GetContactAlternateEmails(list);
    return list.join(Separator);
}

// ---------------------------------------------------------------------------
// Finding

bool LocateContactByAddress(const SmtpAddress &Address, bool RetryUnfiltered)
{
    const QString address = Trim(Address.Address);
    // This also refuses an empty address, which would otherwise be compared with the empty slots
    // of contacts that have fewer than five addresses.
    if (!address.contains(QLatin1Char('@')))
        return false;
    try {
        Table &t = Contacts();
        return FindWithRetry(t, RetryUnfiltered, [&] { return FindByAddress(t, address); });
    } catch (const std::exception &) {
        // To the caller an error looks the same as an address that is not there; nothing is
        // logged.
        return false;
    }
}

bool LocateContactByName(const QString &FullName, bool RetryUnfiltered)
{
    // A text that fails this test leaves both the table's position and its filter as they were.
    if (!LooksLikePersonName(FullName))
        return false;
    const QString name = Trim(FullName);
    try {
        Table &t = Contacts();
        return FindWithRetry(t, RetryUnfiltered,
                             [&] { return LocateFieldString(t, FN::FullName, name, true); });
    } catch (const std::exception &) {
        return false;
    }
}

bool LocateContactByIndex(int Index, bool RetryUnfiltered)
{
    try {
        // The data module receives the retry flag, so FindWithRetry is not used here; this wrapper
        // adds that an exception becomes false.
        return DM().LocateContactByIndex(Index, RetryUnfiltered);
    } catch (const std::exception &) {
        return false;
    }
}

int GetContactIndexForAddress(const SmtpAddress &Address, bool RetryUnfiltered, bool AlsoByName)
{
    // The name is tried only when the address was not found. Its search is passed true whatever
    // RetryUnfiltered says, so with AlsoByName the filter can be switched off even if the caller
    // asked for no retry.
    const bool found =
        LocateContactByAddress(Address, RetryUnfiltered) || (AlsoByName && LocateContactByName(Address.Name, true));
    // Reads the record the search has just made current, so nothing may move the table between the
    // two statements.
    return found ? Contacts().FieldByName(FN::Index).AsInteger() : -1;
}

int GetContactIndexByName(const QString &FullName, bool RetryUnfiltered)
{
    return LocateContactByName(FullName, RetryUnfiltered)
               ? Contacts().FieldByName(FN::Index).AsInteger()
               : -1;
}

// ---------------------------------------------------------------------------
// Adding and changing

void CompleteContactDetails(const QString &Address, QString &FullName, PostalAddress &Details)
{
    // The order of the steps matters. With a full name and neither part given, the split fills the
    // parts, and the join below then has nothing to do. With an empty full name and the parts
    // "Ann" and "Lee", the join supplies the full name, and it does so whatever the options say.
    // One given part is enough to prevent the split, so a first name that was entered is not
    // overwritten.
    const LiveSettings &options = Options();
    if (options.GuessFirstLastName && Details.FirstName.isEmpty() && Details.LastName.isEmpty())
        SplitPersonName(FullName, Details.FirstName, Details.LastName);
    if (FullName.isEmpty() && (!Details.FirstName.isEmpty() || !Details.LastName.isEmpty()))
        FullName = JoinPersonName(Details.FirstName, Details.LastName);
    // A country that was given wins over the guess.
    if (options.GuessCountry && Details.Country.isEmpty())
        Details.Country = GuessCountry(Address);
}

void NewContactFurtherAddresses(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                                QString &SecondText, QString &ThirdText)
{
    // A further address that repeats an earlier one is left out: no address twice.
    SecondText = SameText(Trim(Second.Address), Trim(Primary.Address)) ? QString() : Second.Address;
    // The third address is compared with SecondText, the second one as it will be stored. If the
    // three are A, a and B, the second repeats the first without regard to case and becomes empty,
    // while B stays in the third place; it does not move up.
    ThirdText = SameText(Trim(Third.Address), Trim(Primary.Address)) || SameText(Trim(Third.Address), Trim(SecondText))
                    ? QString()
                    : Third.Address;
}

// Builds the list in order of priority and lets the first occurrence win. With slots A, B, C, D, E
// and New N, the result is N, A, B, C, D, and E falls out. If N was already in the third slot of
// A, B, N, the result is N, A, B and two empty texts, so moving an address up costs no other one.
QStringList ContactAddressesWithPrimary(const QString &New, const QStringList &Current, const QString &Old)
{
    QStringList addresses;
    // Compares without case, so a different spelling of a known address does not take a second
    // slot. New and Old are taken as passed; ChangeEmailAddress trims them beforehand.
    auto add = [&addresses](const QString &a) {
        if (a.isEmpty())
            return;
        for (const QString &known : std::as_const(addresses))
            if (SameText(known, a))
                return;
        addresses << a;
    };
    add(New);
    for (const QString &a : Current)
        add(Trim(a));
    // Old usually stands among the current addresses already and is then skipped. It adds
    // something when the contact was found by its new address and did not yet know the old one,
    // and since it comes last, it is the first to be dropped if the slots are full.
    add(Old);
    // Padding guarantees five entries, so the caller can write every slot by position and clear
    // those no longer used.
    while (addresses.size() < 5)
        addresses << QString();
    return addresses.mid(0, 5);
}

bool AddContact(const SmtpAddress &Address, const QString &RecordDateText, bool Interactive)
{
    // An address without "@" could never be found again: it would be added
    // anew for every message.
    if (!HasSmtpAddress(Address))
        return false;
    // The last argument keeps an existing contact: if the address is already its primary one, in
    // the same spelling, ProcessSubscribe returns false, so false here does not mean failure. An
    // address found in a lower slot is moved to the top.
    return ProcessSubscribe(Address, SmtpAddress(), SmtpAddress(), PostalAddress(), RecordDateText, nullptr, true,
                            Interactive, true);
}

// Looks the primary address up and then takes one of two ways: an existing contact gets its slots
// reordered and its details updated, an unknown one is appended. Both ways leave the contact as
// the current record, which UpdateContactDetails needs.
bool ProcessSubscribe(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                      const PostalAddress &Details, const QString &RecordDateText, const QStringList *CustomFields,
                      bool UpdateDetails, bool Interactive, bool KeepExisting)
{
    const QString routine = QStringLiteral("ProcessSubscribe");
    Log(Routine(routine), QStringLiteral("Begin: Add ") + Primary.Address);

    const SerialDateTime recordDate = StrToDateTimeDef(RecordDateText, Now());
    QString fullName = Primary.Name;
    PostalAddress details = Details;
    CompleteContactDetails(Primary.Address, fullName, details);

    // Raised outside the try block further down, so it reaches the caller and shows no error box,
    // even when Interactive is set.
    if (!HasSmtpAddress(Primary))
        throw EError(QStringLiteral("No Email specified"));

    SmtpAddress primary = Primary;
    primary.Name = fullName;
    Table &t = Contacts();
    bool result = false;
    // Searches with retry, so a contact hidden by the display filter is found and not added a
    // second time.
    if (LocateContactByAddress(primary, true)) {
        // This comparison is exact and looks at the primary slot alone. The name is filled in only
        // for a contact that has no name at all, so a name already stored is not replaced by the
        // display name of a message.
        if (KeepExisting && t.FieldByName(FN::Email).AsString() == Primary.Address) {
            if (t.FieldByName(FN::FullName).AsString().isEmpty()
                && t.FieldByName(FN::FirstName).AsString().isEmpty()
                && t.FieldByName(FN::LastName).AsString().isEmpty())
                UpdateContactDetails(fullName, details, nullptr, false);
            return false;
        }
        // Oldest first, so that the slots read primary, second, third, then the older ones.
        for (const SmtpAddress *a : {&Third, &Second, &Primary})
            if (HasSmtpAddress(*a))
                ChangeCurrentContactEmail(*a, Interactive);
        if (UpdateDetails)
            UpdateContactDetails(fullName, details, CustomFields, false);
        result = true;
    } else {
        try {
            QString second, third;
            NewContactFurtherAddresses(Primary, Second, Third, second, third);
            // The new row is posted with its addresses and starting values first, because
            // UpdateContactDetails then opens its own edit on the current record.
            t.Append();
            t.FieldByName(FN::Email).SetAsString(Primary.Address);
            t.FieldByName(FN::Email2).SetAsString(second);
            t.FieldByName(FN::Email3).SetAsString(third);
            t.FieldByName(FN::Email4).SetAsString(QString());
            t.FieldByName(FN::Email5).SetAsString(QString());
            t.FieldByName(FN::RecordDate).SetAsDateTime(recordDate);
            t.FieldByName(FN::Comments).SetAsString(QString());
            // Counters start at 0 because CountMessage adds 1 to the stored value.
            t.FieldByName(FN::BounceCount).SetAsInteger(0);
            t.FieldByName(FN::LastBounce).SetAsDateTime(0);
            t.FieldByName(FN::AdminSentDate).SetAsDateTime(0);
            t.FieldByName(FN::UserSentDate).SetAsDateTime(0);
            for (const QString &f : {FN::AdminSentCount, FN::UserSentCount, FN::Status, FN::SearchHit})
                t.FieldByName(f).SetAsInteger(0);
            t.Post();
            // The contact is new, so its custom fields are written as a whole; for an existing
            // contact above they are set one by one.
            UpdateContactDetails(fullName, details, CustomFields, true);
            result = true;
        } catch (const std::exception &e) {
            CancelQuietly(&t);
            records::ReportRecordError(Routine(routine), e, Interactive,
                                       QStringLiteral("An error was encountered adding your contact:"));
            result = false;
        }
    }
    Log(Routine(routine), QStringLiteral("End: ") + BooleanToStr(result));
    return result;
}

void UpdateContactDetails(const QString &FullName, const PostalAddress &Details, const QStringList *CustomFields,
                          bool ReplaceCustomFields)
{
    Table &t = CurrentContact();
    {
        // The guard cancels the edit if a field or Post raises, so the table does not stay in edit
        // mode. The block ends before the custom fields are written, as they are a separate step
        // after this edit has been posted.
        const auto cancel = CancelPendingOnExit(t);
        t.Edit();
        if (!FullName.isEmpty())
            t.FieldByName(FN::FullName).SetAsString(FullName);
        // The entries are references to the field names and to Details and are used only within
        // this block. An empty value is skipped below, so this routine can add or replace a detail
        // but cannot blank one.
        const struct {
            const QString &field;
            const QString &value;
        } parts[] = {{FN::FirstName, Details.FirstName}, {FN::LastName, Details.LastName},
                     {FN::Company, Details.Company},     {FN::Address, Details.Address},
                     {FN::Country, Details.Country},     {FN::Phone, Details.Phone},
                     {FN::Mobile, Details.Mobile},       {FN::Fax, Details.Fax}};
        for (const auto &p : parts)
            if (!p.value.isEmpty())
                t.FieldByName(p.field).SetAsString(p.value);
        t.Post();
    }
    if (CustomFields)
        WriteCustomFields(cftContact, *CustomFields, nullptr, true, ReplaceCustomFields);
}

bool RemoveCurrentUserAndSubbedGroups(const QString &Reason, bool Interactive)
{
    const QString routine = QStringLiteral("RemoveCurrentUserAndSubbedGroups");
    try {
        Table &t = CurrentContact();
        // Read before Delete, because afterwards the table no longer stands on this contact and
        // the log line could not name it.
        const QString address = t.FieldByName(FN::Email).AsString();
        t.Delete();
        // Both texts are passed to one arg call, so a percent sign with a digit inside the address
        // is not taken for a placeholder.
        Log(Routine(routine), QStringLiteral("Deleting contact: %1 (%2)").arg(address, Reason));
        return true;
    } catch (const std::exception &e) {
        records::ReportRecordError(Routine(routine), e, Interactive,
                                   QStringLiteral("An error was encountered deleting a contact: ") + CRLF2);
        return false;
    }
}

bool ChangeEmailAddress(const SmtpAddress &Old, const SmtpAddress &New, bool Interactive, bool LocateFirst)
{
    const QString routine = QStringLiteral("ChangeEmailAddress");
    const QString oldAddress = Trim(Old.Address);
    const QString newAddress = Trim(New.Address);
    // The address check can be overruled by the user, and it is skipped when Interactive is clear,
    // since there is nobody to ask.
    if (Interactive) {
        int code = 0;
        if (!CheckEmailAddress(New, Options().GetCheckAddressesValid(), true, code)) {
            const QString error = GetEmailErrorCode(code);
            if (MessageDlg(QStringLiteral("The specified e-mail address, ") + New.Address
                               + QStringLiteral(", does not appear to be valid:") + CRLF2 + error + CRLF2
                               + QStringLiteral("Are you sure you want to use it?"),
                           MsgKind::Confirmation, mbYesNo)
                == mrNo) {
                Log(Routine(routine), QStringLiteral("Address, ") + New.Address + QStringLiteral(", does not appear to be valid: ") + error);
                return false;
            }
        }
    }
    Table *t = nullptr;
    try {
        // The new address is looked up first: if a contact already has it, that contact is changed
        // and takes the old address in as well, instead of a second contact receiving the same new
        // address. With LocateFirst clear no search runs and the table stays where it is.
        if (LocateFirst && !LocateContactByAddress(New, true) && !LocateContactByAddress(Old, true)) {
            if (Interactive)
                MessageDlg(QStringLiteral("The address, ") + Old.Address + QStringLiteral(", could not be found!"),
                           MsgKind::Information, mbOK);
            Log(Routine(routine), QStringLiteral("The address could not be found: ") + Old.Address);
            return false;
        }
        t = &CurrentContact();
        // All five slots are read before any is written, because the new list is made from the old
        // values.
        QStringList current;
        for (const QString &field : AddressFields)
            current << t->FieldByName(field).AsString();
        const QStringList addresses = ContactAddressesWithPrimary(newAddress, current, oldAddress);
        t->Edit();
        // Writes empty entries too; otherwise an address that moved up would remain in its former
        // slot and be stored twice.
        for (int i = 0; i < 5; ++i)
            t->FieldByName(AddressFields[i]).SetAsString(addresses.at(i));
        t->Post();
        Log(Routine(routine), QStringLiteral("Changed ") + Old.Address + QStringLiteral(" to ") + New.Address);
        return true;
    } catch (const std::exception &e) {
        CancelQuietly(t);
        const QString text = ErrorText(e);
        if (Interactive)
            MessageDlg(QStringLiteral("An error was encountered:") + CRLF2 + text, MsgKind::Information, mbOK);
        Log(Routine(routine), QStringLiteral("Error: ") + text);
        return false;
    }
}

bool ChangeContactEmailAddress(const SmtpAddress &Old, const SmtpAddress &New, bool Interactive)
{
    return ChangeEmailAddress(Old, New, Interactive, true);
}

bool ChangeCurrentContactEmail(const SmtpAddress &Address, bool Interactive)
{
    try {
        // A difference in case alone counts as equal, so the stored spelling stays. CurrentContact
        // raises when there is no contact, which ends in false below.
        if (UpperCase(CurrentContact().FieldByName(FN::Email).AsString())
            == UpperCase(Trim(Address.Address)))
            return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("ChangeCurrentContactEmail")), QStringLiteral("Error: ") + ErrorText(e));
        return false;
    }
    // Old can be empty because the present primary address is among the slots ChangeEmailAddress
    // reads, and so moves to second place by itself.
    return ChangeEmailAddress(SmtpAddress(), Address, Interactive, false);
}

// ---------------------------------------------------------------------------
// Counting

void RecordMessageSentToContacts(const QStringList *To, const QStringList *Cc, const QStringList *Bcc,
                                 bool AddMissing)
{
    Hourglass hourglass = ShowHourglass();
    for (const QStringList *list : {To, Cc, Bcc}) {
        if (!list)
            continue;
        for (const QString &line : *list) {
            if (Trim(line).isEmpty())
                continue;
            // Set again for each line and filled only once a contact is found, so the handler
            // below deals with the table only where a count was started.
            Table *t = nullptr;
            try {
                SmtpAddress address;
                SetSmtpAddressFromText(address, line);
                // The result is not needed: false also comes back for a contact that was there
                // before. The look-up below decides, and a contact just added is counted at once,
                // from 0 to 1.
                if (AddMissing)
                    AddContact(address, DateTimeToStr(Now()), false);
                if (HasSmtpAddress(address) && LocateContactByAddress(address, true)) {
                    t = &Contacts();
                    CountMessage(*t, FN::AdminSentDate, FN::AdminSentCount, Now());
                }
            } catch (const std::exception &e) {
                CancelQuietly(t);
                Log(Routine(QStringLiteral("RecordMessageSentToContacts")), QStringLiteral("Error: ") + ErrorText(e));
            }
        }
    }
}

void RecordMessageFromContact(const SmtpAddress &Sender, bool AddMissing, SerialDateTime MessageDate)
{
    Table *t = nullptr;
    try {
        // The message date travels as text and becomes the RecordDate of a contact added here.
        if (AddMissing)
            AddContact(Sender, DateTimeToStr(MessageDate), false);
        if (LocateContactByAddress(Sender, true)) {
            t = &Contacts();
            CountMessage(*t, FN::UserSentDate, FN::UserSentCount, MessageDate);
        }
    } catch (const std::exception &e) {
        CancelQuietly(t);
        Log(Routine(QStringLiteral("RecordMessageFromContact")), QStringLiteral("Error: ") + ErrorText(e));
    }
}

void RecordCurrentMessageFromContact(bool AddMissing)
{
    SmtpAddress sender;
    SerialDateTime date = 0;
    try {
        DataModule &dm = DM();
        dm.GetInboxSender(sender);
        date = dm.tblInbox->FieldByName(FieldNames::Inbox::Date).AsDateTime();
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("RecordCurrentMessageFromContact")), QStringLiteral("Error: ") + ErrorText(e));
        // Without a sender and a date there is nothing to count; going on would store the starting
        // value 0 as the message date.
        return;
    }
    RecordMessageFromContact(sender, AddMissing, date);
}

// ---------------------------------------------------------------------------
// Filter and recent searches

QString ContactPeriodFilterText(int Kind, const QString &SearchText, int Count, int PeriodUnit)
{
    switch (Kind) {
    case cfkRecent: {
        // Indexed by PeriodUnit, so the entries must stay in the order of RecentContactsPeriod,
        // and the range test has to come before the access.
        static const int days[] = {1, 7, 30, 365};
        if (PeriodUnit < crpDays || PeriodUnit > crpYears)
            throw EError(QStringLiteral("Unknown Period"));
        // Serial dates count in days: a Count of 2 with crpWeeks gives a cutoff 2 * 7 = 14 days
        // before now. Count is widened to double first, so a large number of years does not
        // overflow an int.
        const QString cutoff = FilterDateTimeText(Now() - double(Count) * days[PeriodUnit]);
        return QStringLiteral("(%1 >= '%4') OR (%2 >= '%4')  OR (%3 >= '%4')")
            .arg(FN::AdminSentDate, FN::UserSentDate, FN::RecordDate, cutoff);
    }
    case cfkEmail:
        return BuildTextSearchFilter({FN::Email, FN::Email2, FN::Email3, FN::Email4, FN::Email5}, SearchText);
    case cfkName:
        return BuildTextSearchFilter({FN::FullName, FN::FirstName, FN::LastName}, SearchText);
    case cfkCompany:
        return BuildTextSearchFilter({FN::Company}, SearchText);
    case cfkAllFields:
        return BuildTextSearchFilter(
            {FN::Email, FN::Email2, FN::Email3, FN::Email4, FN::Email5, FN::FullName, FN::FirstName, FN::LastName,
             FN::Company, FN::Address, FN::Country, FN::CustomFields},
            SearchText);
    // cfkAll ends here; its empty text is what switches filtering off in BuildContactPeriodFilter.
    default:
        return QString();
    }
}

void BuildContactPeriodFilter(int Kind, const QString &SearchText, int Count, int PeriodUnit)
{
    if (Kind < cfkRecent || Kind > cfkAll)
        return;
    // Made before the table is touched, so an unknown period raises while the present filter is
    // still in place.
    const QString filter = ContactPeriodFilterText(Kind, SearchText, Count, PeriodUnit);
    Table &t = Contacts();
    t.SetFilter(filter);
    t.SetFiltered(!filter.isEmpty());
}

QStringList &ContactSearchHistory(int Kind)
{
    // Returns the settings list itself, not a copy, so what AddToSearchHistory puts in changes the
    // options directly.
    return Kind == cfkEmail ? Options().HistoryEmails : Options().ContactSearches;
}

void AddToSearchHistory(int Kind, const QString &SearchText)
{
    if (SearchText.isEmpty())
        return;
    AddToRecentList(ContactSearchHistory(Kind), SearchText, MaxRecentContactSearches, true);
}

// ---------------------------------------------------------------------------
// The record dialog

void ShowContactRecord(bool New, int Index, const SmtpAddress &Address)
{
    if (!New) {
        // The dialog is given no Index, so the wanted record has to be current before it opens.
        // Index -1 takes the record the table stands on, and any other value is searched with the
        // filter switched off if needed.
        const bool located = Index == -1 ? (Contacts().Active() && !Contacts().IsEmpty())
                                         : LocateContactByIndex(Index, true);
        if (!located) {
            MessageDlg(QStringLiteral("Unable to locate the record for the current contact"), MsgKind::Error, mbOK);
            return;
        }
    }
    Services().recordDialogs->RunContactRecordDialog(New, Address);
}

void CreateContactRecord(const SmtpAddress &Address) { ShowContactRecord(true, -1, Address); }

void EditContactRecord(int Index) { ShowContactRecord(false, Index, SmtpAddress()); }

void OpenContactRecord(const SmtpAddress &Address, int Index)
{
    // The name is tried as a second step, only when no contact has the address. An Index passed by
    // the caller skips both searches.
    if (Index == -1) {
        Index = GetContactIndexForAddress(Address, true, false);
        if (Index < 0)
            Index = GetContactIndexByName(Address.Name, true);
    }
    if (Index >= 0) {
        EditContactRecord(Index);
        return;
    }
    // Offered only for an address with "@"; otherwise the routine ends without a message.
    if (HasSmtpAddress(Address)
        && MessageDlg(QStringLiteral("No record could be found for this name or email address.  Would you like to "
                                     "create a new contact record?"),
                      MsgKind::Confirmation, mbYesNo)
               == mrYes)
        CreateContactRecord(Address);
}
