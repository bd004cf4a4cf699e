// "Edit Text" driven as a user drives it: fields, conditional text and
// default values inserted from its Fields menu, files dropped, the text saved
// or the changes given up, and every command of its toolbar chosen once.
#include "RecordingDesktop.h"
#include "RecordingHelpViewer.h"
#include "KeptScreenshot.h"
#include "ReplyFixture.h"
#include "WhenShown.h"
#include "../htmledit/EditorFixture.h"
#include "fields/Personalization.h"
#include "fields/ui/BodyEditorDialog.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "fields/ui/SelectFieldDialog.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/BodyEditorDialog.h"
#include "respond/ui/EditorToolbarDock.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/PreviewDialog.h"
#include "shared/ui/GlyphButton.h"
#include "shared/ui/PriorityToolBar.h"
#include "shared/ui/StringGrid.h"
#include "shared/ui/UrlTextEdit.h"

#include <QAction>
#include <QScopeGuard>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {
// The pending layout events are delivered only when VR_SCREENSHOTS is set, so an ordinary run
// keeps its own event order and only a picture run pays for settling the layout.
void KeepPicture(QWidget *widget, const char *name)
{
    if (qEnvironmentVariableIsSet("VR_SCREENSHOTS"))
        QCoreApplication::sendPostedEvents();   // the layouts settle first
    KeepScreenshot(widget, QLatin1String(name));
}

// Plain text has no page to load, so the wait ends at once outside HTML mode. In HTML mode it
// polls until the engine reports ready or the limit runs out, and callers assert the result,
// because commands sent to a page still loading would make the later checks meaningless.
bool WaitReady(BodyEditorDialog *dlg)
{
    return WaitFor([dlg] { return !dlg->Editor->HTMLMode() || dlg->Editor->IsHTMLEditorReady(); }, 40000);
}

// The items of the Fields menu above "Web Form Fields", by their hint (the token).
QStringList FieldTokens(BodyEditorDialog *dlg)
{
    // The signal is sent by hand because the menu is filled when it is about to open; this way the
    // items exist without a popup on screen.
    Q_EMIT dlg->tbiInsertFields->aboutToShow();
    QStringList tokens;
    // The walk stops at the submenu's own action, so names of web form fields never get into the
    // list. Items are compared by tooltip, as the visible label also carries a description.
    for (QAction *a : dlg->tbiInsertFields->actions()) {
        if (a == dlg->tbiWebFormFields->menuAction())
            break;
        tokens << a->toolTip();
    }
    return tokens;
}

// Closes the editor when a check gives up early, so that a failure never
// leaves the test waiting on a modal window.
auto CloseOnExit(BodyEditorDialog *dlg)
{
    // The guard has to be kept in a named variable, or it would fire at once. It also runs when an
    // ASSERT returns from the lambda, and the visibility check keeps it from choosing Cancel a
    // second time in a window the test has closed already.
    return qScopeGuard([dlg] {
        if (dlg->isVisible())
            dlg->tbitCancel->trigger();
    });
}

QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Searches the top level of the menu only, not its submenus, and gives null when no tooltip
// matches. The menu must have been filled through aboutToShow before, so callers announce the
// opening first and assert the result.
QAction *FieldItem(QMenu *menu, const QString &token)
{
    for (QAction *a : menu->actions())
        if (a->toolTip() == token)
            return a;
    return nullptr;
}
} // namespace

class BodyEditorDialogTest : public ReplyTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the options set below are the ones the test body starts
        // with. Tests that need other values set them themselves before they open the editor.
        ReplyTest::SetUp();
        Options().CheckSpellingBeforeSending = false;
        Options().lbxProducts.clear();
    }
};

