// The preview window driven as a user drives it: the example message typed,
// pasted or opened, the profile and products chosen, and the filled-in text
// read back from the read-only side.
#include "ReplyFixture.h"
#include "KeptScreenshot.h"
#include "WhenShown.h"
#include "../htmledit/EditorFixture.h"
#include "fields/ui/PreviewDialog.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/PreviewMessage.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/CheckedComboBox.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/PreviewDialog.h"
#include "respond/ui/RecipientsFrame.h"
#include "shared/ui/GlyphButton.h"

#include <QAction>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
// VR_SCREENSHOTS keeps a picture of the window for a look.
void KeepPicture(QWidget *widget, const char *name)
{
    // Only the settling depends on the variable; the call below runs either way.
    if (qEnvironmentVariableIsSet("VR_SCREENSHOTS"))
        QCoreApplication::sendPostedEvents();   // the layouts settle first
    KeepScreenshot(widget, QLatin1String(name));
}

// Closes the window when a check gives up early, so that a failure never
// leaves the test waiting on a modal window.
auto CloseOnExit(PreviewDialog *dlg)
{
    // The guard runs when the callback's scope ends, including the early return of a failed
    // ASSERT, which leaves only the lambda and not the test around it. Callers must keep the
    // result in a named variable: a discarded one would close the window at once.
    return qScopeGuard([dlg] {
        // On the normal path the test has already closed the window, and then nothing is left to
        // do here.
        if (dlg->isVisible())
            dlg->close();
    });
}

// Plain text needs no wait, while the HTML editor becomes ready some time later. This says nothing
// about a body having arrived; PreviewText checks HasBody for that.
bool Ready(MessageEditorFrame *frame) { return !frame->HTMLMode() || frame->IsHTMLEditorReady(); }

// The preview's body as text, once its editor has the document.
QString PreviewText(PreviewDialog *dlg)
{
    MessageEditorFrame *frame = dlg->PreviewMsgEditor;
    if (!frame->HTMLMode())
        return frame->GetPlainTextBody();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string. After a timeout the text is still read, so a second failure may follow the first.
    EXPECT_TRUE(WaitFor([&] { return frame->IsHTMLEditorReady() && frame->HasBody(); }, 40000));
    return frame->HTMLEditor->GetBodyText();
}
} // namespace

class PreviewDialogTest : public ReplyTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the options below are the ones the test runs with.
        ReplyTest::SetUp();
        Options().DefaultProfile = QStringLiteral("Sales");
        Options().lbxProfiles.clear();
        Options().lbxProducts.clear();
    }
};

