/*
 * Drives the signature editor and the profile wizard through their own widgets, then checks what
 * reached the Profiles table, the settings and the prompter. The fixture installs the real record
 * windows as the dialog service, so EditProfile and CreateProfile open a true wizard; other tests
 * build the wizard themselves. Answers to questions are queued on the prompter before the click
 * that raises them, and its message list grows until it is cleared. The settings are shared by the
 * whole program, so they are copied before each test and put back after it.
 */
#include "KeptScreenshot.h"
#include "RecordsFixture.h"
#include "WhenShown.h"
#include "htmledit/ui/HtmlEditor.h"
#include "mail/RuleRecords.h"
#include "records/Profiles.h"
#include "records/ui/CustomFieldGrid.h"
#include "records/ui/ProfileWizard.h"
#include "records/ui/RecordWindows.h"
#include "records/ui/SignatureEditorFrame.h"
#include "shared/ui/GlyphButton.h"
#include "WaitFor.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace {
namespace PN = FieldNames::Profiles;

void Look(QWidget &w, const QString &name)
{
    // Runs the event loop for 50 ms, so that pending layout and paint events are handled before
    // the widget is grabbed.
    QTest::qWait(50);
    KeepScreenshot(w.grab().toImage(), name);
}

class ProfileWizardTest : public RecordsTest {
protected:
    // Must stay declared before the scoped service that takes its address: members are destroyed
    // in reverse order, so the service lets go of the windows while they still exist.
    RecordWindows windows;
    ScopedService<RecordDialogs> real{&ProgramServices::recordDialogs, &windows};
    // A copy by value, taken while the fixture is constructed and so before SetUp runs.
    LiveSettings keep = Options();

    void SetUp() override
    {
        RecordsTest::SetUp();
        // One name gives the custom field grid its row 0, which a test below fills in; the value
        // is then stored as a "Department=..." line.
        ProfileCustomFieldNames = QStringList{QStringLiteral("Department")};
    }
    void TearDown() override
    {
        Options() = keep;
        RecordsTest::TearDown();
    }
    // Reads with a query of its own, so the result does not depend on the row tblProfiles stands
    // on. A column name cannot be bound as a parameter, so it goes into the SQL text in quotes,
    // while the index is bound.
    QString ProfileText(int index, const QString &field)
    {
        return dm->DBVdr()
            .SelectValue(QStringLiteral("SELECT \"%1\" FROM Profiles WHERE \"Index\"=?").arg(field), {index})
            .toString();
    }
    // Fills the three fields that the first page checks, with values that let Next and Finish
    // through.
    void FillIdentity(ProfileWizard &w, const QString &name)
    {
        w.edtName->setText(name);
        w.edtReplyAddress->setText(QStringLiteral("sales@example.com"));
        w.edtFullName->setText(QStringLiteral("Sales Desk"));
    }
};

using SignatureEditorFrameTest = ProfileWizardTest;