// Three entry points open the same editor with different permissions. Each case opens it, reads
// the menu twice, looks at the field picker and cancels. The run function blocks while the window
// is open, so the checks are handed to WhenShown before it is called.
TEST_F(BodyEditorDialogTest, TheFieldsMenuOffersWhatTheKindOfTextTakes)
{
    struct Case {
        const char *what;
        std::function<bool()> run;
        // What is expected to be offered: the %START% token, the product tokens and a visible web
        // form submenu. The products flag is also an input, since the loop copies it into the
        // option before the window opens.
        bool start, products, webForm;
    };
    // One text and one attachment list serve all the cases, which works because every case ends in
    // Cancel.
    QString text;
    QStringList attachments;
    // The second name holds a space on purpose: the label shows "Order No" as it is, while its
    // token must read Order_No.
    const QStringList form{QStringLiteral("Email"), QStringLiteral("Order No")};
    const Case cases[] = {
        {"a response with a web form and products",
         [&] {
             return EditResponseBody(false, QStringLiteral("Edit Response Plain Text Body"), text, QString(), attachments,
                                     true, form, QStringLiteral(": "), QStringLiteral("Email"), QString(), QString());
         },
         true, true, true},
        {"a quick text without products",
         [&] { return EditQuickTextBody(false, QStringLiteral("Edit Quick Text"), text, attachments); }, false, false,
         false},
        {"a snippet", [&] { return EditSnippetText(false, QStringLiteral("Snippet"), text); }, false, true, false},
    };
    for (const Case &c : cases) {
        // Set before the window opens, because the set of fields offered depends on it: true for
        // the response and the snippet, false for the quick text.
        Options().chkGuessProducts = c.products;
        WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
            const auto closing = CloseOnExit(dlg);
            const QStringList tokens = FieldTokens(dlg);
            EXPECT_EQ(tokens.contains(QStringLiteral("%START%")), c.start) << c.what;
            EXPECT_EQ(tokens.contains(QStringLiteral("%PRODUCT_NAME%")), c.products) << c.what;
            EXPECT_TRUE(tokens.contains(QStringLiteral("%MESSAGE_SENDER_FIRST_NAME%"))) << c.what;
            // The submenu's action is checked for visibility, not for presence: it is there in
            // every case, and FieldTokens relies on it as the end mark of its walk.
            EXPECT_EQ(dlg->tbiWebFormFields->menuAction()->isVisible(), c.webForm) << c.what;
            // Built once: a second opening adds nothing.
            EXPECT_EQ(FieldTokens(dlg), tokens) << c.what;
            // Two names were passed in, so exactly two items are expected, in the order given;
            // index 1 is the one whose name has to be rewritten for the token.
            if (c.webForm) {
                EXPECT_EQ(dlg->tbiWebFormFields->actions().size(), 2);
                EXPECT_EQ(dlg->tbiWebFormFields->actions().at(1)->text(),
                          QStringLiteral("Order No (%MESSAGE_WEB_FORM_FIELD:Order_No%)"));
            }
            // The picker offers START by the same rule.
            WhenShown<SelectFieldDialog>([&](SelectFieldDialog *picker) {
                // The category is chosen first, since the list of fields follows it; with a
                // narrower category START could be absent for a reason other than the rule under
                // test.
                picker->cmbCategory->setCurrentIndex(picker->cmbCategory->findText(QStringLiteral("All Fields")));
                EXPECT_EQ(ListTexts(picker->lstFields).contains(QStringLiteral("START")), c.start) << c.what;
                picker->reject();
            });
            // The picker is modal, so this call returns only after the lambda armed above has
            // rejected it.
            dlg->tbiOtherFields->trigger();
            dlg->tbitCancel->trigger();
        });
        // A cancelled edit reports false, whichever of the three functions opened it.
        EXPECT_FALSE(c.run()) << c.what;
    }
}

