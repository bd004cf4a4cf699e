/*
 * Exercises the routines that save, load, delete, list and look up profiles, mostly without any
 * window. Rows are known by their index, while the settings hold the default profile by name, so
 * many tests check the table and Options().DefaultProfile together. Errors show up as return
 * values, prompter messages or an exception, depending on the routine and its flags. The wizard is
 * replaced by a function that records its arguments, and the last test reaches the same routines
 * through the program's services.
 */
#include "RecordsFixture.h"
#include "platform/ProgramServices.h"
#include "fields/FieldSources.h"
#include "platform/Errors.h"
#include "settings/ProfileProductLists.h"

namespace {

// Stands between the heading and the detail of a saving error.
const QString CRLF2 = QStringLiteral("\r\n\r\n");

ProfileRecord MakeProfile(const QString &email, const QString &name, const QString &website = QString())
{
    ProfileRecord p;
    p.Sender.Address = email;
    p.Sender.Name = name;
    p.Website = website;
    return p;
}

class ProfilesTest : public RecordsTest {
protected:
    // Moves tblProfiles to the row and leaves it there, so a test that cares about the current row
    // must locate it again. Values are read as text, which makes booleans "True" or "False".
    QString ProfileText(int index, const char *field)
    {
        EXPECT_TRUE(dm->LocateProfileByIndex(index));
        return dm->tblProfiles->FieldByName(QLatin1String(field)).AsString();
    }
    // toInt() gives 0 for text that is not a number; the priorities expected here, 10001 and -1,
    // cannot be mistaken for that.
    int ProfileInt(int index, const char *field) { return ProfileText(index, field).toInt(); }
};

TEST_F(ProfilesTest, SavingANewProfileSetsPriorityActiveAndTheDefault)
{
    AddProfileRow(QStringLiteral("Existing"), 5);
    const QStringList rules{QStringLiteral("rule one")};
    const QStringList fields{QStringLiteral("Department=Sales")};
    ProfileRecord p = MakeProfile(QStringLiteral("sales@x.com"), QStringLiteral("Sales Team"));
    p.Signature = QStringLiteral("Regards");
    // The first flag asks for a new row, for which the index is -1. Of the two flags after the
    // name, the first lets errors be shown and the second makes the profile the default. The
    // blanks around the name are trimmed before it is stored.
    const int sales = SaveProfile(true, -1, QStringLiteral("  Sales  "), true, false, &rules, &fields, p,
                                  QStringLiteral("desc"));
    ASSERT_GT(sales, 0);
    EXPECT_EQ(ProfileText(sales, "Name"), QStringLiteral("Sales"));
    EXPECT_EQ(ProfileInt(sales, "Priority"), 10001);   // one record before it
    EXPECT_EQ(ProfileText(sales, "Active"), QStringLiteral("True"));
    EXPECT_EQ(ProfileText(sales, "AcknowledgeReceipt"), QStringLiteral("False"));
    EXPECT_EQ(ProfileText(sales, "Email"), QStringLiteral("sales@x.com"));
    EXPECT_EQ(ProfileText(sales, "FullName"), QStringLiteral("Sales Team"));
    EXPECT_EQ(ProfileText(sales, "Rules"), QStringLiteral("rule one"));
    EXPECT_EQ(ProfileText(sales, "CustomFields"), QStringLiteral("Department=Sales"));
    EXPECT_TRUE(Options().DefaultProfile.isEmpty());

    // The default profile gets -1 instead of a counted priority. Lists run from the lowest
    // priority up, so it comes ahead of profiles such as the one with 10001.
    const int main = SaveProfile(true, -1, QStringLiteral("Main"), true, true, nullptr, nullptr, p, QString());
    EXPECT_EQ(ProfileInt(main, "Priority"), -1);
    EXPECT_EQ(Options().DefaultProfile, QStringLiteral("Main"));

    // Editing keeps the priority and the lines that are not given.
    EXPECT_EQ(SaveProfile(false, sales, QStringLiteral("Sales 2"), true, false, nullptr, nullptr, p, QString()), sales);
    EXPECT_EQ(ProfileInt(sales, "Priority"), 10001);
    EXPECT_EQ(ProfileText(sales, "Rules"), QStringLiteral("rule one"));
    EXPECT_EQ(GetProfileName(sales), QStringLiteral("Sales 2"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(ProfilesTest, WebSiteGetsItsPrefixAndABarePrefixIsNotStored)
{
    const struct {
        const char *stored, *given, *expected;
    } cases[] = {
        {"", "www.x.com", "http://www.x.com"},
        {"", "HTTPS://secure.x.com", "HTTPS://secure.x.com"},
        {"http://old.x.com", "HTTP://", "http://old.x.com"},
        {"http://old.x.com", "http://", "http://old.x.com"},
        {"http://old.x.com", "", ""},
    };
    for (const auto &c : cases) {
        // Every round adds another profile called "P". SaveProfile accepts the repeated name, so
        // the row has to be followed by the returned index.
        const int index = SaveProfile(true, -1, QStringLiteral("P"), false, false, nullptr, nullptr,
                                      MakeProfile(QStringLiteral("p@x.com"), QString(), QLatin1String(c.stored)),
                                      QString());
        SaveProfile(false, index, QStringLiteral("P"), false, false, nullptr, nullptr,
                    MakeProfile(QStringLiteral("p@x.com"), QString(), QLatin1String(c.given)), QString());
        EXPECT_EQ(ProfileText(index, "Website"), QLatin1String(c.expected)) << c.given;
    }
}

TEST_F(ProfilesTest, SavingAnUnknownProfileFailsWithItsMessage)
{
    // With the error flag off the failure is told only by the -1; the same call with the flag on
    // also shows the message.
    EXPECT_EQ(SaveProfile(false, 999, QStringLiteral("X"), false, false, nullptr, nullptr, ProfileRecord(), QString()), -1);
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(SaveProfile(false, 999, QStringLiteral("X"), true, false, nullptr, nullptr, ProfileRecord(), QString()), -1);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered editing your Profile:") + CRLF2
                                               + QStringLiteral("Unable to locate the selected Profile (999)")});
    EXPECT_EQ(Count(QStringLiteral("Profiles")), 0);
    // A failed save must not leave the table in an edit or insert state, where the next move or
    // post would act on a half-made record.
    EXPECT_EQ(dm->tblProfiles->State(), DataSetState::Browse);
}

TEST_F(ProfilesTest, DeletingAProfileDetachesOnlyItsInboxMessages)
{
    const int keep = AddProfileRow(QStringLiteral("Keep"), 1);
    const int gone = AddProfileRow(QStringLiteral("Gone"), 2);
    auto addMessage = [this](Table *t, int profile) {
        // The key is read after Post, when the new row has been stored.
        t->Append();
        t->FieldByName(QStringLiteral("Profile")).SetAsInteger(profile);
        t->Post();
        return t->CurrentKey();
    };
    const qint64 a = addMessage(dm->tblInbox, gone);
    const qint64 b = addMessage(dm->tblInbox, keep);
    const qint64 c = addMessage(dm->tblInbox, gone);
    // A history message of the deleted profile, which must keep its old index; inbox messages are
    // set to -1 instead.
    const qint64 h = addMessage(dm->tblHistory, gone);

    ASSERT_TRUE(DeleteProfile(gone, true));
    EXPECT_EQ(Count(QStringLiteral("Profiles")), 1);
    auto profileOf = [](Table *t, qint64 key) {
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
        // compile in a lambda that returns one.
        EXPECT_TRUE(t->GotoKey(key));
        return t->FieldByName(QStringLiteral("Profile")).AsInteger();
    };
    EXPECT_EQ(profileOf(dm->tblInbox, a), -1);
    EXPECT_EQ(profileOf(dm->tblInbox, b), keep);
    EXPECT_EQ(profileOf(dm->tblInbox, c), -1);
    EXPECT_EQ(profileOf(dm->tblHistory, h), gone);

    // The profile is already gone, so the second call fails and shows its message.
    EXPECT_FALSE(DeleteProfile(gone, true));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered:Unable to locate profile")});
}

TEST_F(ProfilesTest, IndexListHoldsActiveProfilesByPriorityAndFixesTheDefault)
{
    // Added in the opposite order to their priorities, so the expected list, A (10) before C (30),
    // cannot come from the row order. B lies between them but is inactive and left out.
    const int c = AddProfileRow(QStringLiteral("C"), 30);
    const int a = AddProfileRow(QStringLiteral("A"), 10);
    AddProfileRow(QStringLiteral("B"), 20, false);
    Options().DefaultProfile = QStringLiteral("B");   // inactive: no longer the default

    QStringList list;
    // Building the list also writes to the settings: a default that is not among the active
    // profiles is replaced by the first one listed, here "A".
    GetProfileIndexList(list);
    EXPECT_EQ(list, (QStringList{QString::number(a), QString::number(c)}));
    EXPECT_EQ(Options().DefaultProfile, QStringLiteral("A"));

    // An active default stays, even though it is not first in the list.
    Options().DefaultProfile = QStringLiteral("C");
    GetProfileIndexList(list);
    EXPECT_EQ(Options().DefaultProfile, QStringLiteral("C"));

    // The settings reach the list through the program's services.
    EXPECT_EQ(Options().GetDefaultProfileIndex(), c);
    QStringList viaHook;
    Services().profileProductLists->FillProfileList(viaHook);
    EXPECT_EQ(viaHook, list);
}

TEST_F(ProfilesTest, NamesAndIndexesConvertBothWaysAndQuotesAreOnlyText)
{
    const int p3 = AddProfileRow(QStringLiteral("Sales"), 1);
    const int p7 = AddProfileRow(QStringLiteral("O'Neil \"Support\""), 2);
    QString out;
    QStringList list;
    // The unknown name is dropped without leaving an empty place, and the result carries no
    // separator at either end.
    ProfileNamesToIndexes(QStringLiteral("Sales,Nobody,O'Neil \"Support\""), QStringLiteral(","), QStringLiteral("/"),
                          out, &list);
    EXPECT_EQ(out, QStringLiteral("%1/%2").arg(p3).arg(p7));
    EXPECT_EQ(list, (QStringList{QString::number(p3), QString::number(p7)}));

    // The outer slashes yield no empty names. The list still held two entries from the call above
    // and ends with two, so it is refilled and not added to.
    ProfileIndexesToNames(QStringLiteral("/%1/%2/").arg(p3).arg(p7), QStringLiteral("/"), QStringLiteral(","), out, &list);
    EXPECT_EQ(out, QStringLiteral("Sales,O'Neil \"Support\""));
    EXPECT_EQ(list.size(), 2);

    // Neither "x", which is no number, nor the unknown 999 gives a name. The output is emptied
    // although it held text before, and the list may be null.
    ProfileIndexesToNames(QStringLiteral("/x/999/"), QStringLiteral("/"), QStringLiteral(","), out, nullptr);
    EXPECT_EQ(out, QString());

    // Exact names only.
    EXPECT_EQ(GetProfileIndex(QStringLiteral("sales")), -1);
    EXPECT_EQ(GetProfileIndex(QStringLiteral("O'Neil")), -1);
    EXPECT_EQ(GetProfileIndex(QString()), -1);
    EXPECT_EQ(GetProfileName(0), QString());

    // An empty list admits every profile. Otherwise the index needs a slash on both sides: 5 is in
    // "/2/5/", but not in "2/5", where the closing slash is absent, nor in "/15/". The joined text
    // from ProfileNamesToIndexes has no outer slashes, so it would need them added before it is
    // used here.
    const struct {
        int index;
        const char *list;
        bool in;
    } cases[] = {{5, "", true}, {5, "/2/5/", true}, {5, "2/5", false}, {5, "/15/", false}, {2, "/2/5/", true}};
    for (const auto &c : cases)
        EXPECT_EQ(IsProfileInList(c.index, QLatin1String(c.list)), c.in) << c.index << " " << c.list;
}

TEST_F(ProfilesTest, NameCacheFollowsChangesOfTheTable)
{
    const int p = AddProfileRow(QStringLiteral("Before"), 1);
    // Both lookups run before the rename so that the cache holds the old name; without them a
    // stale entry could not show up afterwards.
    EXPECT_EQ(GetProfileName(p), QStringLiteral("Before"));
    EXPECT_EQ(GetProfileIndex(QStringLiteral("Before")), p);
    ASSERT_TRUE(dm->LocateProfileByIndex(p));
    dm->tblProfiles->Edit();
    dm->tblProfiles->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("After"));
    dm->tblProfiles->Post();   // the table's after-post handler empties the cache
    EXPECT_EQ(GetProfileName(p), QStringLiteral("After"));
    EXPECT_EQ(GetProfileIndex(QStringLiteral("Before")), -1);
}

TEST_F(ProfilesTest, SignatureForPlainAndHtmlOutput)
{
    ProfileRecord p;
    p.Signature = QStringLiteral("Ann <Sales>\r\nACME");
    p.HTMLSignature = QStringLiteral("<b>Ann</b>");
    EXPECT_EQ(GetProfileSignature(p, false), p.Signature);
    // Without the custom flag the HTML signature is ignored, even when filled, and the HTML is
    // made from the plain text: "<" and ">" are escaped and CR LF becomes <BR>. With the flag set
    // it is returned unchanged. Plain output takes the plain signature either way.
    EXPECT_EQ(GetProfileSignature(p, true), QStringLiteral("Ann &lt;Sales&gt;<BR>ACME"));
    p.CustomHTMLSignature = true;
    EXPECT_EQ(GetProfileSignature(p, true), QStringLiteral("<b>Ann</b>"));
    EXPECT_EQ(GetProfileSignature(p, false), p.Signature);
}

TEST_F(ProfilesTest, SenderAddressFallsBackToTheFirstProfileWithAnAddress)
{
    // "nobody" is stored but is no usable address. With the flag off it is returned as it stands;
    // with the flag on the search passes over it and the empty one and ends at "Good". An unknown
    // index follows the same rule and gives an empty address when the flag is off.
    const int none = AddProfileRow(QStringLiteral("No address"), 1, true, QStringLiteral("nobody"));
    AddProfileRow(QStringLiteral("Empty"), 2);
    AddProfileRow(QStringLiteral("Good"), 3, true, QStringLiteral("good@x.com"));
    EXPECT_EQ(GetProfileSenderAddress(none, false).Address, QStringLiteral("nobody"));
    EXPECT_EQ(GetProfileSenderAddress(none, true).Address, QStringLiteral("good@x.com"));
    EXPECT_EQ(GetProfileSenderAddress(12345, true).Address, QStringLiteral("good@x.com"));
    EXPECT_EQ(GetProfileSenderAddress(12345, false).Address, QString());
}

TEST_F(ProfilesTest, DefaultProfileIsCreatedOnceThenUpdatedInPlace)
{
    ProfileRecord p = MakeProfile(QStringLiteral("me@x.com"), QStringLiteral("Me Myself"), QStringLiteral("x.com"));
    p.Signature = QStringLiteral("Regards");
    // With no profile in the table this adds one, and also sets the default address and the
    // default profile's name in the settings.
    SaveDefaultProfile(p);
    ASSERT_EQ(Count(QStringLiteral("Profiles")), 1);
    const int index = GetDefaultProfileIndex();
    QString name, description;
    QStringList fields;
    ProfileRecord loaded;
    ASSERT_TRUE(LoadProfile(index, name, description, &fields, loaded));
    EXPECT_EQ(name, QStringLiteral("General Profile"));
    EXPECT_EQ(description, QStringLiteral("The default profile of Vandor Relay"));
    EXPECT_EQ(fields, QStringList{QStringLiteral("Department=General")});
    EXPECT_EQ(loaded.Sender.Address, QStringLiteral("me@x.com"));
    EXPECT_EQ(loaded.Website, QStringLiteral("http://x.com"));
    EXPECT_EQ(Options().DefaultEmailAddress.Address, QStringLiteral("me@x.com"));
    EXPECT_EQ(Options().DefaultProfile, QStringLiteral("General Profile"));

    // The user renamed it and added a field; the next save keeps both.
    ASSERT_TRUE(dm->LocateProfileByIndex(index));
    dm->tblProfiles->Edit();
    dm->tblProfiles->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Mine"));
    dm->tblProfiles->FieldByName(QStringLiteral("CustomFields")).SetAsString(QStringLiteral("Department=Sales\r\nFloor=2"));
    dm->tblProfiles->Post();
    // The settings find the default by its name, so the rename has to be repeated here.
    Options().DefaultProfile = QStringLiteral("Mine");
    // This record brings only an address and a sender name; the count of one shows that the
    // existing row was updated.
    SaveDefaultProfile(MakeProfile(QStringLiteral("new@x.com"), QStringLiteral("New Me")));
    EXPECT_EQ(Count(QStringLiteral("Profiles")), 1);
    ASSERT_TRUE(LoadProfile(index, name, description, &fields, loaded));
    EXPECT_EQ(name, QStringLiteral("Mine"));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("Department=Sales"), QStringLiteral("Floor=2")}));
    EXPECT_EQ(loaded.Sender.Address, QStringLiteral("new@x.com"));

    ProfileRecord def;
    LoadDefaultProfile(def);
    EXPECT_EQ(def.Sender.Name, QStringLiteral("New Me"));
}

