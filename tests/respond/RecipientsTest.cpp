/*
 * Checks how recipient text is split, validated and extended, first through the free functions and
 * then through the frame that shows it. Recipients travel as comma-separated text in which commas
 * inside quotes do not separate, and the frame hands them back as lists. Questions and notices go
 * to a scripted prompter, so a test sets its answer before the call and reads the recorded
 * messages afterwards. The send method, the blocked texts and the ignored addresses come from the
 * global Options(), which tests set before the calls that depend on them. The last test fills the
 * frame from a table row, where addresses are stored one a line.
 */
#include "ScriptedPrompter.h"
#include "KeptScreenshot.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "respond/RecipientLists.h"
#include "settings/LiveSettings.h"
#include "WhenModal.h"
#include "respond/ui/RecipientsFrame.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "DataModuleFixture.h"
#include "data/FieldNames.h"
#include "platform/Table.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Tests on this fixture change the global settings freely. The copy is taken when the fixture is
// built, before the services and the prompter declared below it, and is put back in TearDown while
// those members still exist, so one test's options do not reach the next.
class Recipients : public ::testing::Test {
protected:
    void TearDown() override { Options() = saved; }
    LiveSettings saved = Options();
    TestAppServices services;
    ScriptedPrompter prompter;
};

TEST(SplitRecipientField, SplitsAtCommasOutsideQuotes)
{
    struct Case {
        const char *field;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a@x.com", {"a@x.com"}},
        {"a@x.com, b@x.com", {"a@x.com", " b@x.com"}},
        {"a@x.com,", {"a@x.com", ""}},
        {"\"Smith, John\" <j@example.com>", {"\"Smith, John\" <j@example.com>"}},
        {"\"Smith, John\" <j@example.com>,\"Lee, Ann\" <a@example.com>",
         {"\"Smith, John\" <j@example.com>", "\"Lee, Ann\" <a@example.com>"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitRecipientField(QString::fromLatin1(c.field)), c.items) << c.field;
}

TEST_F(Recipients, ValidationAsksAboutDoubtfulAddresses)
{
    Options().SetCheckAddressesValid(false);
    Options().lbxExceptions = QStringList{QStringLiteral("hotmial")};
    QStringList to, cc, bcc;

    // A trailing comma gives an empty item, which is offered to the user; No fails.
    prompter.answer(mrNo);
    EXPECT_FALSE(ValidateRecipientFields(QStringLiteral("a@x.com,"), QString(), QString(), to, cc, bcc));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("An address in the To field does not appear to be valid: \r\n\r\nAre you sure you want "
                             "to use it?"));

    // Yes keeps the item; blocked text is named as such.
    prompter.clear();
    prompter.answer(mrYes);
    EXPECT_TRUE(ValidateRecipientFields(QStringLiteral("a@x.com"), QStringLiteral("ann@hotmial.com"), QString(), to,
                                        cc, bcc));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An address in the Cc field contains text that you have blocked in Options: "
                                         "ann@hotmial.com\r\n\r\nAre you sure you want to use it?")});
    EXPECT_EQ(to, QStringList{QStringLiteral("a@x.com")});
    EXPECT_EQ(cc, QStringList{QStringLiteral("ann@hotmial.com")});

    // A quoted name with a comma is one good recipient.
    prompter.clear();
    // No answer is scripted here, since a good address must not lead to a question.
    EXPECT_TRUE(ValidateRecipientFields(QString(), QString(), QStringLiteral("\"Smith, John\" <j@example.com>"), to,
                                        cc, bcc));
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(bcc, QStringList{QStringLiteral("\"Smith, John\" <j@example.com>")});

    // Items typed with blanks after the commas (first, middle and last) are
    // the recipients themselves.
    prompter.clear();
    EXPECT_TRUE(ValidateRecipientFields(QStringLiteral(" a@x.com, \"Smith, John\" <j@example.com> ,\tb@y.com "),
                                        QStringLiteral("Carol Jones <carol@localhost>, tim@example.org"), QString(), to,
                                        cc, bcc));
    EXPECT_TRUE(prompter.calls().isEmpty());
    // The same lists were filled by the calls above. An exact match shows that a call replaces
    // their contents instead of adding to them.
    EXPECT_EQ(to, (QStringList{QStringLiteral("a@x.com"), QStringLiteral("\"Smith, John\" <j@example.com>"),
                               QStringLiteral("b@y.com")}));
    EXPECT_EQ(cc, (QStringList{QStringLiteral("Carol Jones <carol@localhost>"), QStringLiteral("tim@example.org")}));

    // Nothing at all.
    prompter.clear();
    // With no recipient in the three fields there is nothing to confirm, so validation fails with
    // a notice of kind Information and needs no scripted answer.
    EXPECT_FALSE(ValidateRecipientFields(QString(), QString(), QString(), to, cc, bcc));
    EXPECT_EQ(prompter.messages(), QStringList{NoRecipientsText});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Information);
}