TEST_F(BodyEditorDialogTest, APlainBodyGetsAFieldAConditionAndDefaultValuesAndIsSaved)
{
    // Emptied first, so that the value "Friend" found at the end can only come from the dialog
    // driven below.
    Options().DefaultFieldValues.clear();
    // The space at the end matters to the comparison: the first token has to follow it directly,
    // with nothing added between.
    QString text = QStringLiteral("Hello ");
    QStringList attachments{QStringLiteral("/tmp/terms.pdf")};
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit Response Plain Text Body"));
        EXPECT_FALSE(dlg->Editor->HTMLMode());
        // isHidden asks whether the box itself was hidden, which does not depend on the state of
        // the windows around it.
        EXPECT_TRUE(dlg->Editor->cmbFormat->isHidden());
        // No image goes into plain text, from a file or from the web.
        dlg->UpdateCommands();
        // UpdateCommands was called just before because the enabled states are worked out there;
        // read earlier, they could be out of date.
        EXPECT_FALSE(dlg->tbiInsertImage->isEnabled());
        EXPECT_FALSE(dlg->tbiLinkToImage->isEnabled());
        // Every insertion goes in at the caret and leaves it behind the new text, so moving it to
        // the end once is enough to get the field, the condition and the subject in that order.
        dlg->Editor->TextEditor->moveCursor(QTextCursor::End);
        // A field from the menu goes in as its token.
        Q_EMIT dlg->tbiInsertFields->aboutToShow();
        QAction *first = FieldItem(dlg->tbiInsertFields, QStringLiteral("%MESSAGE_SENDER_FIRST_NAME%"));
        // An ASSERT in here leaves only this lambda, not the test. The guard above then cancels
        // the editor, and the ASSERT_TRUE on the edit's result stops the rest.
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->text().endsWith(QStringLiteral(" (%MESSAGE_SENDER_FIRST_NAME%)")));
        first->trigger();
        // A conditional text built in its dialog.
        WhenShown<ConditionalTextDialog>([](ConditionalTextDialog *builder) {
            // Entries are found by their text, so the test does not depend on the order of the
            // list. An unknown name gives -1, which clears the choice and shows up in the final
            // text.
            builder->cmbField->setCurrentIndex(builder->cmbField->findText(QStringLiteral("MESSAGE_SENDER_FIRST_NAME")));
            // The "has no text" choice is written as =NOTHING in the finished condition; the
            // expected text below spells this out.
            builder->cmbEvaluator->setCurrentIndex(builder->cmbEvaluator->findText(HasNoTextItem));
            builder->memThen->setPlainText(QStringLiteral("Customer"));
            QTest::mouseClick(builder->btnOK, Qt::LeftButton);
        });
        dlg->tbiConditionalText->trigger();
        // The default values of the fields the text uses.
        WhenShown<DefaultFieldValuesDialog>([](DefaultFieldValuesDialog *values) {
            const DefaultValueRows rows = values->Rows();
            // By now the field stands in the text twice, once as a token and once inside the
            // condition, yet it gets a single row.
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first().first, QStringLiteral("MESSAGE_SENDER_FIRST_NAME"));
            // Cell 1, 1 holds the value of the one field listed, as the lookup after the save
            // confirms.
            values->grdFields->SetCells(1, 1, QStringLiteral("Friend"));
            QTest::mouseClick(values->btnOK, Qt::LeftButton);
        });
        dlg->tbiEditDefaultFields->trigger();
        // A field from the picker.
        WhenShown<SelectFieldDialog>([](SelectFieldDialog *picker) {
            picker->cmbCategory->setCurrentIndex(picker->cmbCategory->findText(QStringLiteral("All Fields")));
            // Rows are selected one after another until the item behind the row is the subject
            // field; the row's text is not relied on. SelectedItem may be null, hence the check.
            // If nothing matched, the last row would stay selected and the final comparison would
            // fail.
            for (int row = 0; row < picker->lstFields->count(); ++row) {
                picker->lstFields->setCurrentRow(row);
                if (picker->SelectedItem() && picker->SelectedItem()->Field == QLatin1String("MESSAGE_SUBJECT"))
                    break;
            }
            QTest::mouseClick(picker->btnOK, Qt::LeftButton);
        });
        dlg->tbiOtherFields->trigger();
        KeepPicture(dlg, "body_editor_plain");
        dlg->tbitSaveChanges->trigger();
    });
    ASSERT_TRUE(EditResponseBody(false, QStringLiteral("Edit Response Plain Text Body"), text, QStringLiteral("Hi"),
                                 attachments, false, {}, QString(), QString(), QString(), QString()));
    // The pieces appear in the order of insertion with no spaces between them. The condition has
    // no "otherwise" part, as only the "then" box was filled in.
    EXPECT_EQ(text, QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%"
                                   "%CONDITION:MESSAGE_SENDER_FIRST_NAME=NOTHING%Customer%CONDITION:END%"
                                   "%MESSAGE_SUBJECT%"));
    EXPECT_EQ(GetDefaultFieldValue(QStringLiteral("MESSAGE_SENDER_FIRST_NAME")), QStringLiteral("Friend"));
    // The list passed in comes back unchanged, because nothing was dropped in this run.
    EXPECT_EQ(attachments, QStringList{QStringLiteral("/tmp/terms.pdf")});
}