TEST_F(SignatureEditorFrameTest, TextsSetBeforeTheEditorIsReadyComeBackAndThePlainTextDrivesTheHtmlSide)
{
    SignatureEditorFrame frame;
    frame.resize(500, 400);
    frame.show();
    // Called straight after show(), without waiting for the HTML editor. Until the editor is ready
    // the frame has to hand back the text it was given, and once ready it must still return the
    // same text, not the editor's rewritten form.
    frame.LoadSignature(QStringLiteral("Plain"), true, QStringLiteral("<B>Bold</B> sig"));
    EXPECT_EQ(frame.GetHTMLText(), QStringLiteral("<B>Bold</B> sig"));
    EXPECT_TRUE(frame.HTMLEditor->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return frame.EditorReady(); }));
    EXPECT_EQ(frame.GetHTMLText(), QStringLiteral("<B>Bold</B> sig"));
    EXPECT_TRUE(frame.HTMLEditor->GetBodySource().contains(QStringLiteral("Bold")))
        << frame.HTMLEditor->GetBodySource().toStdString();

    // Cleared: the HTML side follows the memo, escaped and with <BR> line breaks.
    frame.chkCustomHTML->setChecked(false);
    EXPECT_FALSE(frame.HTMLEditor->isEnabled());
    EXPECT_FALSE(frame.lnkOpenHTMLinEditor->isEnabled());
    frame.TextEditor->setFocus();
    // Selecting everything makes the first key replace "Plain", so the expected texts hold typed
    // characters only.
    frame.TextEditor->selectAll();
    QTest::keyClicks(frame.TextEditor, QStringLiteral("a < b"));
    QTest::keyClick(frame.TextEditor, Qt::Key_Return);
    QTest::keyClicks(frame.TextEditor, QStringLiteral("Sales"));
    // The Return key comes back as CR LF in the plain text and as one <BR> in the HTML text.
    EXPECT_EQ(frame.GetPlainText(), QStringLiteral("a < b\r\nSales"));
    EXPECT_EQ(frame.GetHTMLText(), QStringLiteral("a &lt; b<BR>Sales"));
    EXPECT_TRUE(frame.HTMLEditor->GetBodySource().contains(QStringLiteral("a &lt; b")))
        << frame.HTMLEditor->GetBodySource().toStdString();
    Look(frame, QStringLiteral("SignatureEditorFrame"));
}