TEST_F(Recipients, AddingSkipsIgnoredAddressesAndDomains)
{
    Options().lbxIgnoredAddresses = QStringList{QStringLiteral("*@spam.com"), QStringLiteral("noreply@x.com")};
    const QStringList addresses{QStringLiteral("a@spam.com"), QStringLiteral("b@x.com"),
                                QStringLiteral("noreply@x.com"), QStringLiteral("c@SPAM.com")};
    EXPECT_EQ(AppendRecipients(QString(), addresses, true), QStringLiteral("b@x.com"));
    // False bypasses the ignore list. The new addresses follow the existing text, joined by commas
    // without blanks and in their given order.
    EXPECT_EQ(AppendRecipients(QStringLiteral("z@y.com"), addresses, false),
              QStringLiteral("z@y.com,a@spam.com,b@x.com,noreply@x.com,c@SPAM.com"));
}

// ---- the frame ----------------------------------------------------------------------

TEST_F(Recipients, FrameShowsTheRowsTheSendingMethodAllows)
{
    // From is shown only if the caller asks for it and the method is not smLocalMailProgram; the
    // third case asks for it and still gets none. Bcc follows the caller's flag alone.
    struct Case {
        int sendMethod;
        bool showFrom, showBcc;
        bool fromShown;
    } cases[] = {
        {smSMTP, true, true, true},
        {smDirect, true, false, true},
        {smLocalMailProgram, true, true, false},
        {smSMTP, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sendMethod);
        Options().SendMethod = c.sendMethod;
        RecipientsFrame frame;
        frame.resize(500, 100);
        frame.Setup(MakeSmtpAddress(QStringLiteral("support@example.com"), QStringLiteral("Support Desk")), c.showFrom,
                    c.showBcc);
        // Qt reports a child widget as visible only once its parent is shown, so this must come
        // before the isVisible() checks.
        frame.show();
        EXPECT_EQ(frame.IsFromVisible(), c.fromShown);
        EXPECT_EQ(frame.findChild<QWidget *>(QStringLiteral("pnlFrom"))->isVisible(), c.fromShown);
        EXPECT_EQ(frame.findChild<QWidget *>(QStringLiteral("pnlBCC"))->isVisible(), c.showBcc);
        // Holds the bottom edge of the last visible row. Each visible row must start at or below
        // it: after a row at y 0 with height 25, the next needs y of at least 25. Hidden rows are
        // skipped.
        int rows = 0;
        for (const char *name : {"pnlFrom", "pnlRecipients", "pnlBCC", "pnlSubject"}) {
            auto *row = frame.findChild<QWidget *>(QString::fromLatin1(name));
            if (row->isVisible()) {
                EXPECT_GE(row->y(), rows) << name << ": rows are stacked in order";
                rows = row->y() + row->height();
            }
        }
        // The frame must end exactly where its last visible row does, whatever height it was given
        // before, so hidden rows leave no gap.
        EXPECT_EQ(frame.height(), rows);
        if (c.sendMethod == smSMTP && c.showFrom && c.showBcc)
            KeepScreenshot(&frame, QStringLiteral("e1_recipients"));
    }
}

TEST_F(Recipients, FrameFieldsListsAndDialogs)
{
    Options().SendMethod = smSMTP;
    RecipientsFrame frame;
    frame.Setup(SmtpAddress(), true, true);
    frame.show();
    // Click focus keeps To out of the Tab order while a click still reaches it. Subject must not
    // be limited that way.
    EXPECT_EQ(frame.findChild<QLineEdit *>(QStringLiteral("edtTo"))->focusPolicy(), Qt::ClickFocus);
    EXPECT_NE(frame.findChild<QLineEdit *>(QStringLiteral("edtSubject"))->focusPolicy(), Qt::ClickFocus);

    frame.AddRecipients(RecipientsFrame::rkTo, {QStringLiteral("\"Smith, John\" <j@example.com>")}, false);
    frame.AddRecipients(RecipientsFrame::rkTo, {QStringLiteral("ann@example.com")}, false);
    frame.AddRecipients(RecipientsFrame::rkCc, {QStringLiteral("cc@example.com")}, false);
    EXPECT_EQ(frame.findChild<QLineEdit *>(QStringLiteral("edtTo"))->text(),
              QStringLiteral("\"Smith, John\" <j@example.com>,ann@example.com"));
    // The joined text holds two commas but only two recipients, because the one in "Smith, John"
    // is quoted.
    EXPECT_EQ(frame.GetToList().size(), 2);
    EXPECT_EQ(frame.GetCcList(), QStringList{QStringLiteral("cc@example.com")});
    EXPECT_TRUE(frame.GetBccList().isEmpty());
    EXPECT_TRUE(frame.ValidateRecipients());
    EXPECT_TRUE(prompter.calls().isEmpty());

    // An empty From gives the default sender.
    Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("me@example.com"), QString());
    // The default address was set after Setup, so the frame has to look it up when the sender is
    // asked for, not when it is set up.
    frame.findChild<QComboBox *>(QStringLiteral("edtFrom"))->setEditText(QString());
    EXPECT_EQ(frame.GetSenderAddress().Address, QStringLiteral("me@example.com"));

    // Bcc... edits the field in the address-list dialog.
    QString prompt;
    // Registered before the click, because the handler has to fill in and accept the dialog while
    // it is open. Once the click returns, prompt is set and the Bcc field can be checked.
    WhenModal<AddressListDialog>(&frame, [&](AddressListDialog *dlg) {
        prompt = dlg->lblMessage->text();
        // The dialog takes one address a line; the frame turns the two lines into two Bcc
        // recipients.
        dlg->memEmailList->setPlainText(QStringLiteral("hidden@example.com\nsecond@example.com"));
        dlg->accept();
    });
    QTest::mouseClick(frame.findChild<QPushButton *>(QStringLiteral("btnAddBCC")), Qt::LeftButton);
    EXPECT_EQ(prompt, QStringLiteral("Specify any recipients that will be sent a (hidden) copy of the current message"));
    EXPECT_EQ(frame.GetBccList(), (QStringList{QStringLiteral("hidden@example.com"), QStringLiteral("second@example.com")}));

    frame.ClearRecipients();
    EXPECT_FALSE(frame.ValidateRecipients());
    // The prompter was not cleared in this test, so a single message also shows that the steps
    // before this one raised none.
    EXPECT_EQ(prompter.messages(), QStringList{NoRecipientsText});
}