TEST_F(BodyEditorDialogTest, AnHtmlFragmentComesBackWithoutTheDocumentAroundIt)
{
    QString text = QStringLiteral("<b>Kind regards</b>");
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        ASSERT_TRUE(dlg->Editor->HTMLMode());
        // Ready alone is not enough: the text has to have arrived as well, or the selection made
        // below could cover an empty page and the signature would stay beside the new text.
        ASSERT_TRUE(WaitFor([dlg] {
            return dlg->Editor->IsHTMLEditorReady() &&
                   dlg->Editor->HTMLEditor->GetBodyText().trimmed() == QLatin1String("Kind regards");
        }, 40000));
        // "http://" alone inserts no image.
        prompter.answerText(QStringLiteral("http://"));
        dlg->tbiLinkToImage->trigger();
        // The typed address is remembered even though it was refused as an image.
        EXPECT_EQ(dlg->LastImageURL, QStringLiteral("http://"));
        // With everything selected, the insertion replaces "Kind regards" instead of being added
        // to it.
        dlg->Editor->HTMLEditor->SelectAll();
        // Inserted text is text, even where it looks like a tag.
        dlg->InsertString(QStringLiteral("Sam <i> %PROFILE_COMPANY%"));
        KeepPicture(dlg, "body_editor_html");
        dlg->tbitSaveChanges->trigger();
    });
    ASSERT_TRUE(EditProfileSignature(true, QStringLiteral("Edit Rich Text Signature"), text,
                                     SmtpAddress{QStringLiteral("Sam"), QStringLiteral("sam@vendor.example")},
                                     QStringLiteral("Vendor Ltd"), QString()));
    // A fragment went in, so a fragment has to come out; a body tag would put a whole document
    // inside each message the signature is added to.
    EXPECT_FALSE(text.contains(QStringLiteral("<body"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<img"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%PROFILE_COMPANY%"))) << text.toStdString();
    // The angle brackets are escaped, while the percent signs of the token beside them stay as
    // they are, so the field can still be recognised.
    EXPECT_TRUE(text.contains(QStringLiteral("Sam &lt;i&gt;"))) << text.toStdString();
}

// A response keeps no rule of the default font: edited and saved under two
// default fonts one after the other, it is shown in the one of the day, and a
// reply made of it names that font once.
TEST_F(BodyEditorDialogTest, AStoredResponseFollowsTheDefaultFontAndTheReplyNamesIt)
{
    // A whole document this time, unlike the signature above, and with no font rule of its own.
    QString text = QStringLiteral("<html><head><title>Thanks</title></head><body><p>Thank you</p></body></html>");
    QStringList attachments;
    const struct {
        QString name;
        int size;
    } fonts[] = {{QStringLiteral("DejaVu Serif"), 11}, {QStringLiteral("DejaVu Sans Mono"), 13}};
    // The text is carried from one round to the next: the second round opens what the first one
    // saved under DejaVu Serif. A rule left behind by the first save would therefore show up in
    // the second.
    for (const auto &font : fonts) {
        SCOPED_TRACE(font.name.toStdString());
        Options().DefaultFontName = font.name;
        Options().DefaultFontSize = font.size;
        WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
            const auto closing = CloseOnExit(dlg);
            // The test is for "Thank you" contained in the body, since the second round finds
            // "Thank you, DejaVu Serif" there.
            ASSERT_TRUE(WaitFor([dlg] {
                return dlg->Editor->IsHTMLEditorReady() && dlg->Editor->HTMLEditor->GetBodyText().contains(
                                                               QLatin1String("Thank you"));
            }, 40000));
            dlg->Editor->HTMLEditor->SelectAll();
            // The font's name is typed as plain words, which proves that the saved text belongs to
            // this round. It does not disturb the check below, which looks for the property name
            // font-family.
            dlg->InsertString(QStringLiteral("Thank you, ") + font.name);
            dlg->tbitSaveChanges->trigger();
        });
        ASSERT_TRUE(EditResponseBody(true, QStringLiteral("Edit Response HTML Body"), text, QStringLiteral("Hi"),
                                     attachments, false, {}, QString(), QString(), QString(), QString()));
        ASSERT_TRUE(text.contains(QStringLiteral("Thank you, ") + font.name)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("font-family"), Qt::CaseInsensitive)) << text.toStdString();
    }
    MessageEditorFrame reply;
    // The frame is given no command actions at all here; only its loading and reading of a body
    // matter.
    reply.InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
    reply.show();
    ASSERT_TRUE(WaitFor([&] { return reply.IsHTMLEditorReady(); }, 40000));
    reply.SetHTMLBody(text);
    // Setting the body starts another load, so readiness is waited for again, now together with a
    // body being present. Reading straight after SetHTMLBody could return the state before it.
    ASSERT_TRUE(WaitFor([&] { return reply.IsHTMLEditorReady() && reply.HasBody(); }));
    const QString sent = reply.GetMessageBody(true);
    // Exactly one mention: zero would mean that the reply names no font, two that the rule was
    // added twice. The options still hold the second round's values, hence DejaVu Sans Mono at
    // 13pt in the next check.
    EXPECT_EQ(sent.count(QStringLiteral("font-family"), Qt::CaseInsensitive), 1) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("body { font-family: DejaVu Sans Mono; font-size: 13pt; }")))
        << sent.toStdString();
}