TEST_F(ProfileWizardTest, ANewProfileWithATakenNameIsRefusedAndFinishingAsDefaultMakesItTheDefault)
{
    const int sales = AddProfileRow(QStringLiteral("Sales"), 10001, true, QStringLiteral("old@example.com"));
    EXPECT_FALSE(Options().HasMultipleProfiles());   // the settings keep the list of one
    ProfileWizard w(true);
    w.resize(620, 560);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Profile Wizard (Step 1 of 4)"));
    // The field codes and conditions are expected word for word: the wizard shows the template and
    // does not expand it for the profile being made.
    EXPECT_EQ(w.SignatureEditor->GetPlainText(),
              QStringLiteral("Regards\r\n\r\n%PROFILE_FULL_NAME%\r\n%CONDITION:PROFILE_COMPANY<>NOTHING%%PROFILE_COMPANY%"
                             "\r\n%CONDITION:END%%PROFILE_EMAIL%%CONDITION:PROFILE_WEB_SITE<>NOTHING%\r\n%PROFILE_WEB_SITE%"
                             "%CONDITION:END%"));
    EXPECT_FALSE(w.btnFinish->isEnabled());

    // Each case must stay on page 0 with exactly one message. A name of one blank counts as
    // missing, and "Sales " is trimmed before it is compared, so it collides with the existing
    // "Sales".
    const struct {
        QString name, address, fullName, message;
    } cases[] = {
        {QStringLiteral(" "), QStringLiteral("a@example.com"), QStringLiteral("A"),
         QStringLiteral("You have not specified a name for this Profile")},
        {QStringLiteral("Sales "), QStringLiteral("a@example.com"), QStringLiteral("A"),
         QStringLiteral("You already have a Profile of the name, Sales.  Please specify a new name")},
        {QStringLiteral("Support"), QString(), QStringLiteral("A"),
         QStringLiteral("You have not specified a reply address for this profile")},
        {QStringLiteral("Support"), QStringLiteral("a@example.com"), QString(),
         QStringLiteral("You have not specified your full name for this profile")},
    };
    for (const auto &c : cases) {
        // The whole message list is compared below, so messages of the previous case have to go
        // first.
        prompter.clear();
        w.edtName->setText(c.name);
        w.edtReplyAddress->setText(c.address);
        w.edtFullName->setText(c.fullName);
        w.btnNext->click();
        EXPECT_EQ(w.ActivePage(), 0) << c.message.toStdString();
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
    }
    // A doubtful address: the answer decides at once.
    prompter.clear();
    w.edtReplyAddress->setText(QStringLiteral("not an address"));
    // The last case left the full name empty, yet only the question about the address is expected:
    // a No ends the check before the full name is looked at.
    prompter.answer(mrNo);
    w.btnNext->click();
    EXPECT_EQ(w.ActivePage(), 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You do not appear to have specified a valid reply email "
                                                              "address.  Are you sure you want to continue?")});

    prompter.clear();
    FillIdentity(w, QStringLiteral("Support"));
    EXPECT_TRUE(w.btnFinish->isEnabled());
    Look(w, QStringLiteral("ProfileWizard"));
    w.btnNext->click();
    ASSERT_EQ(w.ActivePage(), 1);
    EXPECT_EQ(w.lblHeading->text(), QStringLiteral("Edit Profile Signature"));
    ASSERT_TRUE(WaitFor([&] { return w.SignatureEditor->EditorReady(); }));
    Look(w, QStringLiteral("ProfileWizardSignature"));
    w.btnNext->click();
    EXPECT_EQ(w.lblHeading->text(), QStringLiteral("Profile Rules"));
    EXPECT_TRUE(w.rdbRulesProfile->isChecked());
    RuleRecord rule;
    // Only the field and the first value are set; the rest of the rule keeps its defaults. The
    // encoded text is what the wizard takes and stores, while the list shows the readable
    // description.
    rule.FieldID = RuleFieldIDs[0];
    rule.Value1 = QStringLiteral("refund");
    const QString encoded = EncodeRule(rule);
    ASSERT_FALSE(encoded.isEmpty());
    w.AddRuleText(encoded);
    EXPECT_EQ(w.lbxRules->item(0)->text(), DescribeRule(rule));
    // Making the profile the default gives it priority -1 and puts its name in the settings, but
    // the rule added above is still stored with it.
    w.rdbDefaultProfile->setChecked(true);
    Look(w, QStringLiteral("ProfileWizardRules"));
    w.btnNext->click();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Profile Wizard (Step 4 of 4)"));
    EXPECT_TRUE(w.btnFinish->isDefault());
    // Row 0 is "Department" and column 1 holds its value.
    w.sgdCustomFields->item(0, 1)->setText(QStringLiteral("Support"));
    Look(w, QStringLiteral("ProfileWizardCustomFields"));
    w.btnFinish->click();
    ASSERT_EQ(w.ModalResult(), mrOK);
    const int support = w.ProfileIndex();
    ASSERT_GT(support, sales);
    EXPECT_EQ(Options().DefaultProfile, QStringLiteral("Support"));
    EXPECT_EQ(ProfileText(support, PN::Priority), QStringLiteral("-1"));
    EXPECT_EQ(ProfileText(support, PN::Email), QStringLiteral("sales@example.com"));
    EXPECT_EQ(ProfileText(support, PN::FullName), QStringLiteral("Sales Desk"));
    EXPECT_EQ(ProfileText(support, PN::Rules), encoded);
    // Trimmed so that a line break after the last stored line makes no difference.
    EXPECT_EQ(ProfileText(support, PN::CustomFields).trimmed(), QStringLiteral("Department=Support"));
    EXPECT_TRUE(ProfileText(support, PN::Signature).startsWith(QStringLiteral("Regards\r\n\r\n%PROFILE_FULL_NAME%")));
    // Nobody edited the HTML side, so it follows the plain text: the two line breaks after
    // "Regards" become <BR><BR> and the field codes stay as they are.
    EXPECT_TRUE(ProfileText(support, PN::HTMLSignature).startsWith(QStringLiteral("Regards<BR><BR>%PROFILE_FULL_NAME%")));
    // Saving also adds the profile's reply address to the ignored addresses.
    EXPECT_TRUE(Options().lbxIgnoredAddresses.contains(QStringLiteral("sales@example.com")));
    EXPECT_TRUE(Options().HasMultipleProfiles());
}