// ---- recipients of a stored message ----------------------------------------------------

class StoredRecipients : public DataModuleFixture {};

TEST_F(StoredRecipients, LoadedFromTheCurrentRowOfATable)
{
    Options().SendMethod = smSMTP;
    Options().lbxIgnoredAddresses = QStringList{QStringLiteral("*@spam.com")};
    Table *outbox = dm->tblOutbox;
    // Stores a row and returns its Index, read after Post while the table still stands on that
    // row. The tests below find the row again by this number.
    auto add = [&](const QString &to, const QString &cc, const QString &bcc) {
        outbox->Append();
        outbox->FieldByName(FieldNames::Message::ToRecipients).SetAsString(to);
        outbox->FieldByName(FieldNames::Message::CCRecipients).SetAsString(cc);
        outbox->FieldByName(FieldNames::Message::BCCRecipients).SetAsString(bcc);
        outbox->Post();
        return outbox->FieldByName(QStringLiteral("Index")).AsInteger();
    };
    // One address a line, CR LF or LF, blank lines and a quoted name with a comma.
    const int full = add(QStringLiteral("\"Smith, John\" <j@example.com>\r\nann@example.com\r\n"),
                         QStringLiteral("cc@example.com\n\nbad@spam.com"),
                         QStringLiteral("hidden@SPAM.com\r\nbcc@example.com"));
    // Adding this row moves the table off the full one, so each load below is preceded by a Locate
    // where the row has to change.
    const int empty = add(QString(), QString(), QString());

    RecipientsFrame frame;
    frame.Setup(SmtpAddress(), true, true);
    frame.show();
    // Leftovers that loading must replace, not extend.
    frame.SetTo(QStringLiteral("old@example.com"));
    frame.SetBcc(QStringLiteral("old-bcc@example.com"));

    ASSERT_TRUE(outbox->Locate(QStringLiteral("Index"), full));
    frame.LoadRecipients(*outbox, false);
    EXPECT_EQ(frame.edtTo->text(), QStringLiteral("\"Smith, John\" <j@example.com>,ann@example.com"));
    EXPECT_EQ(frame.GetToList(),
              (QStringList{QStringLiteral("\"Smith, John\" <j@example.com>"), QStringLiteral("ann@example.com")}));
    EXPECT_EQ(frame.GetCcList(), (QStringList{QStringLiteral("cc@example.com"), QStringLiteral("bad@spam.com")}));
    EXPECT_EQ(frame.GetBccList(), (QStringList{QStringLiteral("hidden@SPAM.com"), QStringLiteral("bcc@example.com")}));

    // Ignored addresses and domains are left out when asked.
    frame.LoadRecipients(*outbox, true);
    // Still two after a second load of the same row, so loading does not add to what was there.
    EXPECT_EQ(frame.GetToList().size(), 2);
    EXPECT_EQ(frame.GetCcList(), QStringList{QStringLiteral("cc@example.com")});
    EXPECT_EQ(frame.GetBccList(), QStringList{QStringLiteral("bcc@example.com")});

    // A row without recipients empties every field.
    ASSERT_TRUE(outbox->Locate(QStringLiteral("Index"), empty));
    frame.LoadRecipients(*outbox, true);
    EXPECT_EQ(frame.edtTo->text(), QString());
    EXPECT_EQ(frame.edtCC->text(), QString());
    EXPECT_EQ(frame.edtBCC->text(), QString());
    EXPECT_TRUE(prompter.calls().isEmpty());
}

} // namespace