// "Link to Image on Web" of both editing windows: the address typed, without
// the spaces around it; "http://" alone or nothing is no address, and the
// next question starts from what was typed last.
TEST_F(BodyEditorDialogTest, TheWebImageAddressIsTrimmedAndABarePrefixIsNone)
{
    QString last = QStringLiteral("http://");
    prompter.answerText(QStringLiteral("  http://example.com/logo.png "));
    EXPECT_EQ(AskWebImageAddress(last), QStringLiteral("http://example.com/logo.png"));
    // The remembered text keeps its spaces; only the returned address is trimmed.
    EXPECT_EQ(last, QStringLiteral("  http://example.com/logo.png "));
    prompter.answerText(QStringLiteral(" http:// "));
    EXPECT_EQ(AskWebImageAddress(last), QString());
    prompter.answerText(QStringLiteral("   "));
    EXPECT_EQ(AskWebImageAddress(last), QString());
    prompter.answerCancel();
    EXPECT_EQ(AskWebImageAddress(last), QString());
    // Cancel does not touch the remembered text, so it is still the three spaces typed in the
    // question before.
    EXPECT_EQ(last, QStringLiteral("   "));
}

// Files dropped onto the editor are kept on the attachment list and handed
// back with the text.
TEST_F(BodyEditorDialogTest, DroppedFilesAreHandedBackAsAttachments)
{
    // The content is no real picture, yet the question about inserting an image is still asked for
    // this file.
    const QString photo = WriteFile(QStringLiteral("photo.jpg"), "jpeg");
    const QString manual = WriteFile(QStringLiteral("manual.pdf"), "%PDF");
    QString text = QStringLiteral("See the files.");
    QStringList attachments{QStringLiteral("/tmp/terms.pdf")};
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        EXPECT_TRUE(dlg->acceptDrops());
        // Queued before the drop, because DropFiles asks its question while it runs. No sends the
        // photo to the attachments instead of into the text.
        prompter.answer(mrNo);
        dlg->DropFiles({photo, manual});   // only the first of a drop is taken
        // A file that is not an image is added without a question, which is why a single message
        // is expected at the end.
        dlg->DropFiles({manual});
        // The attachment panel stays hidden even with files on the list; the caller gets them back
        // through the list it passed in.
        EXPECT_TRUE(dlg->Editor->Attachments->isHidden());
        dlg->tbitSaveChanges->trigger();
    });
    ASSERT_TRUE(EditQuickTextBody(false, QStringLiteral("Edit Quick Text"), text, attachments));
    // The files the caller already had come first, then the dropped ones in order. The manual is
    // there once: had the first drop taken both its files, it would be there twice.
    EXPECT_EQ(attachments, (QStringList{QStringLiteral("/tmp/terms.pdf"), photo, manual}));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("You have dropped an image (photo.jpg) onto the window.  Do you want to insert the image into "
                       "your message?\r\n\r\nYES: Insert the image into the message\r\nNO: Add the file as an "
                       "attachment")));
    EXPECT_EQ(text, QStringLiteral("See the files."));
}

TEST_F(BodyEditorDialogTest, ClosingAsksAboutChangesAndCancelKeepsTheText)
{
    struct Case {
        const char *what;
        std::function<void(BodyEditorDialog *)> close;
        // Answers for the save question, used up in order, one for each time it is asked.
        QList<ModalResult> answers;
        bool saved;
        int questions;
    };
    const Case cases[] = {
        {"Cancel gives the changes up without asking", [](BodyEditorDialog *d) { d->tbitCancel->trigger(); }, {},
         false, 0},
        {"the window's close button, Yes", [](BodyEditorDialog *d) { d->close(); }, {mrYes}, true, 1},
        {"the window's close button, No", [](BodyEditorDialog *d) { d->close(); }, {mrNo}, false, 1},
        {"Esc, Cancel keeps the window; then No",
         [](BodyEditorDialog *d) {
             // The first Esc gets Cancel as its answer, so the window must still be open for the
             // second, which gets No. That makes two questions for one unsaved edit.
             QTest::keyClick(d, Qt::Key_Escape);
             EXPECT_TRUE(d->isVisible());
             QTest::keyClick(d, Qt::Key_Escape);
         },
         {mrCancel, mrNo}, false, 2},
    };
    for (const Case &c : cases) {
        // Clears the messages of the case before, so that the number of questions is counted from
        // zero for each case.
        prompter.clear();
        for (ModalResult r : c.answers)
            prompter.answer(r);
        QString text = QStringLiteral("First line");
        WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
            const auto closing = CloseOnExit(dlg);
            dlg->Editor->TextEditor->moveCursor(QTextCursor::End);
            // Real key presses, so that the editor sees the change as the user's own.
            QTest::keyClicks(dlg->Editor->TextEditor, QStringLiteral(" and more"));
            c.close(dlg);
        });
        EXPECT_EQ(EditSnippetText(false, QStringLiteral("Snippet"), text), c.saved) << c.what;
        // Without a save the caller's string must be exactly what it was, not the text as last
        // shown in the editor.
        EXPECT_EQ(text, c.saved ? QStringLiteral("First line and more") : QStringLiteral("First line")) << c.what;
        EXPECT_EQ(prompter.messages().size(), c.questions) << c.what;
        if (c.questions) {
            EXPECT_EQ(prompter.messages().first(), QStringLiteral("Do you want to save changes?")) << c.what;
        }
    }
}