TEST_F(PreviewDialogTest, AQuickTextIsFilledInForTheSampleCustomer)
{
    const QString priceList = WriteFile(QStringLiteral("prices.pdf"), "%PDF-1.4");
    // Proves that the callback ran. Without the check at the end, a window that never opened would
    // skip every expectation inside and the test would pass.
    bool shown = false;
    // Registered before the preview is opened, because that call does not return until the window
    // closes. The locals captured by reference are still alive while the callback runs.
    WhenShown<PreviewDialog>([&](PreviewDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Preview Quick Text"));
        EXPECT_EQ(dlg->lblHeading->text(), QStringLiteral("Preview Quick Text"));
        // The first update waits for the pause after the opening.
        EXPECT_TRUE(dlg->tmrUpdate->isActive());
        EXPECT_EQ(dlg->tmrUpdate->interval(), 333);
        // Empty before the first update, so the text found below can only come from UpdatePreview.
        EXPECT_TRUE(dlg->PreviewMsgEditor->GetPlainTextBody().isEmpty());
        // Updating directly saves waiting for the timer and also stops it, so no second update
        // follows from the opening.
        dlg->UpdatePreview();
        EXPECT_FALSE(dlg->tmrUpdate->isActive());
        EXPECT_EQ(PreviewText(dlg), QStringLiteral("Hello ") + PreviewSampleFirstName() + QStringLiteral("!"));
        // A quick text is no message of its own: no recipients, a reply's subject.
        EXPECT_TRUE(dlg->PreviewMsgRecipients->isHidden());
        // The example's own subject, "Inquiry about your products", with the reply prefix in
        // front.
        EXPECT_EQ(dlg->PreviewMsgRecipients->GetSubject(), QStringLiteral("RE: Inquiry about your products"));
        EXPECT_EQ(dlg->PreviewMsgEditor->Attachments->GetAttachments(), QStringList{priceList});
        EXPECT_FALSE(dlg->PreviewMsgEditor->Attachments->isHidden());
        // The example side starts collapsed; the user opens it.
        EXPECT_TRUE(dlg->ExampleMsgEditor->isHidden());
        KeepPicture(dlg, "preview_collapsed");
        QTest::mouseClick(dlg->imgExpand, Qt::LeftButton);
        EXPECT_FALSE(dlg->ExampleMsgEditor->isHidden());
        EXPECT_EQ(dlg->ExampleMsgRecipients->GetSenderAddress().Address, PreviewSampleCustomer().Address);
        EXPECT_EQ(dlg->ExampleMsgRecipients->edtTo->text(), QStringLiteral("Sam Seller <sales@vendor.example>"));
        KeepPicture(dlg, "preview_quick_text");
        // Closing the window lets PreviewQuickText below return.
        QTest::mouseClick(dlg->btnClose, Qt::LeftButton);
    });
    PreviewQuickText(false, QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%!"), {priceList});
    EXPECT_TRUE(shown);
}

TEST_F(PreviewDialogTest, AResponseAnswersTheMessageTheUserTypesWithTheProductItNames)
{
    // Both options are set before the window opens: the first has the products picked from the
    // example's text, the second copies the example's Cc to the reply.
    Options().chkGuessProducts = true;
    Options().chkIncludeCcRecips = true;
    bool shown = false;
    WhenShown<PreviewDialog>([&](PreviewDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Preview Response"));
        ASSERT_FALSE(dlg->pnlProduct->isHidden());
        // The example as it opens, still collapsed, asks about the one product.
        dlg->UpdatePreview();
        EXPECT_EQ(dlg->cmbProduct->Text(), QStringLiteral("Gizmo"));
        // The guess from the opening example is cleared, so that a later "Gizmo" must come from
        // the message typed below.
        dlg->cmbProduct->SetAll(false);
        QTest::mouseClick(dlg->imgExpand, Qt::LeftButton);
        // The example's editor must be ready before a body is set in it.
        ASSERT_TRUE(WaitFor([&] { return Ready(dlg->ExampleMsgEditor); }, 40000));
        // The user writes a customer's message: every change puts the update off.
        dlg->ExampleMsgRecipients->edtFrom->setEditText(QStringLiteral("Ann Lee <ann@customer.example>"));
        dlg->ExampleMsgRecipients->SetCc(QStringLiteral("bo@customer.example"));
        // Only the subject names the product, and in lower case; the body says just "one". The
        // guess therefore has to read the subject and ignore case to arrive at "Gizmo".
        dlg->ExampleMsgRecipients->SetSubject(QStringLiteral("Where is my gizmo?"));
        EXPECT_TRUE(dlg->tmrUpdate->isActive());
        dlg->ExampleMsgEditor->SetHTMLBody(QStringLiteral("<p>I ordered one last week.</p>"));
        // Waits again after the body is replaced, so that the update does not read an editor that
        // is still loading.
        ASSERT_TRUE(WaitFor([&] { return Ready(dlg->ExampleMsgEditor); }, 40000));
        dlg->UpdatePreview();
        EXPECT_EQ(dlg->cmbProduct->Text(), QStringLiteral("Gizmo"));
        EXPECT_FALSE(dlg->PreviewMsgRecipients->isHidden());
        EXPECT_EQ(dlg->PreviewMsgRecipients->edtTo->text(), QStringLiteral("Ann Lee <ann@customer.example>"));
        EXPECT_EQ(dlg->PreviewMsgRecipients->edtCC->text(), QStringLiteral("bo@customer.example"));
        EXPECT_EQ(dlg->PreviewMsgRecipients->GetSenderAddress().Address, QStringLiteral("sales@vendor.example"));
        // The response brings its own subject template, so the "Re:" is spelled as written there,
        // unlike the "RE:" a quick text gets.
        EXPECT_EQ(dlg->PreviewMsgRecipients->GetSubject(), QStringLiteral("Re: Where is my gizmo?"));
        EXPECT_EQ(PreviewText(dlg).trimmed(), QStringLiteral("Dear Ann, your Gizmo is on its way."));
        KeepPicture(dlg, "preview_response");

        // A product taken off by hand stays off until the example changes;
        // a second update does not copy the Cc again.
        dlg->cmbProduct->SetChecked(0, false);
        EXPECT_TRUE(dlg->tmrUpdate->isActive());
        // The example has not changed since the last update, so the products are not guessed again
        // and the cleared box stays clear.
        dlg->UpdatePreview();
        EXPECT_EQ(dlg->cmbProduct->Text(), QString());
        EXPECT_EQ(dlg->PreviewMsgRecipients->edtCC->text(), QStringLiteral("bo@customer.example"));
        // The HTML preview may still hold the earlier document for a moment, so the text is polled
        // until the product's name has gone.
        EXPECT_TRUE(WaitFor([&] { return !PreviewText(dlg).contains(QStringLiteral("Gizmo")); }, 40000));
        // A changed subject makes it a new example, and the next update guesses again, overriding
        // the choice made by hand.
        dlg->ExampleMsgRecipients->SetSubject(QStringLiteral("Where is my Gizmo now?"));
        dlg->UpdatePreview();
        EXPECT_EQ(dlg->cmbProduct->Text(), QStringLiteral("Gizmo"));
        dlg->close();
    });
    // The window is opened with an HTML body, which is why the callback waits for the editors.
    PreviewResponse(true, QStringLiteral("<p>Dear %MESSAGE_SENDER_FIRST_NAME%, your %PRODUCT_NAME% is on its way.</p>"),
                    QStringLiteral("Re: %MESSAGE_SUBJECT%"), {}, false, {}, QString(), QString(), QString(), QString());
    EXPECT_TRUE(shown);
}

TEST_F(PreviewDialogTest, AWebFormResponseAnswersTheAddressTheFormHolds)
{
    bool shown = false;
    WhenShown<PreviewDialog>([&](PreviewDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        shown = true;
        const SmtpAddress customer = PreviewSampleCustomer();
        EXPECT_EQ(dlg->ExampleMsgRecipients->GetSenderAddress().Name, QStringLiteral("Web Submission"));
        EXPECT_EQ(dlg->ExampleMsgRecipients->GetSubject(), QStringLiteral("Contact form"));
        dlg->UpdatePreview();
        // The recipient is put together from the form's Name and Email lines; the message's own
        // sender is "Web Submission" and gets no reply.
        EXPECT_EQ(dlg->PreviewMsgRecipients->edtTo->text(), customer.Name + QStringLiteral(" <") + customer.Address +
                                                                 QLatin1Char('>'));
        // The example's line reads "Comments: EXAMPLE COMMENTS"; what follows the delimiter ": "
        // is the field's value.
        EXPECT_EQ(PreviewText(dlg), QStringLiteral("Thanks for: EXAMPLE COMMENTS"));
        // The template has no fields, so it is used as it stands, without a reply prefix.
        EXPECT_EQ(dlg->PreviewMsgRecipients->GetSubject(), QStringLiteral("Your message"));
        dlg->close();
    });
    // After the flag for a web form come the field names, the delimiter, the address field, the
    // name field and the subject that submissions carry.
    PreviewResponse(false, QStringLiteral("Thanks for: %MESSAGE_WEB_FORM_FIELD:Comments%"),
                    QStringLiteral("Your message"), {}, true,
                    {QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Comments")}, QStringLiteral(": "),
                    QStringLiteral("Email"), QStringLiteral("Name"), QStringLiteral("Contact form"));
    EXPECT_TRUE(shown);
}

TEST_F(PreviewDialogTest, AMessageOpenedFromAFileIsTheExample)
{
    // The empty line ends the headers; what follows it is the body that %MESSAGE_BODY% has to
    // give.
    const QString eml = WriteFile(QStringLiteral("question.eml"),
                                  "From: Ann Lee <ann@customer.example>\r\n"
                                  "To: sales@vendor.example\r\n"
                                  "Subject: Order 1234 has not arrived\r\n"
                                  "Content-Type: text/plain; charset=utf-8\r\n"
                                  "\r\n"
                                  "Where is order 1234?\r\n");
    bool shown = false;
    WhenShown<PreviewDialog>([&](PreviewDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        shown = true;
        QTest::mouseClick(dlg->imgExpand, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Ready(dlg->ExampleMsgEditor); }, 40000));
        // The file name is queued before the command is triggered, since the command asks for it
        // while it runs.
        prompter.answerText(eml);
        dlg->tbiOpenMessage->trigger();
        EXPECT_EQ(dlg->ExampleMsgRecipients->GetSubject(), QStringLiteral("Order 1234 has not arrived"));
        EXPECT_TRUE(dlg->tmrUpdate->isActive());
        dlg->UpdatePreview();
        // Trimmed, because the body in the file ends with a line break.
        EXPECT_EQ(PreviewText(dlg).trimmed(),
                  QStringLiteral("About \"Order 1234 has not arrived\": Where is order 1234?"));
        dlg->close();
    });
    PreviewSnippet(false, QStringLiteral("About \"%MESSAGE_SUBJECT%\": %MESSAGE_BODY%"));
    EXPECT_TRUE(shown);
}
