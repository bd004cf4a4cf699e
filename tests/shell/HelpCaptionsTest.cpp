// The help pages name the controls of the windows they document exactly as
// the windows show them: every caption a page quotes in <b> or <dt> is a
// text of one of its windows.
#include "SendmailPlace.h"
#include "ShellFixture.h"
#include "WaitFor.h"
#include "WhenShown.h"
#include "WindowTexts.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "exchange/ui/ExportWizard.h"
#include "exchange/ui/ImportWizard.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "fields/ui/InsertFieldMenu.h"
#include "fields/ui/QuickTextWizard.h"
#include "fields/ui/ResponseListEditor.h"
#include "fields/ui/ResponseWizard.h"
#include "fields/ui/SelectFieldDialog.h"
#include "fields/ui/SpecifyTextDialog.h"
#include "mail/ui/PendingMessageDialog.h"
#include "mail/ui/RuleDialog.h"
#include "platform/Table.h"
#include "records/ui/ContactRecordDialog.h"
#include "records/ui/FindContactDialog.h"
#include "records/ui/ProductWizard.h"
#include "records/ui/ProfileWizard.h"
#include "records/ui/StatisticsDialog.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "respond/ui/MessageEditorFrame.h"
#include "settings/HelpTopics.h"
#include "settings/MainServices.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/OptionsDialog.h"
#include "respond/ui/MessageViewWindow.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "settings/ui/SetupWizardDialog.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/OptimizeDatabaseDialog.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The captions a page quotes: the texts of its <b> and <dt> elements.
QStringList QuotedCaptions(const QString &html)
{
    // Yields one entry per element, in page order and with repeats kept. Each search resumes after
    // the previous match, so a <b> inside a <dt> is taken as part of that <dt>:
    // "<dt><b>OK</b></dt>" gives a single "OK".
    QStringList quoted;
    // The back reference makes the closing tag match the opening one, and the lazy group stops at
    // the first such tag, so two captions on a line stay apart. The dot has to match line breaks
    // too, or a caption wrapped in the source would be skipped unnoticed. Tags carrying attributes
    // are not matched.
    static const QRegularExpression element(QStringLiteral("<(b|dt)>(.*?)</\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto m = element.globalMatch(html); m.hasNext();) {
        QTextDocument text;
        // Going through a text document drops nested tags and decodes entities, and simplified()
        // then folds line breaks and runs of spaces: "Save &amp;" followed on the next line by
        // "Close" becomes "Save & Close", the form a control's text can be compared with.
        text.setHtml(m.next().captured(2));
        quoted << text.toPlainText().simplified();
    }
    return quoted;
}

// A caption the windows show; or several named together ("OK, Cancel,
// Help"), each shown; or one quoted with its values left out ("Automatically
// send messages every ... minutes"), each part shown.
bool Shown(const QString &quoted, const QSet<QString> &texts)
{
    // The whole quote is tried first, so a caption that itself contains a comma or three dots is
    // found before it could be split.
    if (texts.contains(quoted))
        return true;
    // Dots count as a gap only before white space or at the end. "Automatically send messages
    // every ... minutes" splits into "Automatically send messages every" and "minutes".
    static const QRegularExpression values(QStringLiteral("\\s*\\.\\.\\.(\\s+|$)"));
    // The two separators are tried one after the other, not together: a quote that has both commas
    // and gaps passes only if splitting it by one of them alone gives shown texts.
    for (const QRegularExpression &between : {QRegularExpression(QStringLiteral(",\\s+")), values}) {
        const QStringList parts = quoted.split(between, Qt::SkipEmptyParts);
        // A single part means there was nothing to split, or only a trailing "...": "Browse..."
        // leaves just "Browse", which must not pass for the full caption.
        if (parts.size() < 2)
            continue;
        bool all = true;
        for (const QString &part : parts)
            all = all && texts.contains(part.trimmed());
        if (all)
            return true;
    }
    return false;
}

// Gathers the texts of windows into sets, which the test then compares with the help pages. The
// helpers open real windows, some after changing options or adding a message, and return plain
// sets, so no window has to stay open for the comparison.
class HelpCaptionsTest : public StartedProgramTest {
protected:
    // The texts of a window made by Make, shown as a user opens it.
    template <class T> static QSet<QString> TextsOf(const std::function<T *()> &Make)
    {
        // The pointer takes ownership of what Make returns. The window must therefore not delete
        // itself when closed below, or it would be destroyed twice.
        std::unique_ptr<T> window(Make());
        window->show();
        // Lets the events posted by showing the window run before its texts are read.
        QCoreApplication::processEvents();
        QSet<QString> texts;
        AddWindowTexts(texts, window.get());
        // A wizard's headings and captions, page by page.
        if (auto *wizard = dynamic_cast<WizardDialog *>(window.get())) {
            // Other windows fail the cast and skip this walk. A wizard's texts are read again
            // after each page change, so captions that vary with the page are added to those
            // already found; the set absorbs repeats.
            for (int page = 0; page < wizard->pgcWiz->count(); ++page) {
                wizard->SetActivePage(page);
                wizard->UpdateStep();
                AddWindowTexts(texts, wizard);
            }
        }
        window->close();
        return texts;
    }
    // For windows made without arguments; the others pass a lambda. T has to be named in either
    // case, as it cannot be deduced from a lambda.
    template <class T> static QSet<QString> TextsOf() { return TextsOf<T>([] { return new T; }); }

    QSet<QString> MainWindowTexts()
    {
        QSet<QString> texts;
        W().show();
        // Relies on the modes being consecutive numbers from mmMessageCenter to mmHelp; a mode
        // outside that range would not have its texts read.
        for (int mode = MainWindow::mmMessageCenter; mode <= MainWindow::mmHelp; ++mode) {
            W().SetCurrentMode(mode);
            QCoreApplication::processEvents();
            AddWindowTexts(texts, &W());
        }
        W().SetCurrentMode(MainWindow::mmInbox);
        return texts;
    }

    // The respond window on an Inbox message, as Reply opens it.
    QSet<QString> RespondWindowTexts()
    {
        AddMessage(theDataModule->tblInbox,
                   MessageRow(QStringLiteral("ann@example.com"), QStringLiteral("Refund request"), 0, 46000));
        W().SetCurrentMode(MainWindow::mmInbox);
        QAbstractItemView *grid = W().GetCurrentGrid();
        // Makes the first row current, so that Reply has a message to work on.
        grid->setCurrentIndex(grid->model()->index(0, 5));
        QCoreApplication::processEvents();
        QSet<QString> texts;
        // Set up before the action is triggered, because the handler has to be in place when the
        // window appears. It fills texts by reference, and texts is returned once the trigger call
        // is over.
        WhenShown<RespondWindow>([&texts](RespondWindow &respond) {
            // ASSERT_TRUE leaves the lambda at once when it fails; the guard still closes the
            // window then, so a failed wait does not leave it open.
            const auto close = qScopeGuard([&respond] { respond.reject(); });
            ASSERT_TRUE(WaitFor([&] { return respond.ResponsePanel->Editor->IsHTMLEditorReady(); }));
            AddWindowTexts(texts, &respond);
        });
        W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
        return texts;
    }

    QSet<QString> OptionsTexts()
    {
        QSet<QString> texts = TextsOf<OptionsDialog>();
        // The list is built in order, and each window is closed and destroyed before the next is
        // made. The result is one set: a page given it may quote a caption from whichever of these
        // dialogs shows it.
        for (const QSet<QString> &more :
             {TextsOf<AdvancedSendingDialog>(), TextsOf<SmtpSettingsDialog>(), TextsOf<SmtpServerSettingsDialog>(),
              TextsOf<PopSettingsDialog>(), TextsOf<ImapAccountDialog>(),
              TextsOf<RespondingOptionsDialog>(), TextsOf<StationeryDialog>(), TextsOf<AddressListDialog>(),
              TextsOf<SnippetEditDialog>(), TextsOf<PendingOptionsDialog>(),
              TextsOf<AdvancedRetrievalDialog>([] { return new AdvancedRetrievalDialog(0); }),
              TextsOf<ProfileWizard>([] { return new ProfileWizard(true); }),
              TextsOf<ProductWizard>([] { return new ProductWizard(true); })})
            texts.unite(more);
        return texts;
    }

    // The set-up wizard's pages, and the pages of each road a user takes
    // through it (their choices name the mail program chosen before).
    QSet<QString> SetupWizardTexts()
    {
        QSet<QString> texts = TextsOf<SetupWizardDialog>();
        // Every sending road can send, so that leaving its page asks nothing.
        SendmailPlace sendmail{true};
        Options().ImapServer.Outgoing.Server = QStringLiteral("smtp.example.com");
        // Road 0 picks rdbOutlook, 1 rdbOtherSoftware and 2 rdbNoSoftware. Each gets a new wizard,
        // so choices made on one road do not carry over to the next through its controls.
        for (const int road : {0, 1, 2}) {
            SetupWizardDialog wizard;
            wizard.show();
            // Tells whether the click really changed the page. False means the wizard stayed where
            // it was, which ends the walk below.
            const auto next = [&wizard] {
                const int page = wizard.ActivePage();
                QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
                return wizard.ActivePage() != page;
            };
            QTest::keyClicks(wizard.edtEmail, QStringLiteral("desk@example.com"));
            QTest::keyClicks(wizard.edtFullName, QStringLiteral("Help Desk"));
            next();
            QRadioButton *choice = road == 0 ? wizard.rdbOutlook : road == 1 ? wizard.rdbOtherSoftware : wizard.rdbNoSoftware;
            choice->click();
            // Only this road gets account details typed in, and this is done before the walk
            // starts pressing Next.
            if (road == 0) {
                QTest::keyClicks(wizard.imapAccount->edtImapServer, QStringLiteral("127.0.0.1"));
                QTest::keyClicks(wizard.imapAccount->edtImapUserName, QStringLiteral("desk"));
                QTest::keyClicks(wizard.imapAccount->edtImapPassword, QStringLiteral("secret"));
            }
            // The limit of 12 ends the walk even if the wizard keeps changing pages. Texts are
            // read before each move, since leaving a page is the last chance to see it as these
            // choices made it.
            for (int step = 0; step < 12; ++step) {
                AddWindowTexts(texts, &wizard);
                // No folders made in an account that is not there.
                if (wizard.ActivePage() == swpMailAccountFolders && !wizard.chkARAOther->isChecked())
                    wizard.chkARAOther->click();
                // The order matters: once Finish is visible, Next is not pressed. Finish itself is
                // never clicked, so the walk stops short of completing the set-up.
                if (wizard.btnFinish->isVisible() || !next())
                    break;
            }
            // Needed when the steps run out: the twelfth move reaches a page the loop has not
            // read. After an early break it reads the same page again, which the set absorbs.
            AddWindowTexts(texts, &wizard);
        }
        prompter.clear();
        return texts;
    }

    // The field dialogs with product guessing on (its category is listed
    // only then).
    QSet<QString> FieldDialogTexts()
    {
        // Both options must be set before SelectFieldDialog is made, and are switched off and
        // emptied again before the other dialogs are opened.
        Options().chkGuessProducts = true;
        Options().lbxProducts = QStringList{QStringLiteral("1")};
        QSet<QString> texts = TextsOf<SelectFieldDialog>();
        Options().chkGuessProducts = false;
        Options().lbxProducts.clear();
        texts.unite(TextsOf<ConditionalTextDialog>());
        texts.unite(TextsOf<SpecifyTextDialog>());
        texts.unite(TextsOf<DefaultFieldValuesDialog>());
        // The menu is not popped up; its entries are read straight from its actions.
        for (QAction *item : Services().insertFieldPopup->popInsertField->actions())
            AddShownText(texts, item->text());
        return texts;
    }
};

// Each page with the windows it documents and names.
TEST_F(HelpCaptionsTest, EveryCaptionAPageQuotesIsShownByItsWindows)
{
    // Each of these sets is gathered once and shared by the pages below, rather than opening the
    // windows anew for each page.
    const QSet<QString> main = MainWindowTexts();
    const QSet<QString> respond = RespondWindowTexts();
    const QSet<QString> options = OptionsTexts();
    const QSet<QString> fields = FieldDialogTexts();
    const QSet<QString> setup = SetupWizardTexts();
    // unite() changes the temporary set and returns a reference to it; storing the result as a
    // value copies it before the temporary goes away.
    const QSet<QString> responses = TextsOf<ResponseListEditor>().unite(TextsOf<ResponseWizard>());
    const QSet<QString> quickTexts = TextsOf<ResponseListEditor>().unite(TextsOf<QuickTextWizard>());
    const QSet<QString> pending = TextsOf<PendingMessageDialog>().unite(TextsOf<PendingOptionsDialog>());
    const QSet<QString> contact =
        TextsOf<ContactRecordDialog>([] { return new ContactRecordDialog(true, SmtpAddress()); })
            .unite(TextsOf<FindContactDialog>());
    const QSet<QString> statistics = TextsOf<StatisticsDialog>().unite(TextsOf<GraphSettingsDialog>());

    // Starts from an empty set because unite() changes the set it is called on; the shared groups
    // stay as they are for the next page.
    const auto all = [](std::initializer_list<QSet<QString>> groups) {
        QSet<QString> texts;
        for (const QSet<QString> &g : groups)
            texts.unite(g);
        return texts;
    };
    // Keyed by file name. The check runs one way: a window's caption that the page does not quote
    // is not reported. Each window added to a page widens what it may quote, so a wrong caption
    // can slip through if the list is too generous.
    const QMap<QString, QSet<QString>> pages{
        {QStringLiteral("index1.htm"), all({main, respond})},
        {QStringLiteral("index4.htm"), all({responses, main, TextsOf<RuleDialog>()})},
        {QStringLiteral("index7.htm"), options},
        {QStringLiteral("index9.htm"), all({respond, main})},
        {QStringLiteral("index11.htm"), all({fields, respond, options, responses})},
        {QStringLiteral("index12.htm"), all({TextsOf<ImportWizard>(), main})},
        {QStringLiteral("index13.htm"), all({pending, options})},
        {QStringLiteral("index14.htm"), all({TextsOf<ExportWizard>(), main})},
        {QStringLiteral("index16.htm"), all({options, main})},
        {QStringLiteral("index17.htm"), all({quickTexts, respond, main})},
        {QStringLiteral("index18.htm"), all({options, main})},
        {QStringLiteral("index19.htm"), all({options, main, respond})},
        {QStringLiteral("index20.htm"), all({options, main})},
        {QStringLiteral("index21.htm"), all({options, main})},
        {QStringLiteral("index23.htm"), all({TextsOf<ForwardingRecipientsDialog>(), main, respond})},
        {QStringLiteral("index24.htm"), all({options, main})},
        {QStringLiteral("index25.htm"), all({options, main})},
        {QStringLiteral("index26.htm"), all({options, main})},
        {QStringLiteral("index27.htm"), all({options, main})},
        {QStringLiteral("index28.htm"), all({options, main})},
        {QStringLiteral("index29.htm"), all({options, respond})},
        {QStringLiteral("index30.htm"), all({statistics, main, options})},
        {QStringLiteral("index31.htm"), all({TextsOf<OptimizeDatabaseDialog>([] {
                                                 return new OptimizeDatabaseDialog(QString());
                                             }),
                                             main})},
        {QStringLiteral("index49.htm"), all({pending, main, respond})},
        {QStringLiteral("index60.htm"), all({setup, main, respond, options})},
        {QStringLiteral("index61.htm"), all({TextsOf<MessageViewWindow>([] {
                                                 auto *view = new MessageViewWindow;
                                                 // TextsOf owns the window and destroys it after
                                                 // closing it, so deletion on close has to be off.
                                                 view->setAttribute(Qt::WA_DeleteOnClose, false);
                                                 return view;
                                             }),
                                             main, options})},
        {QStringLiteral("index64.htm"), all({options, setup})},
        {QStringLiteral("index65.htm"), all({setup, options})},
        {QStringLiteral("index651.htm"), all({setup, options})},
        {QStringLiteral("index652.htm"), all({setup, options})},
        {QStringLiteral("index653.htm"), all({setup, options})},
        {QStringLiteral("index654.htm"), all({setup, options})},
        {QStringLiteral("index655.htm"), all({setup, options})},
        {QStringLiteral("index656.htm"), all({setup, options})},
        {QStringLiteral("index657.htm"), all({setup, options})},
        {QStringLiteral("index658.htm"), all({setup, options})},
        {QStringLiteral("index659.htm"), all({setup, options})},
        {QStringLiteral("index660.htm"), all({setup, options})},
        {QStringLiteral("index661.htm"), all({setup, options})},
        {QStringLiteral("index67.htm"), all({contact, main})},
        {QStringLiteral("index70.htm"), all({main, respond})},
        {QStringLiteral("index74.htm"), all({options, main})},   // it names Mark as Read
        {QStringLiteral("index76.htm"), all({TextsOf<RuleDialog>(), responses})},
        {QStringLiteral("Welcome.html"), main},
    };

    // Every page of the help folder is listed, and every page listed is in
    // the folder.
    const QDir folder(GetHelpFolder());
    QStringList files = folder.entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files);
    QStringList listed = pages.keys();
    // Both lists are sorted by the same comparison, so the order in which the folder lists its
    // files, which may treat upper case differently, cannot make them differ.
    files.sort();
    listed.sort();
    // Checked first so that a wrong or empty folder is reported with its path, not as a long
    // difference between two lists.
    ASSERT_FALSE(files.isEmpty()) << "no help pages in " << folder.path().toStdString();
    ASSERT_EQ(files, listed);
    for (const QString &file : files) {
        // Adds the page's name to failures inside the loop, such as a file that cannot be opened.
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(pages.contains(file)) << "no windows listed for the page";
        QFile page(folder.filePath(file));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        // Gathered for the whole page, so one failure shows each caption that was not found. As
        // the check at the end is an EXPECT, the remaining pages are still examined.
        QStringList missing;
        // The bytes are read as UTF-8, so a page saved in another encoding would fail on captions
        // with characters outside ASCII.
        for (const QString &quoted : QuotedCaptions(QString::fromUtf8(page.readAll())))
            if (!Shown(quoted, pages.value(file)))
                missing << quoted;
        EXPECT_EQ(missing, QStringList()) << file.toStdString() << ": not a caption of its windows";
    }
}

} // namespace