TEST_F(BodyEditorDialogTest, LoadingATextFileIntoAnHtmlBodyLeavesNothingToSave)
{
    const QString file = WriteFile(QStringLiteral("note.txt"), "Plain words");
    QString text = QStringLiteral("<p>Rich words</p>");
    QStringList attachments;
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        ASSERT_TRUE(WaitReady(dlg));
        // The scripted answer stands in for the file chooser and has to be queued before Open is
        // chosen.
        prompter.answerText(file);
        dlg->tbiOpen->trigger();
        // The chooser names .eml files as what they are: any mail program's.
        ASSERT_FALSE(prompter.calls().isEmpty());
        // The bars on both sides are part of the search, so the description and its pattern must
        // form one whole entry of the filter list.
        EXPECT_TRUE(prompter.calls().last().filter.contains(QLatin1String("|E-mail Messages (*.eml)|*.eml|")))
            << prompter.calls().last().filter.toStdString();
        EXPECT_FALSE(prompter.calls().last().filter.contains(QLatin1String("Outlook Express")));
        // Opening a .txt file switches the editor from HTML to plain text, although it was opened
        // for an HTML body.
        EXPECT_FALSE(dlg->Editor->HTMLMode());
        EXPECT_EQ(dlg->Editor->GetPlainTextBody(), QStringLiteral("Plain words"));
        // The next message file is looked for in this one's folder.
        EXPECT_EQ(Options().DefaultMessageFolder, QFileInfo(file).absolutePath());
        dlg->tbitSaveChanges->trigger();
    });
    ASSERT_TRUE(EditQuickTextBody(true, QStringLiteral("Edit Quick Text"), text, attachments));
    // The edit still counts as saved, but the string comes back empty: neither the rich words from
    // before nor the plain words loaded are handed over.
    EXPECT_EQ(text, QString());
}

TEST_F(BodyEditorDialogTest, PreviewShowsTheTextBeingEditedFilledIn)
{
    QString text = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%");
    QStringList attachments;
    // Checks inside a lambda that never runs cannot fail, so the flag proves that the preview
    // really opened.
    bool previewed = false;
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        WhenShown<PreviewDialog>([&](PreviewDialog *preview) {
            previewed = true;
            EXPECT_EQ(preview->windowTitle(), QStringLiteral("Preview Response"));
            // The preview gets the text as it stands in the editor, with the unsaved " again" and
            // the field not yet filled in. Subject and e-mail field are those passed to
            // EditResponseBody.
            EXPECT_EQ(preview->Context().Text, QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME% again"));
            EXPECT_EQ(preview->Context().Subject, QStringLiteral("Your order"));
            EXPECT_EQ(preview->Context().EmailField, QStringLiteral("Email"));
            // Called directly, so that the preview's text is up to date when the next line reads
            // it.
            preview->UpdatePreview();
            EXPECT_EQ(preview->PreviewMsgEditor->GetPlainTextBody(), QStringLiteral("Dear Jamie again"));
            preview->close();
        });
        dlg->Editor->TextEditor->moveCursor(QTextCursor::End);
        dlg->InsertString(QStringLiteral(" again"));
        dlg->tbitPreview->trigger();
        dlg->tbitCancel->trigger();
    });
    EXPECT_FALSE(EditResponseBody(false, QStringLiteral("Edit"), text, QStringLiteral("Your order"), attachments, false,
                                  {}, QString(), QStringLiteral("Email"), QString(), QString()));
    EXPECT_TRUE(previewed);
}