// The note that the reply address comes from the mail program: every
// sending method sends with the profile's address (sendmail by its From and
// -f, the mail account's outgoing server with or without its own sender
// switch), so the note never shows.
TEST_F(ProfileWizardTest, TheReplyAddressNoteNeverShowsAsEveryMethodSendsTheProfilesAddress)
{
    const struct {
        const char *name;
        int method;
        bool customSender;
    } cases[] = {
        {"SMTP", smSMTP, false},
        {"sendmail", smLocalMailProgram, false},
        {"mail account, its own address", smMailAccount, false},
        {"mail account, the profile's address", smMailAccount, true},
        {"direct delivery", smDirect, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sending options are set before the wizard is built, so it sees them from the start.
        Options().SendMethod = c.method;
        Options().OutlookUseCustomSender = c.customSender;
        ProfileWizard w(true);
        w.resize(620, 560);
        w.show();
        // isHidden() is true only for a widget that is itself hidden. isVisible() would also be
        // false when merely a parent is not shown, and so would prove less.
        EXPECT_TRUE(w.lblReplyAddressWarning->isHidden());
        if (c.method == smLocalMailProgram)
            Look(w, QStringLiteral("profile_wizard_sendmail"));
    }
}

TEST_F(ProfileWizardTest, AProfileEditedUnderItsOwnNameIsNoDuplicateAndCancellingANewOneAsks)
{
    const int sales = AddProfileRow(QStringLiteral("Sales"), 10001, true, QStringLiteral("sales@example.com"));
    {
        Table &t = *dm->tblProfiles;
        ASSERT_TRUE(t.GotoKey(sales));
        t.Edit();
        t.FieldByName(PN::FullName).SetAsString(QStringLiteral("Sales Desk"));
        t.FieldByName(PN::Signature).SetAsString(QStringLiteral("Thanks"));
        t.Post();
    }
    // Has to be set up before EditProfile, which returns only when the wizard has closed; the
    // steps run while the window is open.
    WhenShown<ProfileWizard>([&](ProfileWizard *w) {
        EXPECT_EQ(w->edtName->text(), QStringLiteral("Sales"));
        // The row has no web site, so the field offers the bare prefix.
        EXPECT_EQ(w->edtWebSite->text(), QStringLiteral("http://"));
        EXPECT_EQ(w->SignatureEditor->GetPlainText(), QStringLiteral("Thanks"));
        w->edtCompany->setText(QStringLiteral("Acme"));
        w->btnNext->click();
        EXPECT_EQ(w->ActivePage(), 1);
        // Finish works from the second page; the rules and custom field pages need not be visited.
        w->btnFinish->click();
    });
    EXPECT_TRUE(EditProfile(sales));
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(ProfileText(sales, PN::Company), QStringLiteral("Acme"));
    EXPECT_EQ(Count(QStringLiteral("Profiles")), 1);

    // A new profile starts as a copy of the default one, without its name.
    Options().DefaultProfile = QStringLiteral("Sales");
    WhenShown<ProfileWizard>([&](ProfileWizard *w) {
        EXPECT_EQ(w->edtName->text(), QString());
        EXPECT_EQ(w->edtReplyAddress->text(), QStringLiteral("sales@example.com"));
        // The copied profile is the default one, but the new profile starts as one chosen by
        // rules.
        EXPECT_TRUE(w->rdbRulesProfile->isChecked());
        FillIdentity(*w, QStringLiteral("Returns"));
        w->btnNext->click();
        // A No keeps the wizard open, and the Yes queued next closes it. CreateProfile then
        // returns -1 and no row is added, although the identity was filled in and the first page
        // passed.
        prompter.answer(mrNo);
        w->btnCancel->click();
        EXPECT_TRUE(w->isVisible());
        prompter.answer(mrYes);
        w->btnCancel->click();
    });
    EXPECT_EQ(CreateProfile(), -1);
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("Are you sure you want to cancel the creation of your Profile?"),
                           QStringLiteral("Are you sure you want to cancel the creation of your Profile?")}));
    EXPECT_EQ(Count(QStringLiteral("Profiles")), 1);
}

} // namespace