TEST_F(ProfilesTest, DefaultIndexWithoutProfilesAndWithAnUnknownDefaultName)
{
    Options().DefaultEmailAddress.Address = QStringLiteral("fallback@x.com");
    // Without profiles there is no default index, and the loaded record takes its sender from the
    // default address in the settings.
    EXPECT_EQ(GetDefaultProfileIndex(), -1);
    ProfileRecord def;
    LoadDefaultProfile(def);
    EXPECT_EQ(def.Sender.Address, QStringLiteral("fallback@x.com"));

    // The row with the higher priority number is added first, so the expected fallback must go by
    // priority, not by row order.
    AddProfileRow(QStringLiteral("Second"), 20);
    const int first = AddProfileRow(QStringLiteral("First"), 10);
    Options().DefaultProfile = QStringLiteral("Nobody");
    EXPECT_EQ(GetDefaultProfileIndex(), first);
}

TEST_F(ProfilesTest, WizardRunsOnTheLocatedProfile)
{
    const int p = AddProfileRow(QStringLiteral("P"), 1);
    QList<QPair<int, bool>> runs;
    // Takes the place of the wizard window: it notes the arguments, checks that the profile was
    // made current before the call, and reports success without saving anything.
    dialogs.ProfileWizard = [&](int index, bool isNew) {
        runs << qMakePair(index, isNew);
        if (index > 0) {
            EXPECT_EQ(dm->tblProfiles->CurrentKey(), index);
        }
        return true;
    };
    EXPECT_TRUE(EditProfile(p));
    Options().DefaultProfile = QStringLiteral("P");
    dm->tblProfiles->Last();
    // The wizard receives the default profile's index together with the new flag, as the profile
    // to copy from. CreateProfile returns the key of the current row, and since nothing was saved
    // here that is still the default profile.
    EXPECT_EQ(CreateProfile(), p);   // the wizard left the saved profile current
    // EditProfile throws for an unknown index instead of prompting. ADD_FAILURE catches the case
    // where nothing is thrown, and the list of runs below shows that the wizard was not opened for
    // it.
    try {
        EditProfile(999);
        ADD_FAILURE() << "no error for an unknown profile";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to locate the selected Profile item"));
    }
    EXPECT_EQ(runs, (QList<QPair<int, bool>>{{p, false}, {p, true}}));
}

TEST_F(ProfilesTest, FieldEngineReadsProfilesThroughTheseRoutines)
{
    ProfileRecord p = MakeProfile(QStringLiteral("me@x.com"), QStringLiteral("Me"));
    p.Signature = QStringLiteral("a\r\nb");
    const QStringList fields{QStringLiteral("Floor=2")};
    const int index = SaveProfile(true, -1, QStringLiteral("P"), false, false, nullptr, &fields, p, QString());
    ProfileRecord loaded;
    QStringList loadedFields;
    ASSERT_TRUE(Services().profileSource->LoadProfile(index, loaded, loadedFields));
    EXPECT_EQ(loaded.Sender.Address, QStringLiteral("me@x.com"));
    EXPECT_EQ(loadedFields, fields);
    // The record comes back from the table without the custom flag, so its HTML signature is made
    // from the plain one.
    EXPECT_EQ(Services().profileSource->GetProfileSignature(loaded, true), QStringLiteral("a<BR>b"));
    // Index 0 is simply not found; the source does not fall back to the default profile.
    EXPECT_FALSE(Services().profileSource->LoadProfile(0, loaded, loadedFields));
}

} // namespace