// Every command of the toolbar and its menus, chosen once: it opens a window,
// shows a message, changes the text or a setting, or is disabled.
TEST_F(BodyEditorDialogTest, EveryToolbarCommandActsOrIsDisabled)
{
    RecordingDesktop desktop;
    // The recorders take the places of the real desktop and help viewer while this test runs, so a
    // link or help command leaves an entry to compare instead of opening a program.
    ScopedService<Desktop> desktopService{&ProgramServices::desktop, &desktop};
    RecordingHelpViewer help;
    ScopedService<HelpViewer> helpService{&ProgramServices::helpViewer, &help};
    QString text = QStringLiteral("<p>Dear %MESSAGE_SENDER_FIRST_NAME%</p>");
    QStringList attachments;
    // Declared outside the lambda, because the list is compared after the window has closed.
    QStringList outcomes;
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        ASSERT_TRUE(WaitReady(dlg));
        QList<QAction *> items;
        // The field items all act alike (the Fields menu test lists them): one
        // of them stands for all.
        bool fieldItemTaken = false;
        // A std::function, because it has to call itself for submenus. Each menu is told that it
        // is about to open before it is read, so menus filled on demand are complete.
        std::function<void(QMenu *)> collect = [&](QMenu *menu) {
            Q_EMIT menu->aboutToShow();
            for (QAction *a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                if (menu == dlg->tbiInsertFields && a->toolTip().startsWith(QLatin1Char('%'))) {
                    if (fieldItemTaken)
                        continue;
                    fieldItemTaken = true;
                }
                if (a->menu())
                    collect(a->menu());
                else
                    items << a;
            }
        };
        for (QAction *a : dlg->tbrSending->actions()) {
            if (a->isSeparator())
                continue;
            if (a == dlg->tbitSaveChanges || a == dlg->tbitCancel)
                continue;   // they close the window: the other tests choose them
            // A button with a menu can be a command too, so it is listed itself and its menu is
            // collected below. The one exception is tbiEdit, whose items are still collected.
            if (a != dlg->tbiEdit->menuAction())   // File only drops its menu down
                items << a;
            if (a->menu())
                collect(a->menu());
        }
        for (QAction *item : std::as_const(items)) {
            // Actions without an object name, such as the field items, are reported by their
            // visible text.
            const QString name = item->objectName().isEmpty() ? item->text() : item->objectName();
            // Some text selected, other text on the clipboard, the commands' states current.
            QApplication::clipboard()->setText(QStringLiteral("From the clipboard"));
            // Set up again for each command, since the one before may have changed both selection
            // and clipboard. Cut and Copy need a selection, and Paste needs text that differs from
            // the body, to have a visible effect.
            dlg->Editor->HTMLEditor->SelectAll();
            dlg->UpdateCommands();
            if (!item->isEnabled()) {
                outcomes << name + QStringLiteral(": disabled");
                continue;
            }
            // The state before the command is noted in full; the outcome is found by comparing
            // against these values, not by knowing what each command should do.
            const QString before = dlg->Editor->GetMessageBody(false);
            const int urls = desktop.openedUrls.size();
            const int helpPages = help.pages.size();
            const int messages = prompter.calls().size();
            const bool checked = item->isChecked();
            const QString title = dlg->windowTitle();
            QStringList opened;
            QTimer closer;
            // A modal window keeps trigger() from returning, so a timer running inside that
            // window's event loop notes its class and rejects it. The editor is modal itself and
            // is left out, or the first tick would close it.
            QObject::connect(&closer, &QTimer::timeout, [&] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal && modal != dlg) {
                    opened << QString::fromLatin1(modal->metaObject()->className());
                    if (auto *d = qobject_cast<QDialog *>(modal))
                        d->reject();
                }
            });
            closer.start(5);
            item->trigger();
            // The timer keeps running through this short wait, which also catches windows and
            // changes that come only after trigger() has returned.
            QTest::qWait(30);
            closer.stop();
            const bool changed = dlg->Editor->GetMessageBody(false) != before;
            // The first match wins, from the most telling sign to the least. A command that opens
            // a window and also changes the text is reported as the window; a plain copy leaves
            // the body alone and is known by the clipboard.
            QString what = QStringLiteral("nothing");
            if (!opened.isEmpty())
                what = QStringLiteral("window ") + opened.join(QLatin1Char(','));
            else if (desktop.openedUrls.size() != urls)
                what = QStringLiteral("opened ") + desktop.openedUrls.last().fileName();
            else if (help.pages.size() != helpPages)
                what = QStringLiteral("help ") + help.pages.last().fileName();
            else if (prompter.calls().size() != messages)
                what = QStringLiteral("message ") + prompter.calls().last().what;
            else if (item->isCheckable() && item->isChecked() != checked)
                what = QStringLiteral("toggled");
            else if (QApplication::clipboard()->text() != QLatin1String("From the clipboard"))
                what = QStringLiteral("copied");
            else if (changed || dlg->windowTitle() != title)
                what = QStringLiteral("changed");
            outcomes << name + QStringLiteral(": ") + what;
            EXPECT_NE(what, QStringLiteral("nothing")) << name.toStdString();
            fprintf(stderr, "walk: %s\n", qPrintable(outcomes.last()));
            // The body is put back, so that each command starts from the same text. Loading it
            // takes time, hence the wait before the next one.
            if (dlg->Editor->GetMessageBody(false) != before)
                dlg->Editor->SetHTMLBody(before);
            WaitReady(dlg);
        }
        dlg->tbitCancel->trigger();
        prompter.answer(mrNo);
    });
    EditResponseBody(true, QStringLiteral("Edit Response HTML Body"), text, QString(), attachments, true,
                     {QStringLiteral("Email")}, QStringLiteral(": "), QString(), QString(), QString());
    // All the other commands only have to do something or be disabled; these have to do exactly
    // this. On failure the whole list of outcomes is printed.
    for (const char *expected : {"tbitPreview: window PreviewDialog", "tbiOtherFields: window SelectFieldDialog",
                                 "tbiConditionalText: window ConditionalTextDialog",
                                 "tbiEditDefaultFields: window DefaultFieldValuesDialog", "tbiPersHelp: help index11.htm",
                                 "tbiHelp: help index1.htm", "tbiLink: window InsertLinkDialog",
                                 "tbiSpellingOptions: window SpellingOptionsDialog"})
        EXPECT_TRUE(outcomes.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                      << outcomes.join(QLatin1Char('\n')).toStdString();
}

