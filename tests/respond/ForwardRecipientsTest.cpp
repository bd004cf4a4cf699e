/*
 * Exercises the forwarding of messages, from the text form of a recipient list through the dialog
 * and submenu to the row written to the Outbox. A list is stored as one text, "{Group} a,b", and
 * the recent list, the quick list, the dialog and the status tips of menu items all pass that text
 * on. The plain rules are checked first through tables of cases, then the dialog by simulated
 * typing and clicks. Dialogs run modally, so a test must register its handler before the call that
 * opens one. The live settings are shared state: tests fill them first and read results back from
 * them.
 */
#include "RecordingHelpViewer.h"
#include "KeptScreenshot.h"
#include "ScopedService.h"
#include "DataModuleFixture.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "WhenModal.h"
#include "data/FieldNames.h"
#include "mail/EmailAddressCheck.h"
#include "platform/Table.h"
#include "respond/ForwardRecipients.h"
#include "respond/ui/QuickForwardMenu.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "shared/ui/PathLabel.h"
#include "shared/ui/GlyphButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Converts from UTF-8, so the case tables below can hold plain char pointers and still be compared
// with QString results.
QString S(const char *text) { return QString::fromUtf8(text); }

// Lets a case table spell a list as bare literals, which QStringList does not take as const char
// pointers in an initializer list of that type.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Keeps the live settings of a test to itself.
struct SettingsGuard {
    // The copy is taken when the guard is constructed, so the guard has to be declared before the
    // first change to Options(). The destructor writes the whole copy back, also when a failed
    // ASSERT leaves the test early.
    LiveSettings saved = Options();
    ~SettingsGuard() { Options() = saved; }
};

