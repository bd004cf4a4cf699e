/*
 * Checks how contacts are found, added, counted, readdressed, deleted, filtered and opened, on
 * rows the tests add themselves. A typical test adds rows with AddContactRow, keeps the returned
 * keys, calls a contact function and reads the row back by its key. The table dm->tblContacts is
 * shared by the tests and the functions they call: a lookup moves its cursor and may switch off
 * its filter, so the order of calls within a test matters. Questions and error texts are collected
 * by prompter, where a test sets the answer beforehand; log lines are collected by services, and
 * the current time is set through clock.
 */
#include "RecordsFixture.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "records/ui/ContactCombos.h"
#include "records/Contacts.h"

#include <QComboBox>

namespace {

// The blank line between two paragraphs of a message. Expected texts are compared character by
// character, so both line breaks must be CR LF.
const QString CRLF2 = QStringLiteral("\r\n\r\n");

// Takes the address exactly as given, without trimming or checking, so that blanks, empty texts
// and texts without "@" reach the function under test unchanged.
SmtpAddress Addr(const QString &address, const QString &name = QString())
{
    SmtpAddress a;
    a.Address = address;
    a.Name = name;
    return a;
}

// Adds nothing to RecordsTest but the name under which the tests are grouped. The tests count on
// an empty Contacts table at their start: several expect exactly one row after adding one.
class ContactsTest : public RecordsTest {};

// ---- Finding ----------------------------------------------------------------------

TEST_F(ContactsTest, FoundByEachOfItsFiveAddressesInAnyCase)
{
    // A second contact that must not be returned: a lookup that simply answered with whatever row
    // is current could otherwise pass.
    AddContactRow({QStringLiteral("zed@example.com"), {}, {}, {}, {}, QStringLiteral("Zed Other")});
    const int ann = AddContactRow({QStringLiteral("ann@example.com"), QStringLiteral("ann2@example.com"),
                                   QStringLiteral("ann3@example.com"), QStringLiteral("ann4@example.com"),
                                   QStringLiteral("ann5@example.com"), QStringLiteral("Ann Lee")});
    // One spelling for each of the five slots, with the case changed in four of them, and a last
    // one with blanks around it, which must be trimmed before comparing.
    for (const char *address : {"ANN@example.com", "ann2@EXAMPLE.com", "Ann3@example.com", "ann4@example.COM",
                                "ann5@example.com", "  ann3@example.com "}) {
        // Moves the cursor off the row found in the previous round, so that each hit has to come
        // from a new search.
        dm->tblContacts->First();
        EXPECT_EQ(GetContactIndexForAddress(Addr(QLatin1String(address)), false, false), ann) << address;
    }
    // Only whole addresses match, and a text without "@" is never searched.
    EXPECT_EQ(GetContactIndexForAddress(Addr(QStringLiteral("ann@example")), false, false), -1);
    EXPECT_EQ(GetContactIndexForAddress(Addr(QStringLiteral("")), false, false), -1);
    // Here the name stands in the address field. It equals Ann's full name, yet it must not be
    // found, not even with the retry allowed.
    EXPECT_FALSE(LocateContactByAddress(Addr(QStringLiteral("Ann Lee")), true));
    // By name only when asked, and only for a name that looks like a person's.
    EXPECT_EQ(GetContactIndexForAddress(Addr(QStringLiteral("nobody@example.com"), QStringLiteral("ann lee")), false,
                                        true),
              ann);
    // The same call with the last flag off: the name is known, but it must not be used, so the
    // unknown address alone decides and gives -1.
    EXPECT_EQ(GetContactIndexForAddress(Addr(QStringLiteral("nobody@example.com"), QStringLiteral("ann lee")), false,
                                        false),
              -1);
}

TEST_F(ContactsTest, NameLookUpNeedsAPersonsNameAndBindsTheText)
{
    // A stored name with both kinds of quotes, which would break a query text put together by
    // hand.
    const int pat = AddContactRow({QStringLiteral("pat@example.com"), {}, {}, {}, {},
                                   QStringLiteral("Pat O'Brien \"PJ\"")});
    // This contact does exist under the very name looked up below. The -1 expected for "Al Lee"
    // therefore comes from the length rule, as its six characters are one short of the seven of
    // "Ann Lee", and not from a missing row.
    const int al = AddContactRow({QStringLiteral("al@example.com"), {}, {}, {}, {}, QStringLiteral("Al Lee")});
    const int ann = AddContactRow({QStringLiteral("ann@example.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});
    Q_UNUSED(al)
    const struct {
        const char *name;
        int expected;
    } cases[] = {
        {"Ann Lee", ann},                  // seven characters with a blank
        {"  ANN LEE  ", ann},              // trimmed, any case
        {"Al Lee", -1},                    // too short to be taken for a name
        {"AnnLeeWithoutBlank", -1},
        {"ann@example.com Lee", -1},       // an address is no name
        {"Pat O'Brien \"PJ\"", pat},       // quotes are part of the value, not of a query
        {"Pat O'Brien", -1},
        {"x' OR '1'='1", -1},
    };
    // "Pat O'Brien" is long enough and has a blank, but the stored name goes on with "PJ", so a
    // part of a name gives -1. The text with OR would match every row if it were pasted into a
    // condition; bound as a value, it matches none.
    for (const auto &c : cases)
        EXPECT_EQ(GetContactIndexByName(QString::fromUtf8(c.name), false), c.expected) << c.name;
}

// The flag passed last to the lookups allows a second search without the table's filter. The
// filter is given up only if the first search, inside the filter, finds nothing, because dropping
// it changes what the user sees in the list.
TEST_F(ContactsTest, RetryDropsTheFilterForGoodOnlyWhenNeeded)
{
    const int ann = AddContactRow({QStringLiteral("ann@example.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});
    const int bob = AddContactRow({QStringLiteral("bob@example.com"), {}, {}, {}, {}, QStringLiteral("Bob Brown")});
    Table &t = *dm->tblContacts;
    // Hides Ann and leaves Bob visible, which gives one contact inside the filter and one outside
    // it.
    t.SetFilter(QStringLiteral("Email = 'bob@example.com'"));
    t.SetFiltered(true);

    // Without the retry a hidden contact counts as not found, both by address and by key, and the
    // filter stays on.
    EXPECT_FALSE(LocateContactByAddress(Addr(QStringLiteral("ann@example.com")), false));
    EXPECT_FALSE(LocateContactByIndex(ann, false));
    EXPECT_TRUE(t.Filtered());

    // Found inside the filter: the filter stays.
    EXPECT_TRUE(LocateContactByIndex(bob, true));
    EXPECT_TRUE(t.Filtered());

    EXPECT_TRUE(LocateContactByIndex(ann, true));
    EXPECT_FALSE(t.Filtered());
    // The cursor has to stand on the contact found, since callers go on to read the current row.
    EXPECT_EQ(t.CurrentKey(), ann);

    // The lookup before switched the filter off but left its text, so switching it on again hides
    // Ann once more and the lookup by name must drop it a second time.
    t.SetFiltered(true);
    EXPECT_EQ(GetContactIndexByName(QStringLiteral("Ann Lee"), true), ann);
    EXPECT_FALSE(t.Filtered());
}

TEST_F(ContactsTest, AlternateAddressesAreTheFilledSlotsAfterTheFirst)
{
    const int c = AddContactRow({QStringLiteral("a@x.com"), QStringLiteral("b@x.com"), QString(),
                                 QStringLiteral("d@x.com"), QString(), QStringLiteral("Ann Lee")});
    // The function takes no contact but reads the current row, so the table has to be placed on it
    // first.
    ContactAt(c);
    // Email3 and Email5 are empty and leave no trace: there is one separator between the two
    // filled slots and none at the end.
    EXPECT_EQ(GetContactAlternateEmailText(QStringLiteral("\r\n")), QStringLiteral("b@x.com\r\nd@x.com"));
}

// ---- Adding ------------------------------------------------------------------------

TEST_F(ContactsTest, NewContactGetsItsDetailsCountersAndGuessedNames)
{
    // Allows first and last name to be derived from the full name. "Lee, Ann" has a comma, so the
    // part before it is the last name, while FullName keeps the text as it was given.
    Options().GuessFirstLastName = true;
    ASSERT_TRUE(ProcessSubscribe(Addr(QStringLiteral("ann@example.com"), QStringLiteral("Lee, Ann")),
                                 Addr(QStringLiteral("ann.old@example.com")), SmtpAddress(), PostalAddress(),
                                 QStringLiteral("3/1/2024 9:30:00 AM"), nullptr, true, false, true));
    // Stops the test here if no row was added, as the lines below read the first row of the table.
    ASSERT_EQ(Count(QStringLiteral("Contacts")), 1);
    Table &t = *dm->tblContacts;
    t.First();
    const int c = int(t.CurrentKey());
    EXPECT_EQ(ContactText(c, "FirstName"), QStringLiteral("Ann"));
    EXPECT_EQ(ContactText(c, "LastName"), QStringLiteral("Lee"));
    EXPECT_EQ(ContactText(c, "FullName"), QStringLiteral("Lee, Ann"));
    // The second argument goes into Email2. The third one is empty and leaves its slot empty.
    EXPECT_EQ(ContactAddresses(c),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("ann.old@example.com"), {}, {}, {}}));
    // The date text is read with the month first: "3/1/2024" is 1 March, not 3 January.
    EXPECT_DOUBLE_EQ(ContactDate(c, "RecordDate"), EncodeDateTime(2024, 3, 1, 9, 30, 0));
    // Adding a contact is not a message, so the counters start at zero rather than at one, and
    // they must be set rather than left null.
    for (const char *f : {"AdminSentCount", "UserSentCount", "BounceCount", "Status", "SearchHit"})
        EXPECT_EQ(ContactInt(c, f), 0) << f;
    EXPECT_EQ(ContactDate(c, "UserSentDate"), 0);
    EXPECT_TRUE(services.logContains(QStringLiteral("[ProcessSubscribe] Begin: Add ann@example.com")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[ProcessSubscribe] End: True")));

    // The same address twice fills one slot only.
    ASSERT_TRUE(ProcessSubscribe(Addr(QStringLiteral("cy@example.com")), Addr(QStringLiteral("CY@example.com")),
                                 Addr(QStringLiteral("cy2@example.com")), PostalAddress(), QString(), nullptr, true, false,
                                 true));
    EXPECT_EQ(ContactAddresses(GetContactIndexForAddress(Addr(QStringLiteral("cy2@example.com")), true, false)),
              (QStringList{QStringLiteral("cy@example.com"), {}, QStringLiteral("cy2@example.com"), {}, {}}));

    // An unreadable date stands for now; a name is joined from its parts.
    PostalAddress details;
    details.FirstName = QStringLiteral("bob");
    details.LastName = QStringLiteral("brown");
    details.Company = QStringLiteral("Brown & Co");
    ASSERT_TRUE(ProcessSubscribe(Addr(QStringLiteral("bob@example.com")), {}, {}, details,
                                 QStringLiteral("not a date"), nullptr, true, false, false));
    const int bob = GetContactIndexForAddress(Addr(QStringLiteral("bob@example.com")), true, false);
    // No full name was passed. It is made from "bob" and "brown", each with its first letter
    // raised, although GuessFirstLastName works in the other direction.
    EXPECT_EQ(ContactText(bob, "FullName"), QStringLiteral("Bob Brown"));
    EXPECT_EQ(ContactText(bob, "Company"), QStringLiteral("Brown & Co"));
    // An exact comparison with Now() holds only because the time stands still between the call and
    // this line.
    EXPECT_DOUBLE_EQ(ContactDate(bob, "RecordDate"), Now());
}

// Custom fields come in as "name=value" lines. One without a value, such as "Shoe=", is not
// written to the contact, and the name of a written one joins the list of known field names.
TEST_F(ContactsTest, CustomFieldsOfANewContactAreWrittenAndTheirNamesKept)
{
    const QStringList fields{QStringLiteral("Gender=Female"), QStringLiteral("Shoe=")};
    ASSERT_TRUE(ProcessSubscribe(Addr(QStringLiteral("ann@example.com")), {}, {}, PostalAddress(), QString(), &fields,
                                 true, false, false));
    const int c = GetContactIndexForAddress(Addr(QStringLiteral("ann@example.com")), true, false);
    EXPECT_EQ(SplitLines(ContactText(c, "CustomFields")), QStringList{QStringLiteral("Gender=Female")});
    EXPECT_TRUE(ContactCustomFieldNames.contains(QStringLiteral("Gender")));
}

// AddContact returns false for a known primary address, which means that no contact was added and
// not that something failed. The call may still write to the row, as it fills in a missing name.
TEST_F(ContactsTest, KnownPrimaryAddressIsKeptAndOnlyEmptyNamesAreFilled)
{
    const int c = AddContactRow({QStringLiteral("ann@example.com"), {}, {}, {}, {}, QString()});
    EXPECT_FALSE(AddContact(Addr(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee")), QString(), true));
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    EXPECT_EQ(ContactText(c, "FullName"), QStringLiteral("Ann Lee"));
    // The missing End line shows that a known primary address does not go through ProcessSubscribe
    // to its end.
    EXPECT_FALSE(services.logContains(QStringLiteral("[ProcessSubscribe] End:")));

    // A name once set is left alone.
    EXPECT_FALSE(AddContact(Addr(QStringLiteral("ann@example.com"), QStringLiteral("Someone Else")), QString(), true));
    EXPECT_EQ(ContactText(c, "FullName"), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// An address needs some text before the "@", so "@example.com" is turned down just like
// "postmaster". AddContact and the two recording functions pass over such addresses silently,
// while ProcessSubscribe raises an error.
TEST_F(ContactsTest, AddressesWithoutAtSignNeverBecomeContacts)
{
    // Such a contact could never be found again, so every message would add another.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(AddContact(Addr(QStringLiteral("postmaster")), QString(), true));
        RecordMessageFromContact(Addr(QStringLiteral("postmaster")), true, Now());
        const QStringList to{QStringLiteral("Undisclosed recipients"), QStringLiteral("@example.com")};
        // The flag at the end asks for unknown recipients to be added, so the empty table shows
        // that the address check comes before it.
        RecordMessageSentToContacts(&to, nullptr, nullptr, true);
    }
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 0);
    EXPECT_TRUE(prompter.calls().isEmpty());

    // The error must reach the caller even though the call is interactive. It is neither shown nor
    // turned into a false result, in contrast to a failure while the row is being written.
    for (const char *address : {"", "   ", "postmaster", "@example.com"}) {
        try {
            ProcessSubscribe(Addr(QLatin1String(address)), {}, {}, PostalAddress(), QString(), nullptr, true, true, false);
            // Reached only if nothing was thrown. Without it a call that quietly accepted the
            // address would pass.
            ADD_FAILURE() << "no error for '" << address << "'";
        } catch (const EVandorError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("No Email specified"));
        }
    }
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 0);
}

TEST_F(ContactsTest, FurtherAddressesOfAKnownContactMoveToTheFront)
{
    const int c = AddContactRow({QStringLiteral("ann@example.com"), QStringLiteral("old@example.com"), {}, {}, {},
                                 QStringLiteral("Ann Lee")});
    EXPECT_TRUE(ProcessSubscribe(Addr(QStringLiteral("old@example.com")), Addr(QStringLiteral("two@example.com")),
                                 Addr(QStringLiteral("three@example.com")), PostalAddress(), QString(), nullptr, true,
                                 true, false));
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    EXPECT_EQ(ContactAddresses(c),
              (QStringList{QStringLiteral("old@example.com"), QStringLiteral("two@example.com"),
                           QStringLiteral("three@example.com"), QStringLiteral("ann@example.com"), QString()}));
    // An empty further address asks nothing and changes nothing.
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// ---- Counting --------------------------------------------------------------------------

TEST_F(ContactsTest, ReceivedMessageFromAFurtherAddressMakesItThePrimaryOne)
{
    const int c = AddContactRow({QStringLiteral("a@x.com"), QStringLiteral("b@x.com"), QStringLiteral("c@x.com"),
                                 QStringLiteral("d@x.com"), {}, QStringLiteral("Ann Lee")});
    const SerialDateTime date = EncodeDateTime(2024, 3, 10, 8, 15, 0);
    // The sender matches Email3 without regard to case. That slot is emptied, a, b and d move back
    // behind the sender in their old order, and the new primary address takes the spelling of the
    // message.
    RecordMessageFromContact(Addr(QStringLiteral("C@X.COM"), QStringLiteral("Ann Lee")), true, date);
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    EXPECT_EQ(ContactAddresses(c), (QStringList{QStringLiteral("C@X.COM"), QStringLiteral("a@x.com"),
                                                QStringLiteral("b@x.com"), QStringLiteral("d@x.com"), QString()}));
    EXPECT_EQ(ContactInt(c, "UserSentCount"), 1);
    EXPECT_DOUBLE_EQ(ContactDate(c, "UserSentDate"), date);

    // From the primary address: the same contact, counted again.
    RecordMessageFromContact(Addr(QStringLiteral("C@X.COM")), true, date + 1);
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    EXPECT_EQ(ContactInt(c, "UserSentCount"), 2);
    EXPECT_DOUBLE_EQ(ContactDate(c, "UserSentDate"), date + 1);

    // Unknown sender without adding: nothing.
    RecordMessageFromContact(Addr(QStringLiteral("new@x.com")), false, date);
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    // With adding: a new contact created on the message's date, counted once.
    RecordMessageFromContact(Addr(QStringLiteral("new@x.com"), QStringLiteral("New Person")), true, date);
    const int n = GetContactIndexForAddress(Addr(QStringLiteral("new@x.com")), true, false);
    // An index of -1 would mean that the sender was not added, and the lines below would then read
    // a row that does not exist.
    ASSERT_GE(n, 0);
    EXPECT_EQ(ContactInt(n, "UserSentCount"), 1);
    // RecordDate comes from the message and not from the clock, so that importing an old message
    // does not make the contact look new.
    EXPECT_DOUBLE_EQ(ContactDate(n, "RecordDate"), date);
}

// The flag at the end decides whether unknown recipients become contacts. Known ones are counted
// either way, and a list may be null.
TEST_F(ContactsTest, SentMessageCountsEveryRecipientOfTheThreeLists)
{
    const int ann = AddContactRow({QStringLiteral("ann@example.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});
    // The address has to be taken out of the entry with its name, and the empty entry must be
    // skipped.
    const QStringList to{QStringLiteral("Ann Lee <ANN@example.com>"), QString()};
    const QStringList cc{QStringLiteral("bob@example.com")};
    // The comma is part of a quoted name. Each list entry is one recipient, so the text must not
    // be split there into two.
    const QStringList bcc{QStringLiteral("\"Carl, King\" <carl@example.com>")};

    // Bob is unknown and adding is off, so the table keeps its one row and only Ann is counted.
    // The second call adds Bob and Carl, which makes three rows, and raises Ann's counter to 2.
    RecordMessageSentToContacts(&to, &cc, nullptr, false);
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    EXPECT_EQ(ContactInt(ann, "AdminSentCount"), 1);
    EXPECT_DOUBLE_EQ(ContactDate(ann, "AdminSentDate"), Now());

    RecordMessageSentToContacts(&to, &cc, &bcc, true);
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 3);
    EXPECT_EQ(ContactInt(ann, "AdminSentCount"), 2);
    const int carl = GetContactIndexForAddress(Addr(QStringLiteral("carl@example.com")), true, false);
    ASSERT_GE(carl, 0);
    EXPECT_EQ(ContactInt(carl, "AdminSentCount"), 1);
    EXPECT_EQ(ContactText(carl, "Email"), QStringLiteral("carl@example.com"));
}

TEST_F(ContactsTest, CurrentInboxMessageCountsForItsSender)
{
    Table &inbox = *dm->tblInbox;
    inbox.Append();
    inbox.FieldByName(QStringLiteral("SenderEmail")).SetAsString(QStringLiteral("ann@example.com"));
    inbox.FieldByName(QStringLiteral("SenderFullName")).SetAsString(QStringLiteral("Ann Lee"));
    inbox.FieldByName(QStringLiteral("Date")).SetAsDateTime(EncodeDateTime(2024, 3, 11, 7, 0, 0));
    // After posting, the new row is still the current one, and that is where
    // RecordCurrentMessageFromContact reads the sender's address, name and date.
    inbox.Post();
    RecordCurrentMessageFromContact(true);
    const int c = GetContactIndexForAddress(Addr(QStringLiteral("ann@example.com")), true, false);
    ASSERT_GE(c, 0);
    EXPECT_EQ(ContactText(c, "FullName"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(ContactInt(c, "UserSentCount"), 1);
    EXPECT_DOUBLE_EQ(ContactDate(c, "UserSentDate"), EncodeDateTime(2024, 3, 11, 7, 0, 0));
}

// ---- Changing addresses and deleting ------------------------------------------------------

TEST_F(ContactsTest, ChangingTheAddressKeepsTheOldOneAndFiveDistinctSlots)
{
    // Both lists hold the slots from Email to Email5 in order. The new address goes first, the old
    // one second, and the remaining ones follow as far as there is room.
    const struct {
        QStringList before;
        const char *oldAddress, *newAddress;
        QStringList after;
    } cases[] = {
        // Full slots: the former Email5 is dropped.
        {{"a@x.com", "b@x.com", "c@x.com", "d@x.com", "e@x.com"}, "a@x.com", "new@x.com",
         {"new@x.com", "a@x.com", "b@x.com", "c@x.com", "d@x.com"}},
        // The new address already in a slot moves to the front, no duplicate.
        {{"a@x.com", "b@x.com", "c@x.com", "", ""}, "a@x.com", "C@x.com",
         {"C@x.com", "a@x.com", "b@x.com", "", ""}},
        // Empty slots close up.
        {{"a@x.com", "", "c@x.com", "", ""}, "a@x.com", "z@x.com", {"z@x.com", "a@x.com", "c@x.com", "", ""}},
    };
    for (const auto &c : cases) {
        const int index = AddContactRow({c.before.at(0), c.before.at(1), c.before.at(2), c.before.at(3),
                                         c.before.at(4), QStringLiteral("Ann Lee")});
        EXPECT_TRUE(ChangeContactEmailAddress(Addr(QLatin1String(c.oldAddress)), Addr(QLatin1String(c.newAddress)),
                                              false));
        EXPECT_EQ(ContactAddresses(index), c.after) << c.newAddress;
        ContactAt(index).Delete();
    }
    EXPECT_TRUE(services.logContains(QStringLiteral("[ChangeEmailAddress] Changed a@x.com to new@x.com")));
}

TEST_F(ContactsTest, ChangingTheAddressOfAnUnknownContactTellsAndChangesNothing)
{
    const int c = AddContactRow({QStringLiteral("a@x.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});
    // The last argument makes the call interactive, so the failure is shown as well as logged. The
    // contact that does exist must not be touched.
    EXPECT_FALSE(ChangeContactEmailAddress(Addr(QStringLiteral("gone@x.com")), Addr(QStringLiteral("new@x.com")), true));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The address, gone@x.com, could not be found!")});
    EXPECT_TRUE(services.logContains(QStringLiteral("[ChangeEmailAddress] The address could not be found: gone@x.com")));
    EXPECT_EQ(ContactText(c, "Email"), QStringLiteral("a@x.com"));
}

TEST_F(ContactsTest, DoubtfulNewAddressIsUsedOnlyWhenTheUserAgrees)
{
    Options().lbxExceptions = QStringList{QStringLiteral("hotmial")};
    const int c = AddContactRow({QStringLiteral("a@hotmail.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});
    // The answer must be set before the call, because the question is asked and answered within
    // it.
    prompter.answer(mrNo);
    EXPECT_FALSE(ChangeContactEmailAddress(Addr(QStringLiteral("a@hotmail.com")), Addr(QStringLiteral("a@hotmial.com")),
                                           true));
    // The reason is named without any window open.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The specified e-mail address, a@hotmial.com, does not appear to be valid:") +
                          CRLF2 + QStringLiteral("E-mail address contains Exception text as specified in Options") +
                          CRLF2 + QStringLiteral("Are you sure you want to use it?")});
    EXPECT_EQ(ContactText(c, "Email"), QStringLiteral("a@hotmail.com"));

    // The refusal left no trace, so the same call can be repeated. With consent the address is
    // stored as typed, and the former one moves to Email2.
    prompter.answer(mrYes);
    EXPECT_TRUE(ChangeContactEmailAddress(Addr(QStringLiteral("a@hotmail.com")), Addr(QStringLiteral("a@hotmial.com")),
                                          true));
    EXPECT_EQ(ContactText(c, "Email"), QStringLiteral("a@hotmial.com"));
    EXPECT_EQ(ContactText(c, "Email2"), QStringLiteral("a@hotmail.com"));
}

TEST_F(ContactsTest, DeletingTheCurrentContactIsLoggedWithTheReason)
{
    const int c = AddContactRow({QStringLiteral("a@x.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});
    ContactAt(c);
    // The function deletes whatever contact is current, hence the positioning above. The address
    // has to be read for the log before the row is gone.
    EXPECT_TRUE(RemoveCurrentUserAndSubbedGroups(QStringLiteral("Admin Delete"), true));
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 0);
    EXPECT_TRUE(services.logContains(
        QStringLiteral("[RemoveCurrentUserAndSubbedGroups] Deleting contact: a@x.com (Admin Delete)")));

    // Nothing left to delete: an error, shown when interactive.
    EXPECT_FALSE(RemoveCurrentUserAndSubbedGroups(QStringLiteral("Admin Delete"), true));
    ASSERT_EQ(prompter.messages().size(), 1);
    // Only the opening words are compared, as the rest is the text of the error itself.
    EXPECT_TRUE(prompter.messages().at(0).startsWith(
        QStringLiteral("An error was encountered deleting a contact: ") + CRLF2));
}

// ---- The display filter ---------------------------------------------------------------

TEST_F(ContactsTest, RecentFilterWritesTheCutOffWithTheTwelveHourClock)
{
    // The same cut-off is written into all three conditions, since arg() replaces every "%1". One
    // recent date of the three is enough for a contact to be shown.
    const QString format = QStringLiteral("(AdminSentDate >= '%1') OR (UserSentDate >= '%1')  OR (RecordDate >= '%1')");
    // The cut-offs are counted back from 12 March 2024, 14:07:09. A month is always 30 days and a
    // year 365, whatever the calendar says: as 29 February 2024 lies in between, one year back is
    // 13 March 2023 and not the 12th.
    const struct {
        int count, unit;
        const char *cutoff;
    } cases[] = {
        {7, crpDays, "2024-03-05 02:07:09 pm"},
        {1, crpWeeks, "2024-03-05 02:07:09 pm"},
        {3, crpMonths, "2023-12-13 02:07:09 pm"},   // 90 days
        {1, crpYears, "2023-03-13 02:07:09 pm"},    // 365 days
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContactPeriodFilterText(cfkRecent, QString(), c.count, c.unit), format.arg(QLatin1String(c.cutoff)))
            << c.count << " " << c.unit;

    // Half past midnight is hour 0, which a twelve-hour clock writes as 12 am. One day back from
    // it gives "12:30:05 am" and not "00:30:05 am".
    clock.set(EncodeDateTime(2024, 3, 12, 0, 30, 5));
    EXPECT_EQ(ContactPeriodFilterText(cfkRecent, QString(), 1, crpDays),
              format.arg(QStringLiteral("2024-03-11 12:30:05 am")));

    try {
        // The number 4 is no known unit. It raises an error instead of quietly giving a filter
        // with some default period.
        ContactPeriodFilterText(cfkRecent, QString(), 1, 4);
        ADD_FAILURE() << "no error for an unknown period";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown Period"));
    }
}

TEST_F(ContactsTest, RecentFilterComparesDatesAsDates)
{
    // Cut-off 2024-03-05 02:07:09 pm. As texts "10:00:00 am" would sort after
    // "02:07:09 pm" and "2024-03-05 03:00:00 pm" before "2024-03-05 12:...".
    const SerialDateTime day = EncodeDate(2024, 3, 5);
    // Three contacts lie around the cut-off on its own day: 10:00 and 13:00 come before 14:07:09
    // and must be hidden, 15:00 comes after it and must be shown. The next one, at 1:00 a day
    // later, has an earlier time of day but a later date, so it is shown too. The dates stand in
    // different fields of the row.
    const int morning = AddContactRow({QStringLiteral("morning@x.com"), {}, {}, {}, {}, {}, day + 10.0 / 24});
    const int early = AddContactRow({QStringLiteral("early@x.com"), {}, {}, {}, {}, {}, 0, day + 13.0 / 24});
    const int late = AddContactRow({QStringLiteral("late@x.com"), {}, {}, {}, {}, {}, 0, 0, day + 15.0 / 24});
    const int next = AddContactRow({QStringLiteral("next@x.com"), {}, {}, {}, {}, {}, day + 1 + 1.0 / 24});
    const int old = AddContactRow({QStringLiteral("old@x.com"), {}, {}, {}, {}, {}, EncodeDate(2023, 1, 1)});
    Q_UNUSED(morning) Q_UNUSED(early) Q_UNUSED(old)

    BuildContactPeriodFilter(cfkRecent, QString(), 7, crpDays);
    Table &t = *dm->tblContacts;
    EXPECT_TRUE(t.Filtered());
    QList<qint64> shown;
    for (t.First(); !t.Eof(); t.Next())
        shown << t.CurrentKey();
    // The order in which the table returns its rows is not part of this test, so the keys are
    // sorted before comparing.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<qint64>{late, next}));
}

TEST_F(ContactsTest, SearchFiltersCoverTheirFieldsAndAllContactsClearsThem)
{
    // The word "annie" occurs only in the third address, so finding it shows that the e-mail
    // search covers more than the primary one.
    const int ann = AddContactRow({QStringLiteral("ann@example.com"), {}, QStringLiteral("annie@oldmail.net"), {}, {},
                                   QStringLiteral("Ann Lee")});
    const int bob = AddContactRow({QStringLiteral("bob@example.com"), {}, {}, {}, {}, QStringLiteral("Bob Brown")});
    Table &t = *dm->tblContacts;
    // Walks through the table as the filter leaves it, so hidden rows do not appear. This moves
    // the cursor to the end.
    auto shown = [&t] {
        QList<qint64> keys;
        for (t.First(); !t.Eof(); t.Next())
            keys << t.CurrentKey();
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    BuildContactPeriodFilter(cfkEmail, QStringLiteral("annie"), 7, crpDays);
    EXPECT_EQ(shown(), QList<qint64>{ann});
    BuildContactPeriodFilter(cfkName, QStringLiteral("brown"), 7, crpDays);
    EXPECT_EQ(shown(), QList<qint64>{bob});
    // "brown" is in Bob's name but in none of his addresses, so the same text that found him by
    // name finds nobody here.
    BuildContactPeriodFilter(cfkEmail, QStringLiteral("brown"), 7, crpDays);
    EXPECT_EQ(shown(), QList<qint64>{});

    // A kind outside the table changes nothing; "All Contacts" shows everyone whatever the text.
    BuildContactPeriodFilter(9, QStringLiteral("x"), 7, crpDays);
    EXPECT_TRUE(t.Filtered());
    BuildContactPeriodFilter(cfkAll, QStringLiteral("brown"), 7, crpDays);
    EXPECT_FALSE(t.Filtered());
    // The filter text is cleared as well as switched off, so turning the filter on later cannot
    // bring the old search back.
    EXPECT_EQ(t.Filter(), QString());
    EXPECT_EQ(shown(), (QList<qint64>{ann, bob}));

    // Each word gets its own star, so both match as beginnings of words. Count and unit are 0
    // here, as they matter only to the filter for recent contacts.
    EXPECT_EQ(ContactPeriodFilterText(cfkCompany, QStringLiteral("big red"), 0, 0),
              QStringLiteral("TEXTSEARCH(\"big* red*\" in Company)"));
    // One search term for each field covered. This number has to change whenever a field is added
    // to or taken from that search.
    EXPECT_EQ(ContactPeriodFilterText(cfkAllFields, QStringLiteral("x"), 0, 0).count(QStringLiteral("TEXTSEARCH")), 12);
}

// ---- Recent searches and the filter combos ---------------------------------------------------

TEST_F(ContactsTest, RecentSearchesKeepTwentyNewestFirstPerList)
{
    // Two more than the list holds, so "name 1" and "name 2" drop out at the end.
    for (int i = 1; i <= 22; ++i)
        AddToSearchHistory(cfkName, QStringLiteral("name %1").arg(i));
    AddToSearchHistory(cfkAllFields, QStringLiteral("NAME 20"));   // an existing text moves to the top
    // An empty text is not remembered; otherwise it would stand on top and push out "name 3".
    AddToSearchHistory(cfkAllFields, QString());
    AddToSearchHistory(cfkEmail, QStringLiteral("ann@"));
    const QStringList &contacts = Options().ContactSearches;
    // Name searches and searches in all fields share this list, while e-mail searches have their
    // own. "NAME 20" replaces "name 20" in spite of the different case, so the size stays at 20
    // and "name 22" comes second.
    ASSERT_EQ(contacts.size(), 20);
    EXPECT_EQ(contacts.at(0), QStringLiteral("NAME 20"));
    EXPECT_EQ(contacts.at(1), QStringLiteral("name 22"));
    EXPECT_EQ(contacts.last(), QStringLiteral("name 3"));
    EXPECT_EQ(Options().HistoryEmails, QStringList{QStringLiteral("ann@")});
}

TEST_F(ContactsTest, FilterCombosReadKindsAndFillTheSearchBox)
{
    QComboBox kinds;
    // The items' texts are the numbers of the filter kinds, and they differ from the positions:
    // the item at position 2 stands for kind 4.
    kinds.addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5"),
                    QStringLiteral("odd")});
    EXPECT_EQ(GetComboItemNumber(&kinds, 2), 4);
    EXPECT_EQ(GetComboItemNumber(&kinds, 4), 5);   // no number counts as "All Contacts"
    kinds.setCurrentIndex(-1);
    EXPECT_EQ(GetComboItemNumber(&kinds, -1), -1);

    int changed = 0;
    // QComboBox itself sends no signal when the index it already has is set again. The count of 2
    // below therefore depends on SetComboItemNumber making the second change known, so that the
    // filter is applied again.
    QObject::connect(&kinds, &QComboBox::currentIndexChanged, [&changed](int) { ++changed; });
    SetComboItemNumber(&kinds, 1);
    EXPECT_EQ(kinds.currentIndex(), 1);
    SetComboItemNumber(&kinds, 1);   // selected already: the change still fires
    EXPECT_EQ(changed, 2);

    QComboBox search;
    search.setEditable(true);
    Options().HistoryEmails = {QStringLiteral("ann@")};
    Options().ContactSearches = {QStringLiteral("lee"), QStringLiteral("brown")};
    // Loading another history must also empty the edit field, or a text typed for one kind of
    // search would be carried over to the next.
    search.setEditText(QStringLiteral("left over"));
    LoadSearchHistory(&kinds, &search);
    EXPECT_EQ(search.currentText(), QString());
    ASSERT_EQ(search.count(), 1);
    EXPECT_EQ(search.itemText(0), QStringLiteral("ann@"));

    SetComboItemNumber(&kinds, 4);
    LoadSearchHistory(&kinds, &search);
    EXPECT_EQ(search.count(), 2);
    search.setEditText(QStringLiteral("smith"));
    // This overload takes the kind and the text from the two combos. It updates the stored list
    // and the open drop-down together, so the list need not be loaded again.
    AddToSearchHistory(&kinds, &search);
    EXPECT_EQ(search.itemText(0), QStringLiteral("smith"));
    EXPECT_EQ(Options().ContactSearches.at(0), QStringLiteral("smith"));
    EXPECT_EQ(Options().HistoryEmails, QStringList{QStringLiteral("ann@")});
}

// ---- Opening records -------------------------------------------------------------------

TEST_F(ContactsTest, OpeningARecordFindsTheContactOrOffersANewOne)
{
    QList<QPair<bool, QString>> shown;
    // Stands in for the record window. For a known contact the address is read from the current
    // row, which shows that the table was placed on the contact before the window opened.
    dialogs.ContactRecordDialog = [&](bool isNew, const SmtpAddress &a) {
        shown << qMakePair(isNew, isNew ? a.Address : dm->tblContacts->FieldByName(QStringLiteral("Email")).AsString());
        return true;
    };
    AddContactRow({QStringLiteral("ann@example.com"), {}, {}, {}, {}, QStringLiteral("Ann Lee")});

    OpenContactRecord(Addr(QStringLiteral("ANN@example.com")), -1);
    // The address is unknown here, so the contact is found by its name.
    OpenContactRecord(Addr(QStringLiteral("other@example.com"), QStringLiteral("Ann Lee")), -1);
    prompter.answer(mrNo);
    OpenContactRecord(Addr(QStringLiteral("new@example.com")), -1);
    prompter.answer(mrYes);
    // The question comes again because the refusal before created nothing. This time the window
    // opens for a new record with the address filled in.
    OpenContactRecord(Addr(QStringLiteral("new@example.com")), -1);
    OpenContactRecord(Addr(QStringLiteral("no address")), -1);   // nothing to offer

    EXPECT_EQ(shown, (QList<QPair<bool, QString>>{{false, QStringLiteral("ann@example.com")},
                                                   {false, QStringLiteral("ann@example.com")},
                                                   {true, QStringLiteral("new@example.com")}}));
    EXPECT_EQ(prompter.messages(),
              QStringList(2, QStringLiteral("No record could be found for this name or email address.  Would you like "
                                            "to create a new contact record?")));

    prompter.clear();
    // No contact has this key. The user is told so and no window opens, so the number of windows
    // stays at three.
    EditContactRecord(123456);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Unable to locate the record for the current contact")});
    EXPECT_EQ(shown.size(), 3);
}

TEST_F(ContactsTest, FailureWhileAddingIsShownOnlyWhenInteractive)
{
    // Makes writing the row fail although the address is valid, which leads into the error
    // handling of ProcessSubscribe.
    dm->tblContacts->Close();   // nothing can be appended now
    for (const bool interactive : {true, false}) {
        prompter.clear();
        // Without clearing, the End line of the first round would still satisfy the check in the
        // second one.
        services.log.clear();
        EXPECT_FALSE(ProcessSubscribe(Addr(QStringLiteral("new@example.com"), QStringLiteral("New Person")), {}, {},
                                      PostalAddress(), QString(), nullptr, true, interactive, false));
        if (interactive) {
            ASSERT_EQ(prompter.calls().size(), 1);
            EXPECT_TRUE(prompter.messages().at(0).startsWith(QStringLiteral("An error was encountered adding your contact:")));
            // The message must be longer than its opening words, which means that the cause of the
            // failure is named after them.
            EXPECT_GT(prompter.messages().at(0).size(), QStringLiteral("An error was encountered adding your contact:").size());
            EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Error);
            EXPECT_EQ(prompter.calls().at(0).buttons, mbOK);
        } else {
            EXPECT_TRUE(prompter.calls().isEmpty());
        }
        // The log gets its closing line in both rounds; without interaction it is the only notice
        // of the failure besides the false result.
        EXPECT_TRUE(services.logContains(QStringLiteral("[ProcessSubscribe] End: False")));
    }
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 0);
}

} // namespace