// Undo is there as soon as the user has typed, in either format, and takes
// the typing back.
TEST_F(BodyEditorDialogTest, UndoIsOfferedRightAfterTyping)
{
    QString plain = QStringLiteral("First line");
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        ASSERT_TRUE(WaitReady(dlg));
        // Loading the text must not count as a step that can be undone.
        EXPECT_FALSE(dlg->tbiUndo->isEnabled());
        dlg->Editor->TextEditor->setFocus();
        dlg->Editor->TextEditor->moveCursor(QTextCursor::End);
        QTest::keyClicks(dlg->Editor->TextEditor, QStringLiteral(" and more"));
        // Checked without waiting, unlike in the HTML half below, where the state is polled.
        EXPECT_TRUE(dlg->tbiUndo->isEnabled());
        dlg->tbiUndo->trigger();
        // One undo takes back the whole run of nine typed characters, not just the last one.
        EXPECT_EQ(dlg->Editor->TextEditor->toPlainText(), QStringLiteral("First line"));
        dlg->tbitCancel->trigger();
    });
    EditSnippetText(false, QStringLiteral("Snippet"), plain);

    QString html = QStringLiteral("<p id=\"p\">Rich words</p>");
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        const auto closing = CloseOnExit(dlg);
        ASSERT_TRUE(WaitFor([dlg] {
            return dlg->Editor->IsHTMLEditorReady() && dlg->Editor->HTMLEditor->GetBodyText().trimmed() == "Rich words";
        }, 40000));
        HtmlEditor *editor = dlg->Editor->HTMLEditor;
        dlg->activateWindow();
        dlg->Editor->FocusEditor();
        // Keys reach the text only when the page itself has the focus, and that arrives some time
        // after the window is activated, so the page is asked.
        ASSERT_TRUE(WaitFor([&] { return RunProbe(editor, QStringLiteral("document.hasFocus()")).toBool(); }));
        // "Rich words" has 10 characters, so position 10 is just behind the last letter and the
        // typed marks land at the end.
        editor->SetSelStart(10);
        // Leaves time for a late update of the commands, so that the check below does not pass
        // merely because it came too early.
        QTest::qWait(50);
        EXPECT_FALSE(dlg->tbiUndo->isEnabled());
        for (const QChar c : QStringLiteral("!!")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, QString(c));
            // The events go straight to the window that shows the document, each press with its
            // release, as a keyboard would deliver them.
            QCoreApplication::sendEvent(editor->GetDocumentWindow(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, QString(c));
            QCoreApplication::sendEvent(editor->GetDocumentWindow(), &release);
        }
        EXPECT_TRUE(WaitFor([&] { return editor->GetBodyText().contains(QStringLiteral("words!!")); }));
        EXPECT_TRUE(WaitFor([&] { return dlg->tbiUndo->isEnabled(); }));
        dlg->tbiUndo->trigger();
        // A single undo has to remove both exclamation marks.
        EXPECT_TRUE(WaitFor([&] { return editor->GetBodyText().trimmed() == QStringLiteral("Rich words"); }));
        dlg->tbitCancel->trigger();
    });
    EditSnippetText(true, QStringLiteral("Snippet"), html);
}