// Acts on the next modal forwarding dialog opened above Outer.
void WhenInnerModal(QWidget *outer, const std::function<void(ForwardingRecipientsDialog *)> &act)
{
    // Owned by outer, so a timer that never meets an inner dialog goes away together with the
    // outer one.
    auto *timer = new QTimer(outer);
    timer->setInterval(20);
    // The inner dialog blocks the code that opened it, but its event loop still delivers timeouts.
    // Polling from a timer is what lets act run while that dialog is open.
    QObject::connect(timer, &QTimer::timeout, outer, [timer, outer, act] {
        auto *dlg = qobject_cast<ForwardingRecipientsDialog *>(QApplication::activeModalWidget());
        // Until the inner dialog opens, outer itself is the active modal widget, so a cast that
        // succeeds is not enough and outer has to be excluded.
        if (dlg && dlg != outer) {
            // Stopped before act runs: the clicks in act can process events, and another timeout
            // would call act a second time on the same dialog. The timer is inside its own signal
            // here, hence deleteLater instead of delete.
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

// Types lines into a memo, Return between them.
void TypeLines(QWidget *memo, const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, lines.at(i));
    }
}

// ---- The text form ---------------------------------------------------------------

TEST(ForwardRecipientsText, FormatAndParseReadEachOtherBack)
{
    // The group name put in is not always the caption that comes back. A single recipient drops it
    // ("Sales" gives a bare address and an empty caption), and three recipients without a name get
    // "3 Recipients" from their count.
    const struct {
        QStringList list;
        const char *group;
        const char *text;
        const char *caption;   // of ParseForwardRecipients
    } cases[] = {
        {{}, "Sales", "", ""},
        {L({"ann@example.com"}), "Sales", "ann@example.com", ""},
        {L({"Ann Lee <ann@example.com>"}), "", "Ann Lee <ann@example.com>", ""},
        {L({"a@x.com", "b@x.com", "c@x.com"}), "", "{3 Recipients} a@x.com,b@x.com,c@x.com", "3 Recipients"},
        {L({"a@x.com", "Bob <b@x.com>"}), "Sales team", "{Sales team} a@x.com,Bob <b@x.com>", "Sales team"},
        // A quoted name with a comma stays one recipient.
        {L({"\"Doe, Jane\" <j@x.com>", "b@x.com"}), "Pair", "{Pair} \"Doe, Jane\" <j@x.com>,b@x.com", "Pair"},
    };
    for (const auto &c : cases) {
        // The parser is fed the formatter's own output, so a change to the stored form in just one
        // of the two functions fails here. The list has to return exactly; the caption is whatever
        // stood in the braces.
        const QString text = FormatForwardRecipients(c.list, S(c.group));
        EXPECT_EQ(text, S(c.text)) << c.text;
        QStringList list;
        QString caption;
        ParseForwardRecipients(text, list, caption);
        EXPECT_EQ(list, c.list) << c.text;
        EXPECT_EQ(caption, S(c.caption)) << c.text;
    }
}

TEST(ForwardRecipientsText, SplitParseCaptionAndImageOfStoredTexts)
{
    const struct {
        const char *text;
        const char *rest, *group;
        QStringList list;
        const char *caption;       // GetForwardRecipientsCaption
        bool isList;
    } cases[] = {
        {"  ann@example.com  ", "ann@example.com", "", L({"ann@example.com"}), "ann@example.com", false},
        {"{Sales}   a@x.com,b@x.com", "a@x.com,b@x.com", "Sales", L({"a@x.com", "b@x.com"}), "\"Sales\" Group", true},
        {"{3 Recipients} a@x.com,b@x.com,c@x.com", "a@x.com,b@x.com,c@x.com", "3 Recipients",
         L({"a@x.com", "b@x.com", "c@x.com"}), "\"3 Recipients\" Group", true},
        // A list without braces reads with the count as its name; parts keep their blanks.
        {"a@x.com, b@x.com", "a@x.com, b@x.com", "", L({"a@x.com", " b@x.com"}), "\"2 Recipients\" Group", true},
        // A group of one.
        {"{Boss} boss@x.com", "boss@x.com", "Boss", L({"boss@x.com"}), "\"Boss\" Group", true},
        // An unclosed brace names no group.
        {"{Broken a@x.com", "{Broken a@x.com", "", L({"{Broken a@x.com"}), "\"\" Group", true},
        // The comma of a quoted name makes no list.
        {"\"Doe, Jane\" <j@x.com>", "\"Doe, Jane\" <j@x.com>", "", L({"\"Doe, Jane\" <j@x.com>"}),
         "\"Doe, Jane\" <j@x.com>", false},
        {"", "", "", {}, "", false},
    };
    for (const auto &c : cases) {
        QString rest, group;
        SplitForwardGroupText(S(c.text), rest, group);
        EXPECT_EQ(rest, S(c.rest)) << c.text;
        EXPECT_EQ(group, S(c.group)) << c.text;
        // The parsed caption is not compared. The caption column holds the display form instead,
        // which for a list is the name in quotes followed by "Group" and for a single recipient
        // the text itself.
        QStringList list;
        QString caption;
        ParseForwardRecipients(S(c.text), list, caption);
        EXPECT_EQ(list, c.list) << c.text;
        EXPECT_EQ(GetForwardRecipientsCaption(S(c.text)), S(c.caption)) << c.text;
        EXPECT_EQ(IsForwardRecipientList(S(c.text)), c.isList) << c.text;
        EXPECT_EQ(GetForwardRecipientsImageIndex(S(c.text)), c.isList ? 95 : 117) << c.text;
    }
}

TEST(ForwardRecipientsText, OnlyEntriesWithAnAddressAreAdded)
{
    const struct {
        const char *text;
        QStringList added;
    } cases[] = {
        {"", {}},
        {"ann@example.com", L({"ann@example.com"})},
        {"Ann <ann@example.com>", L({"Ann <ann@example.com>"})},
        {"{Sales} a@x.com,nobody,b@x.com", L({"a@x.com", "b@x.com"})},
        // Texts without any "@" give no address at all.
        {"{Friends} Ann,Bob", {}},
        {"just a name", {}},
    };
    for (const auto &c : cases) {
        // Starting with one entry shows that the function appends: the entry has to stay in front,
        // and has to survive texts that add nothing.
        QStringList list{QStringLiteral("kept@x.com")};
        AddForwardAddressesToList(S(c.text), list);
        EXPECT_EQ(list, QStringList{QStringLiteral("kept@x.com")} + c.added) << c.text;
    }
}

TEST(ForwardRecipientsText, RecentRecipientsMoveToTheTopAndStopAtFifty)
{
    SettingsGuard guard;
    Options().RecentFwd.clear();
    // Each call puts its recipient on top. After user0 to user59 the limit of 50 has pushed out
    // the ten oldest, which leaves user59 first and user10 last.
    for (int i = 0; i < 60; ++i)
        AddRecentForwardRecipients({QStringLiteral("user%1@x.com").arg(i)}, QString());
    ASSERT_EQ(Options().RecentFwd.size(), 50);
    EXPECT_EQ(Options().RecentFwd.first(), S("user59@x.com"));
    EXPECT_EQ(Options().RecentFwd.last(), S("user10@x.com"));

    // user30 is still among the 50 kept, in lower case. The match ignores case, so the old entry
    // is taken out, the new spelling goes on top and the size stays 50.
    AddRecentForwardRecipients({S("USER30@x.com")}, QString());
    EXPECT_EQ(Options().RecentFwd.size(), 50);
    EXPECT_EQ(Options().RecentFwd.first(), S("USER30@x.com"));
    // QStringList::count compares case by default, so it would find the old spelling if the entry
    // had been added without removing the first one.
    EXPECT_EQ(Options().RecentFwd.count(S("user30@x.com")), 0) << "moved, not doubled";

    AddRecentForwardRecipients(L({"a@x.com", "b@x.com"}), S("Team"));
    EXPECT_EQ(Options().RecentFwd.first(), S("{Team} a@x.com,b@x.com"));
    // Nothing chosen: nothing remembered.
    AddRecentForwardRecipients({}, S("Team"));
    // An empty recipient list is ignored even when a group name comes with it; otherwise a text
    // without any address would reach the recent list.
    EXPECT_EQ(Options().RecentFwd.first(), S("{Team} a@x.com,b@x.com"));
}

TEST(ForwardRecipientsText, TheSubmenuOffersAtMostFiveRecentSingleRecipientsThatAreNotQuick)
{
    const QStringList quick = L({"boss@x.com", "{Sales} a@x.com,b@x.com"});
    const QStringList recent = L({"BOSS@x.com", "{Sales} a@x.com,b@x.com", "{2 Recipients} c@x.com,d@x.com",
                                  "one@x.com", "Two <two@x.com>", "three@x.com", "four@x.com", "five@x.com",
                                  "six@x.com"});
    EXPECT_EQ(RecentForwardMenuEntries(recent, quick),
              L({"one@x.com", "Two <two@x.com>", "three@x.com", "four@x.com", "five@x.com"}));
    EXPECT_EQ(RecentForwardMenuEntries(recent, quick, 2), L({"one@x.com", "Two <two@x.com>"}));
    EXPECT_TRUE(RecentForwardMenuEntries({}, quick).isEmpty());
}

// ---- The dialog's rules -------------------------------------------------------------

TEST(ForwardDialogRules, RecipientsAreSortedAndEachOnce)
{
    const struct {
        QStringList checked;
        const char *memo;
        QStringList expected;
    } cases[] = {
        {{}, "b@x.com\r\nb@x.com\r\n\r\n  a@x.com  \n", L({"a@x.com", "b@x.com"})},
        {{}, "Zed@x.com\nzed@X.com", L({"Zed@x.com"})},
        {L({"{Sales} s1@x.com,noone,s2@x.com", "boss@x.com"}), "s2@x.com\nann@x.com",
         L({"ann@x.com", "boss@x.com", "s1@x.com", "s2@x.com"})},
        {{}, "   \n\n", {}},
        // A name with a bare comma is written so that the stored list keeps it whole.
        {{}, "Doe, Jane <jane@x.com>\n\"Roe, Ann\" <ann@x.com>", L({"\"Roe, Ann\" <ann@x.com>", "Jane Doe <jane@x.com>"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MultipleForwardRecipients(c.checked, S(c.memo)), c.expected) << c.memo;
    QStringList back;
    QString caption;
    ParseForwardRecipients(
        FormatForwardRecipients(MultipleForwardRecipients({}, S("Doe, Jane <jane@x.com>\nb@x.com")), S("G")), back,
        caption);
    EXPECT_EQ(back, L({"b@x.com", "Jane Doe <jane@x.com>"}));

    // The address decides whether there is a recipient at all. Both parts are trimmed, a blank
    // name leaves the bare address, and a name without an address gives an empty list.
    EXPECT_EQ(SingleForwardRecipients(S(" ann@x.com "), S("Ann Lee")), L({"Ann Lee <ann@x.com>"}));
    EXPECT_EQ(SingleForwardRecipients(S("ann@x.com"), S(" ")), L({"ann@x.com"}));
    EXPECT_TRUE(SingleForwardRecipients(S("  "), S("Ann")).isEmpty());
}

TEST(ForwardDialogRules, RefusalsOfOk)
{
    // A group name is demanded only when three things hold together: the multiple tab is used, the
    // group is to be kept, and there are at least two recipients. Blanks do not count as a name.
    // No recipients at all is refused on either tab.
    const struct {
        bool multiple, groupEnabled;
        const char *group;
        int count;
        const char *refusal;
    } cases[] = {
        {true, true, "", 2, "You have not specified a name for your recipient group."},
        {true, true, "  ", 3, "You have not specified a name for your recipient group."},
        {true, true, "", 1, ""},
        {true, false, "", 2, ""},
        {false, true, "", 2, ""},
        {true, true, "Team", 2, ""},
        {true, false, "", 0, "You have not specified an e-mail address."},
        {false, false, "", 0, "You have not specified an e-mail address."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ForwardRecipientsRefusal(c.multiple, c.groupEnabled, S(c.group), c.count), S(c.refusal))
            << c.multiple << c.groupEnabled << c.group << c.count;
    EXPECT_EQ(InvalidForwardRecipientQuestion(S("bad@")),
              S("The e-mail address that you specified (bad@) does not appear to be valid.  Are you sure you want "
                "to use it?"));
}

TEST(ForwardDialogRules, TheAddressCheckFollowsTheWarnOption)
{
    SettingsGuard guard;
    // The option is set explicitly both ways, so the outcome does not depend on the settings the
    // test starts with. "ann@example" is the telling case: refused while the option is on,
    // accepted while it is off.
    Options().chkCheckAddressesValid = true;
    EXPECT_TRUE(IsValidForwardRecipient(S("Ann <ann@example.com>")));
    EXPECT_FALSE(IsValidForwardRecipient(S("ann@example")));
    EXPECT_FALSE(IsValidForwardRecipient(S("a@")));
    // Without the warning only an "@" after the first character is needed.
    Options().chkCheckAddressesValid = false;
    EXPECT_TRUE(IsValidForwardRecipient(S("ann@example")));
    EXPECT_FALSE(IsValidForwardRecipient(S("@example.com")));
}

TEST(ForwardDialogRules, RecentRecipientsFillEachOther)
{
    // The group in the input is left out, which makes three entries of four. The quoted "Doe,
    // Jane" is kept under the name "Jane Doe", the form in which it is looked up below.
    const QList<RecentForwardRecipient> recent =
        RecentSingleForwardRecipients(L({"Ann Lee <ann@x.com>", "{Team} a@x.com,b@x.com", "bob@x.com", "\"Doe, Jane\" <jane@x.com>"}));
    ASSERT_EQ(recent.size(), 3);
    // The address is found in spite of its different case, so the name is filled in however the
    // user types the address.
    EXPECT_EQ(RecentNameForAddress(recent, S("ANN@x.com")), S("Ann Lee"));
    EXPECT_EQ(RecentNameForAddress(recent, S("bob@x.com")), QString());
    EXPECT_EQ(RecentAddressForName(recent, S("Ann Lee")), S("ann@x.com"));
    EXPECT_EQ(RecentAddressForName(recent, S("Jane Doe")), S("jane@x.com"));
    EXPECT_EQ(RecentAddressForName(recent, QString()), QString());
}

TEST(ForwardDialogRules, TheMultipleTabKeepsItsSizeWithinLimits)
{
    // Width and height are settled separately. The width is the larger of the remembered and the
    // single tab's width. The height is kept if it reaches 200 times the scale plus the two extra
    // heights passed below (70 + 30), else it becomes 380 times the scale plus the same 100. At
    // scale 2.0 the limit is 500: 299 turns into 860 while the width of 600 stays, and 520 is
    // kept.
    const struct {
        QSize remembered;
        int singleWidth;
        double scale;
        QSize expected;
    } cases[] = {
        {QSize(0, 0), 400, 1.0, QSize(400, 380 + 100)},        // never closed on it
        {QSize(300, 250), 400, 1.0, QSize(400, 380 + 100)},    // 250 < 200 + 100
        {QSize(600, 300), 400, 1.0, QSize(600, 300)},          // 300 >= 200 + 100
        {QSize(600, 299), 400, 2.0, QSize(600, 760 + 100)},    // 299 < 400 + 100 at 192 dpi
        {QSize(600, 520), 400, 2.0, QSize(600, 520)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MultipleForwardTabSize(c.remembered, c.singleWidth, 70, 30, c.scale), c.expected)
            << c.remembered.width() << "x" << c.remembered.height() << " @" << c.scale;
}

// ---- The dialog ---------------------------------------------------------------------

class ForwardDialogTest : public ::testing::Test {
protected:
    // Googletest constructs the fixture's members before calling SetUp, so guard has already
    // copied the settings when they are changed here. The recent and quick lists each mix single
    // recipients with a group, since the dialog treats the two differently.
    void SetUp() override
    {
        Options().RecentFwd = L({"Ann Lee <ann@example.com>", "{Team} t1@example.com,t2@example.com",
                                 "bob@example.com"});
        Options().lbxForwards = L({"boss@example.com", "{Sales} s1@example.com,s2@example.com"});
        // With the option off an address needs little more than an "@", so the example addresses
        // raise no question and "not-an-address" still does.
        Options().chkCheckAddressesValid = false;
    }
    SettingsGuard guard;
    // Records the message boxes and supplies the answers a test has queued, so refusals and
    // questions can be checked by text and kind.
    ScriptedPrompter prompter;
    QObject context;

    static QListWidgetItem *QuickItem(ForwardingRecipientsDialog *dlg, const QString &text)
    {
        for (int i = 0; i < dlg->cbxQuickForwardingRecipients->count(); ++i)
            if (ForwardingRecipientsDialog::EntryText(dlg->cbxQuickForwardingRecipients->item(i)) == text)
                return dlg->cbxQuickForwardingRecipients->item(i);
        return nullptr;
    }
    // Keeps the order of the list widget, so comparing the result checks the sorting as well as
    // the contents.
    static QStringList QuickTexts(ForwardingRecipientsDialog *dlg)
    {
        QStringList texts;
        for (int i = 0; i < dlg->cbxQuickForwardingRecipients->count(); ++i)
            texts << ForwardingRecipientsDialog::EntryText(dlg->cbxQuickForwardingRecipients->item(i));
        return texts;
    }
};

TEST_F(ForwardDialogTest, ControlsCaptionsAndTheRecentRecipientsInTheCombos)
{
    // Constructed directly instead of through AskForwardingRecipients, so nothing blocks and the
    // controls can be examined from the test body.
    ForwardingRecipientsDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), S("Specify Forwarding Recipients"));
    auto *tabs = dlg.findChild<QTabWidget *>(S("pgcForward"));
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), S("Single Recipient"));
    EXPECT_EQ(tabs->tabText(1), S("Multiple Recipients"));
    EXPECT_EQ(tabs->widget(0)->objectName(), S("tabSingleRecipient"));
    EXPECT_EQ(tabs->widget(1)->objectName(), S("tabMultipleRecipients"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // These are object names, looked up as QObject so that one loop serves controls of every
    // class.
    for (const char *name : {"lblSingleRecipHeading", "edtSingleEmail", "edtSingleName", "chkAddAddressToQuickForward",
                             "lblMultipleRecipHeading", "memMultipleEmails", "cbxQuickForwardingRecipients",
                             "chkAddGroupToQuickForward", "edtGroupName", "lnkEditQuickForward", "lnkClearSelection",
                             "popEditQuickForward", "btnOK", "btnCancel", "btnHelp"})
        EXPECT_TRUE(dlg.findChild<QObject *>(S(name))) << name;
    EXPECT_EQ(dlg.chkAddAddressToQuickForward->text(), S("Add this address to my Quick Forward list"));
    EXPECT_EQ(dlg.chkAddGroupToQuickForward->text(), S("Add this group to my Quick Forward list"));
    EXPECT_EQ(dlg.lnkEditQuickForward->text(), S("Edit Quick Recipients"));
    EXPECT_EQ(dlg.lnkClearSelection->text(), S("Clear Selection"));
    EXPECT_EQ(dlg.lblSingleRecipHeading->text(), S("Specify an email address for forwarding of the current message:"));
    EXPECT_TRUE(dlg.lblMultipleRecipHeading->text().startsWith(
        S("Specify the addresses to forward this message to (one per line), e.g. ")));
    QStringList menu;
    for (QAction *a : dlg.popEditQuickForward->actions())
        menu << a->text();
    EXPECT_EQ(menu, L({"Add Address...", "Edit Address...", "Delete Address..."}));
    EXPECT_TRUE(dlg.btnOK->isDefault());

    // The single recipients of the recent list fill the combos; lists do not.
    QStringList emails, names;
    // Ann's entry supplies an address and a name, Bob's only an address, and the team neither.
    // That is why the two combos end up with different lengths.
    for (int i = 0; i < dlg.edtSingleEmail->count(); ++i)
        emails << dlg.edtSingleEmail->itemText(i);
    for (int i = 0; i < dlg.edtSingleName->count(); ++i)
        names << dlg.edtSingleName->itemText(i);
    EXPECT_EQ(emails, L({"ann@example.com", "bob@example.com"}));
    EXPECT_EQ(names, L({"Ann Lee"}));
    EXPECT_EQ(dlg.edtSingleEmail->currentText(), QString());

    // The quick list shows captions with the images of the forwarding texts.
    ASSERT_EQ(dlg.cbxQuickForwardingRecipients->count(), 2);
    EXPECT_EQ(dlg.cbxQuickForwardingRecipients->item(0)->text(), S("boss@example.com"));
    EXPECT_EQ(dlg.cbxQuickForwardingRecipients->item(1)->text(), S("\"Sales\" Group"));
    EXPECT_FALSE(dlg.cbxQuickForwardingRecipients->item(1)->icon().isNull());

    // Typing a known address fills its name, and a known name its address.
    QTest::keyClicks(dlg.edtSingleEmail->lineEdit(), S("ann@example.com"));
    EXPECT_EQ(dlg.edtSingleName->currentText(), S("Ann Lee"));
    // Both fields have to be emptied first. Otherwise the address left from the first half would
    // satisfy the check of the second without any lookup by name.
    dlg.ClearSelection();
    QTest::keyClicks(dlg.edtSingleName->lineEdit(), S("Ann Lee"));
    EXPECT_EQ(dlg.edtSingleEmail->currentText(), S("ann@example.com"));

    // The group name follows its check box while that is shown.
    EXPECT_FALSE(dlg.edtGroupName->isEnabled());
    dlg.chkAddGroupToQuickForward->setChecked(true);
    EXPECT_TRUE(dlg.edtGroupName->isEnabled());

    // Help opens the dialog's own page (or says that it is missing).
    RecordingHelpViewer help;
    // The viewer is declared before the object that installs it, so it is destroyed after it and
    // the installed pointer does not outlive its target within this scope.
    ScopedService<HelpViewer> installedHelp(&ProgramServices::helpViewer, &help);
    QTest::mouseClick(dlg.btnHelp, Qt::LeftButton);
    ASSERT_EQ(help.pages.size(), 1);
    EXPECT_TRUE(help.pages.first().path().endsWith(S("/index23.htm")));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ForwardDialogTest, ASingleRecipientTypedAndConfirmed)
{
    // Filled beforehand to show that the result replaces the caller's list instead of being
    // appended to it.
    QStringList list{S("stale@example.com")};
    // Registered before AskForwardingRecipients, which does not return until the dialog is closed;
    // the handler does the typing and the closing click in the meantime.
    WhenModal<ForwardingRecipientsDialog>(&context, [](ForwardingRecipientsDialog *dlg) {
        // Chosen explicitly because the tab shown at opening can depend on the remembered
        // settings.
        dlg->pgcForward->setCurrentWidget(dlg->tabSingleRecipient);
        QTest::keyClicks(dlg->edtSingleEmail->lineEdit(), S("carol@example.com"));
        QTest::keyClicks(dlg->edtSingleName->lineEdit(), S("Carol King"));
        dlg->chkAddAddressToQuickForward->setChecked(true);
        KeepScreenshot(dlg, QStringLiteral("forward-single"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(AskForwardingRecipients(list));
    EXPECT_EQ(list, L({"Carol King <carol@example.com>"}));
    EXPECT_TRUE(prompter.calls().isEmpty());
    // Added to the quick list, which stays sorted.
    EXPECT_EQ(Options().lbxForwards,
              L({"boss@example.com", "Carol King <carol@example.com>", "{Sales} s1@example.com,s2@example.com"}));
}

TEST_F(ForwardDialogTest, OkIsRefusedUntilTheRecipientsAreComplete)
{
    QStringList list;
    // Set just before the last click, so the check after the dialog shows that the handler got
    // through all its stages.
    int step = 0;
    WhenModal<ForwardingRecipientsDialog>(&context, [this, &step](ForwardingRecipientsDialog *dlg) {
        // Nothing chosen.
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(prompter.messages(), L({"You have not specified an e-mail address."}));
        EXPECT_EQ(prompter.calls().last().kind, MsgKind::Information);

        // Several recipients to be added as a group need a name.
        dlg->pgcForward->setCurrentWidget(dlg->tabMultipleRecipients);
        // The repeated address counts once and the checked group adds two, which makes four
        // recipients. "not-an-address" is kept because typed lines, unlike the members of a group,
        // are not dropped for lacking an "@"; it is questioned later instead.
        TypeLines(dlg->memMultipleEmails, L({"dave@example.com", "not-an-address", "dave@example.com"}));
        QuickItem(dlg, S("{Sales} s1@example.com,s2@example.com"))->setCheckState(Qt::Checked);
        dlg->chkAddGroupToQuickForward->setChecked(true);
        KeepScreenshot(dlg, QStringLiteral("forward-multiple"));
        // Cleared before each further click, so that the next comparison sees only the messages of
        // that click.
        prompter.clear();
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(prompter.messages(), L({"You have not specified a name for your recipient group."}));

        // An invalid address is questioned; No keeps the dialog open.
        QTest::keyClicks(dlg->edtGroupName, S("Partners"));
        prompter.clear();
        // The answer has to be queued before the click, since the question is asked and answered
        // while the click is being handled.
        prompter.answer(mrNo);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        // One question for four recipients: the other three pass the check.
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls().first().text,
                  S("The e-mail address that you specified (not-an-address) does not appear to be valid.  Are you "
                    "sure you want to use it?"));
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Confirmation);
        EXPECT_EQ(prompter.calls().first().buttons, MsgButtons(mbYesNo));
        // Yes accepts it.
        prompter.clear();
        prompter.answer(mrYes);
        step = 1;
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(AskForwardingRecipients(list));
    EXPECT_EQ(step, 1);
    EXPECT_EQ(list, L({"dave@example.com", "not-an-address", "s1@example.com", "s2@example.com"}));
    EXPECT_TRUE(Options().lbxForwards.contains(
        S("{Partners} dave@example.com,not-an-address,s1@example.com,s2@example.com")));
    // The multiple tab is remembered with its size for the next opening.
    EXPECT_GT(Options().ForwardingDialogSizeY, 0);
    ForwardingRecipientsDialog next;
    // No recipients are passed in, so they cannot be what selects the multiple tab.
    next.SetRecipients({});
    EXPECT_EQ(next.pgcForward->currentWidget(), next.tabMultipleRecipients);
}

TEST_F(ForwardDialogTest, CancelAndEscGiveNothing)
{
    QStringList list{S("stale@example.com")};
    WhenModal<ForwardingRecipientsDialog>(&context, [](ForwardingRecipientsDialog *dlg) {
        QTest::keyClicks(dlg->edtSingleEmail->lineEdit(), S("eve@example.com"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskForwardingRecipients(list));
    EXPECT_TRUE(list.isEmpty());

    // Cancel differs between the two entry points: AskForwardingRecipients empties the caller's
    // list, EditForwardingRecipients leaves the caller's text as it was.
    QString text = S("{Sales} s1@example.com,s2@example.com");
    WhenModal<ForwardingRecipientsDialog>(&context, [](ForwardingRecipientsDialog *dlg) {
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(EditForwardingRecipients(text));
    EXPECT_EQ(text, S("{Sales} s1@example.com,s2@example.com"));
}

TEST_F(ForwardDialogTest, EditingAGroupOffersNeitherItselfNorTheQuickListControls)
{
    // Makes one member of the group a quick entry of its own, so that the dialog has to divide the
    // group between the check list and the memo.
    Options().lbxForwards << S("s1@example.com");
    QString text = S("{Sales} s1@example.com,s2@example.com");
    WhenModal<ForwardingRecipientsDialog>(&context, [](ForwardingRecipientsDialog *dlg) {
        EXPECT_TRUE(dlg->EditMode());
        EXPECT_EQ(dlg->pgcForward->currentWidget(), dlg->tabMultipleRecipients);
        // The group being edited is missing from the list, so it cannot be checked as a member of
        // itself.
        EXPECT_EQ(QuickTexts(dlg), L({"boss@example.com", "s1@example.com"}));
        // A recipient that is a quick entry is checked there, the others are typed.
        EXPECT_EQ(QuickItem(dlg, S("s1@example.com"))->checkState(), Qt::Checked);
        EXPECT_EQ(dlg->memMultipleEmails->toPlainText(), S("s2@example.com"));
        EXPECT_EQ(dlg->edtGroupName->text(), S("Sales"));
        EXPECT_TRUE(dlg->edtGroupName->isEnabled());
        EXPECT_TRUE(dlg->chkAddGroupToQuickForward->isHidden());
        // isHidden is used because this box sits on the tab that is not shown: isVisible would be
        // false there even if the box had not been hidden for edit mode.
        EXPECT_TRUE(dlg->chkAddAddressToQuickForward->isHidden());
        EXPECT_TRUE(dlg->lnkEditQuickForward->isHidden());
        EXPECT_TRUE(dlg->lnkClearSelection->isVisible());
        EXPECT_EQ(dlg->lblSingleRecipHeading->text(), S("Specify an email address to add to your Quick Forwarding list:"));
        EXPECT_TRUE(dlg->lblMultipleRecipHeading->text().startsWith(
            S("Specify the addresses to add as a group to your Quick Forwarding list (one per line), e.g. ")));
        KeepScreenshot(dlg, QStringLiteral("forward-edit-group"));
        // The single tab hides the clear link in this mode.
        dlg->pgcForward->setCurrentWidget(dlg->tabSingleRecipient);
        EXPECT_FALSE(dlg->lnkClearSelection->isVisible());
        dlg->pgcForward->setCurrentWidget(dlg->tabMultipleRecipients);

        // Typing starts at the cursor, so it is moved behind the existing address first. The empty
        // first item then supplies the Return that puts the new address on its own line.
        dlg->memMultipleEmails->moveCursor(QTextCursor::End);
        TypeLines(dlg->memMultipleEmails, L({"", "s3@example.com"}));
        dlg->edtGroupName->setText(S("Sales EU"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(EditForwardingRecipients(text));
    // The new text joins the checked quick entry (s1), the address already in the memo (s2) and
    // the typed one (s3) under the changed name.
    EXPECT_EQ(text, S("{Sales EU} s1@example.com,s2@example.com,s3@example.com"));
    EXPECT_EQ(Options().RecentFwd.first(), text);
    // Editing does not add to the quick list itself.
    EXPECT_FALSE(Options().lbxForwards.contains(text));
}

TEST_F(ForwardDialogTest, EditingASingleAddressAndClearingTheSelection)
{
    QString text = S("Ann Lee <ann@example.com>");
    WhenModal<ForwardingRecipientsDialog>(&context, [this](ForwardingRecipientsDialog *dlg) {
        EXPECT_EQ(dlg->pgcForward->currentWidget(), dlg->tabSingleRecipient);
        EXPECT_EQ(dlg->edtSingleEmail->currentText(), S("ann@example.com"));
        EXPECT_EQ(dlg->edtSingleName->currentText(), S("Ann Lee"));
        // Both the memo and the check list are filled before the link is clicked, so that clearing
        // is tested on the two sources of this tab as well as on the single address.
        dlg->pgcForward->setCurrentWidget(dlg->tabMultipleRecipients);
        dlg->memMultipleEmails->setPlainText(S("x@example.com"));
        QuickItem(dlg, S("boss@example.com"))->setCheckState(Qt::Checked);
        QTest::mouseClick(dlg->lnkClearSelection, Qt::LeftButton);
        EXPECT_TRUE(dlg->memMultipleEmails->toPlainText().isEmpty());
        EXPECT_EQ(QuickItem(dlg, S("boss@example.com"))->checkState(), Qt::Unchecked);
        EXPECT_TRUE(dlg->edtSingleEmail->currentText().isEmpty());
        // Nothing left to forward to.
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_EQ(prompter.messages(), L({"You have not specified an e-mail address."}));
        // The tab in front when OK is clicked supplies the result, so the single tab is brought
        // back before typing.
        dlg->pgcForward->setCurrentWidget(dlg->tabSingleRecipient);
        QTest::keyClicks(dlg->edtSingleEmail->lineEdit(), S("ann.lee@example.org"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(EditForwardingRecipients(text));
    // A bare address also shows that the name was cleared: a leftover "Ann Lee" would have been
    // written in front of it.
    EXPECT_EQ(text, S("ann.lee@example.org"));
}

TEST_F(ForwardDialogTest, TheQuickListIsEditedFromItsPopupMenu)
{
    // Counts the inner dialogs. A handler that never ran would leave it below 2, the one for
    // adding and the one for editing.
    int nested = 0;
    WhenModal<ForwardingRecipientsDialog>(&context, [this, &nested](ForwardingRecipientsDialog *dlg) {
        dlg->pgcForward->setCurrentWidget(dlg->tabMultipleRecipients);
        // Checked at the start so the steps below can show that the check survives both the
        // insertion of another entry and the renaming of this one.
        QuickItem(dlg, S("boss@example.com"))->setCheckState(Qt::Checked);

        // The link opens the menu.
        QTest::mouseClick(dlg->lnkEditQuickForward, Qt::LeftButton);
        EXPECT_TRUE(dlg->popEditQuickForward->isVisible());
        // The click returns with the menu still open; it is closed here so that it does not take
        // the mouse events of later steps.
        dlg->popEditQuickForward->hide();

        // Without a selection.
        dlg->cbxQuickForwardingRecipients->setCurrentItem(nullptr);
        dlg->pukEditQuickForward->trigger();
        dlg->pukDeleteQuickForward->trigger();
        EXPECT_EQ(prompter.messages(),
                  L({"You have not selected an address to edit", "You have not selected an address to delete"}));
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Error);

        // Add: a second dialog in edit mode, captioned for what it does.
        EXPECT_EQ(dlg->windowTitle(), S("Specify Forwarding Recipients"));
        // Armed before the trigger below, which blocks until the inner dialog closes.
        WhenInnerModal(dlg, [&nested](ForwardingRecipientsDialog *inner) {
            ++nested;
            EXPECT_TRUE(inner->EditMode());
            EXPECT_EQ(inner->windowTitle(), S("Add Quick Forward Address"));
            KeepScreenshot(inner, S("dlgForwardingAddress_add"));
            inner->pgcForward->setCurrentWidget(inner->tabSingleRecipient);
            QTest::keyClicks(inner->edtSingleEmail->lineEdit(), S("new@example.com"));
            QTest::mouseClick(inner->btnOK, Qt::LeftButton);
        });
        dlg->pukAddQuickForward->trigger();
        EXPECT_EQ(QuickTexts(dlg), L({"boss@example.com", "new@example.com", "{Sales} s1@example.com,s2@example.com"}));
        EXPECT_EQ(QuickItem(dlg, S("boss@example.com"))->checkState(), Qt::Checked) << "checks are kept";

        // Edit the checked entry in place: its check follows it.
        dlg->cbxQuickForwardingRecipients->setCurrentItem(QuickItem(dlg, S("boss@example.com")));
        WhenInnerModal(dlg, [&nested](ForwardingRecipientsDialog *inner) {
            ++nested;
            EXPECT_EQ(inner->windowTitle(), S("Edit Quick Forward Address"));
            EXPECT_EQ(inner->edtSingleEmail->currentText(), S("boss@example.com"));
            // Replaces the whole text. Key clicks would be inserted into the address that is
            // already there.
            inner->edtSingleEmail->setEditText(S("chief@example.com"));
            QTest::mouseClick(inner->btnOK, Qt::LeftButton);
        });
        dlg->pukEditQuickForward->trigger();
        EXPECT_EQ(QuickTexts(dlg), L({"chief@example.com", "new@example.com", "{Sales} s1@example.com,s2@example.com"}));
        EXPECT_EQ(QuickItem(dlg, S("chief@example.com"))->checkState(), Qt::Checked);

        // Delete asks first; No keeps it.
        dlg->cbxQuickForwardingRecipients->setCurrentItem(QuickItem(dlg, S("new@example.com")));
        prompter.clear();
        prompter.answer(mrNo);
        dlg->pukDeleteQuickForward->trigger();
        EXPECT_EQ(prompter.messages(), L({"Are you sure you want to remove the address, new@example.com?"}));
        EXPECT_EQ(QuickTexts(dlg).size(), 3);
        prompter.answer(mrYes);
        // The entry is still the current item after the No, so the command can be repeated without
        // selecting it again.
        dlg->pukDeleteQuickForward->trigger();
        EXPECT_EQ(QuickTexts(dlg), L({"chief@example.com", "{Sales} s1@example.com,s2@example.com"}));
        // A group is named as the list shows it.
        dlg->cbxQuickForwardingRecipients->setCurrentItem(
            QuickItem(dlg, S("{Sales} s1@example.com,s2@example.com")));
        prompter.clear();
        prompter.answer(mrNo);
        dlg->pukDeleteQuickForward->trigger();
        EXPECT_EQ(prompter.messages(),
                  L({"Are you sure you want to remove the group \"Sales\" from your Quick Forward list?"}));
        EXPECT_EQ(QuickTexts(dlg).size(), 2);
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    QStringList list;
    EXPECT_FALSE(AskForwardingRecipients(list));
    EXPECT_EQ(nested, 2);
    // The outer dialog was cancelled, yet the added, renamed and deleted entries stay in the quick
    // list. Cancel gives up the recipients chosen for the message, not the edits made to the list.
    EXPECT_EQ(Options().lbxForwards, L({"chief@example.com", "{Sales} s1@example.com,s2@example.com"}));
    // An unnamed list by its count.
    EXPECT_EQ(RemoveQuickForwardQuestion(S("{2 Recipients} a@example.com,b@example.com")),
              S("Are you sure you want to remove the group \"2 Recipients\" from your Quick Forward list?"));
}

TEST_F(ForwardDialogTest, TheTabsSizeTheWindow)
{
    // Zero stands for no remembered size, so the multiple tab takes its default height and the
    // result does not depend on earlier runs.
    Options().ForwardingDialogSizeX = 0;
    Options().ForwardingDialogSizeY = 0;
    ForwardingRecipientsDialog dlg;
    dlg.show();
    // Pending layout and resize events have to be handled before the size is read; the same goes
    // for each change of tab below.
    QApplication::processEvents();
    const QSize single = dlg.size();
    dlg.pgcForward->setCurrentWidget(dlg.tabMultipleRecipients);
    QApplication::processEvents();
    const QSize multiple = dlg.size();
    EXPECT_GE(multiple.width(), single.width());
    EXPECT_GT(multiple.height(), single.height());
    EXPECT_GE(dlg.memMultipleEmails->height(), 100);
    // The memo's half and the quick list's half of the tab.
    EXPECT_NEAR(dlg.pnlMultipleTop->height(), dlg.pnlMultipleBottom->height(), 2);
    dlg.pgcForward->setCurrentWidget(dlg.tabSingleRecipient);
    QApplication::processEvents();
    // Returning to the single tab has to restore its exact size, not keep the larger one of the
    // other tab.
    EXPECT_EQ(dlg.size(), single);
    dlg.reject();
}

// ---- The forward submenu -----------------------------------------------------------

TEST_F(ForwardDialogTest, TheSubmenuListsQuickThenRecentThenSpecify)
{
    Options().RecentFwd = L({"boss@example.com", "r1@example.com", "{Team} t1@example.com,t2@example.com",
                             "r2@example.com", "r3@example.com", "r4@example.com", "r5@example.com", "r6@example.com"});
    QMenu menu;
    // An old action that building the menu has to remove; it must not show up in the comparison
    // below.
    menu.addAction(S("left over"));
    QStringList clicked;
    // The handler reads the status tip because that carries the complete forwarding text, while
    // the visible text may be just a group's caption.
    const ForwardItemHandler handler = [&clicked](QAction *item) { clicked << item->statusTip(); };
    // Writes each action as "text|status tip" and a separator as "-", so a single comparison
    // covers order, captions and the texts to forward to.
    const auto items = [&menu] {
        QStringList texts;
        for (QAction *a : menu.actions())
            texts << (a->isSeparator() ? S("-") : a->text() + QLatin1Char('|') + a->statusTip());
        return texts;
    };
    Options().chkForwardIncludeRecent = true;
    BuildQuickForwardMenu(&menu, handler);
    EXPECT_EQ(items(), L({"boss@example.com|boss@example.com",
                          "\"Sales\" Group|{Sales} s1@example.com,s2@example.com", "-", "r1@example.com|r1@example.com",
                          "r2@example.com|r2@example.com", "r3@example.com|r3@example.com",
                          "r4@example.com|r4@example.com", "r5@example.com|r5@example.com", "-",
                          "Specify Recipients...|"}));
    menu.actions().at(1)->trigger();
    // The last item has an empty status tip, and that is how a handler can tell it from an entry
    // with recipients.
    menu.actions().last()->trigger();
    EXPECT_EQ(clicked, L({"{Sales} s1@example.com,s2@example.com", ""}));

    Options().chkForwardIncludeRecent = false;
    // Built again into the same menu, so this also shows that a rebuild replaces the earlier
    // items. Without the recent entries their separator goes too, leaving one instead of two.
    BuildQuickForwardMenu(&menu, handler);
    EXPECT_EQ(items(), L({"boss@example.com|boss@example.com",
                          "\"Sales\" Group|{Sales} s1@example.com,s2@example.com", "-", "Specify Recipients...|"}));
}

// ---- Forwarding from a submenu item ---------------------------------------------------

class ForwardFromMenuTest : public DataModuleFixture {
protected:
    // Returns the key of the new message. It is read after Post, while the table still stands on
    // the row just written.
    qint64 AddInbox(const QString &subject)
    {
        Table *inbox = dm->tblInbox;
        inbox->Append();
        inbox->FieldByName(FieldNames::Inbox::Subject).SetAsString(subject);
        inbox->FieldByName(FieldNames::Inbox::SenderEmail).SetAsString(S("client@example.com"));
        inbox->Post();
        return inbox->CurrentKey();
    }
    // Reads a single value without naming a row, so it suits tests that put one message in the
    // Outbox.
    QString OutboxRecipients()
    {
        return dm->DBVdr().SelectValue(S("SELECT ToRecipients FROM Outbox"), {}, QString()).toString();
    }
    QObject context;
};

TEST_F(ForwardFromMenuTest, AQuickGroupForwardsToItsAddressesAndIsRemembered)
{
    Options().RecentFwd.clear();
    const qint64 key = AddInbox(S("Quote please"));
    // Adding a second message moves the table off the first. The forward therefore has to find its
    // message by the key, and one row has to remain in the Inbox afterwards.
    AddInbox(S("Another"));
    // Built by hand in the form the submenu gives its items: the caption as text, the stored
    // recipients as status tip.
    QAction item(S("\"Sales\" Group"));
    item.setStatusTip(S("{Sales} s1@example.com,s2@example.com"));
    ASSERT_TRUE(ForwardFromMenuItem(&item, dm->tblInbox, key));
    EXPECT_EQ(RowCount(S("Outbox")), 1);
    // The Outbox takes the bare addresses, one per line with CR LF between them; the group name
    // goes only into the recent list, checked at the end.
    EXPECT_EQ(OutboxRecipients(), S("s1@example.com\r\ns2@example.com"));
    EXPECT_EQ(RowCount(S("Inbox")), 1) << "the forwarded message left the Inbox";
    EXPECT_EQ(Options().RecentFwd, L({"{Sales} s1@example.com,s2@example.com"}));
}

TEST_F(ForwardFromMenuTest, SpecifyRecipientsAsksAndCancelForwardsNothing)
{
    Options().RecentFwd.clear();
    const qint64 key = AddInbox(S("Quote please"));
    // No status tip is set, so there are no recipients to take from the item and the dialog has to
    // ask for them.
    QAction specify(S("Specify Recipients..."));
    WhenModal<ForwardingRecipientsDialog>(&context, [](ForwardingRecipientsDialog *dlg) {
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ForwardFromMenuItem(&specify, dm->tblInbox, key));
    // A cancelled dialog must leave no trace: no Outbox row and no recent entry. The message keeps
    // its key, which is used again below.
    EXPECT_EQ(RowCount(S("Outbox")), 0);
    EXPECT_TRUE(Options().RecentFwd.isEmpty());

    WhenModal<ForwardingRecipientsDialog>(&context, [](ForwardingRecipientsDialog *dlg) {
        dlg->pgcForward->setCurrentWidget(dlg->tabSingleRecipient);
        QTest::keyClicks(dlg->edtSingleEmail->lineEdit(), S("helper@example.com"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    // A null item is handled like one without recipients: the dialog opens, and its answer is used
    // for forwarding and remembered.
    EXPECT_TRUE(ForwardFromMenuItem(nullptr, dm->tblInbox, key));
    EXPECT_EQ(OutboxRecipients(), S("helper@example.com"));
    EXPECT_EQ(Options().RecentFwd, L({"helper@example.com"}));
}

} // namespace
