// The texts of the windows show whole at the windows' default sizes: every
// label, button, check box and choice of the windows that cut texts before
// is measured against its room, with the captions as a window manager's title
// bar shows them, the dates of the message grids with their times, the
// reading pane's sender beside or above its date, the field picker's
// descriptions and the import mapping's destinations.
#include "KeptScreenshot.h"
#include "ShellFixture.h"
#include "TextFits.h"
#include "WaitFor.h"
#include "WhenShown.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "exchange/ui/ImportMappingPanel.h"
#include "exchange/ui/ImportWizard.h"
#include "fields/FieldPicker.h"
#include "fields/ui/SelectFieldDialog.h"
#include "mail/ui/MailFolderPickerDialog.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "respond/ui/AutoHideDock.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RespondPanels.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "respond/ui/MessageEditorFrame.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/SetupWizardDialog.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"
#include "shell/ui/GridWidgets.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/MessageGridModel.h"
#include <QAbstractAnimation>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

namespace {

class TextsFitTest : public StartedProgramTest {
protected:
    // Every text of Window whole, its caption in the title bar included.
    static void ExpectWhole(QWidget *window, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        QCoreApplication::processEvents();
        KeepScreenshot(window, QStringLiteral("texts_") + name);
        QString why;
        EXPECT_TRUE(CaptionFits(window->window(), &why)) << why.toStdString();
        EXPECT_EQ(CutTexts(window), QStringList());
    }

    void AddInbox(const QString &sender, const QString &time, int status, double due)
    {
        MessageRow row(QStringLiteral("margaret@example.com"), QStringLiteral("Refund request"), status,
                       StrToDateTime(QStringLiteral("12/14/2026 ") + time), due);
        row.senderName = sender;
        AddMessage(theDataModule->tblInbox, row);
    }

    // Each row's date and time in the date columns of the grid shown, in
    // the row's own font (unread rows are bold), against the column's width:
    // a cell narrower than its text with its margin shows the date alone.
    void ExpectDatesWithTheirTimes(const QString &view)
    {
        SCOPED_TRACE(view.toStdString());
        QCoreApplication::processEvents();
        auto *grid = qobject_cast<QTreeView *>(W().GetCurrentGrid());
        ASSERT_NE(grid, nullptr);
        auto *model = qobject_cast<TableGridModel *>(grid->model());
        ASSERT_NE(model, nullptr);
        ASSERT_GE(model->rowCount(), 3);
        KeepScreenshot(&W(), QStringLiteral("texts_") + view);
        int dates = 0;
        for (int c = 0; c < model->Columns().size(); ++c) {
            if (model->Columns()[c].Kind != GridCellKind::Date || grid->header()->isSectionHidden(c))
                continue;
            ++dates;
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex cell = model->index(r, c);
                const QString text = model->CellText(r, c);
                EXPECT_TRUE(text.endsWith(QLatin1String("AM")) || text.endsWith(QLatin1String("PM"))) << text.toStdString();
                const QFont font = qvariant_cast<QFont>(cell.data(Qt::FontRole)).resolve(grid->font());
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(text) + 9, grid->header()->sectionSize(c))
                    << text.toStdString();
            }
        }
        EXPECT_EQ(dates, 1);
    }
};

// The windows whose texts were cut, each at its default size as a user
// opens it.
TEST_F(TextsFitTest, TheWindowsShowTheirTextsWholeAtTheirDefaultSize)
{
    // The set-up wizard on the road of a mail account, up to its folders.
    {
        SetupWizardDialog wizard;
        wizard.show();
        const auto next = [&wizard] { QTest::mouseClick(wizard.btnNext, Qt::LeftButton); };
        ASSERT_EQ(wizard.ActivePage(), int(swpUserDetails));
        ExpectWhole(&wizard, QStringLiteral("wizard_details"));
        QTest::keyClicks(wizard.edtEmail, QStringLiteral("desk@example.com"));
        QTest::keyClicks(wizard.edtFullName, QStringLiteral("Help Desk"));
        next();
        ASSERT_EQ(wizard.ActivePage(), int(swpEmailSoftware)) << prompter.messages().join('|').toStdString();
        ExpectWhole(&wizard, QStringLiteral("wizard_software"));
        wizard.rdbOutlook->click();
        QTest::keyClicks(wizard.imapAccount->edtImapServer, QStringLiteral("127.0.0.1"));
        QTest::keyClicks(wizard.imapAccount->edtImapUserName, QStringLiteral("desk"));
        QTest::keyClicks(wizard.imapAccount->edtImapPassword, QStringLiteral("secret"));
        next();
        ASSERT_EQ(wizard.ActivePage(), int(swpRetrieveEmail)) << prompter.messages().join('|').toStdString();
        ExpectWhole(&wizard, QStringLiteral("wizard_retrieve"));
        next();
        ASSERT_EQ(wizard.ActivePage(), int(swpMailAccountFolders)) << prompter.messages().join('|').toStdString();
        ExpectWhole(&wizard, QStringLiteral("wizard_folders"));
        EXPECT_TRUE(wizard.chkMovePending->isVisible());
    }

    // Every page of the Options dialog, chosen by its tab.
    {
        OptionsDialog options;
        options.show();
        QTabBar *tabs = options.pgcOptions->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
            ASSERT_EQ(options.pgcOptions->currentIndex(), i);
            ExpectWhole(&options, QStringLiteral("options_") + tabs->tabText(i));
        }
    }

    // The mail account's folder picker.
    {
        MailFolderPickerDialog picker;
        picker.LoadFolders = [] { return QList<ImapMailbox>(); };
        picker.show();
        ExpectWhole(&picker, QStringLiteral("folder_picker"));
    }

    // The field picker: every description of every category beside its field.
    {
        SelectFieldDialog picker;
        picker.show();
        QCoreApplication::processEvents();
        const int room = picker.lstFields->viewport()->width() - 260 - 4;   // the description column starts at 260
        for (int category = 0; category < picker.cmbCategory->count(); ++category) {
            picker.cmbCategory->setCurrentIndex(category);
            for (int row = 0; row < picker.lstFields->count(); ++row) {
                picker.lstFields->setCurrentRow(row);
                const FieldPickerItem *item = picker.SelectedItem();
                ASSERT_NE(item, nullptr);
                EXPECT_LE(picker.lstFields->fontMetrics().horizontalAdvance(item->Description), room)
                    << item->Description.toStdString();
            }
        }
        ExpectWhole(&picker, QStringLiteral("select_field"));
    }

    // The import wizard's mapping of a contacts file, a column added as a
    // custom field.
    {
        const QString file = TempPath(QStringLiteral("contacts.csv"));
        QFile csv(file);
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Email,Full Name,Notes\r\nann@example.com,Ann Lee,likes tea\r\n");
        csv.close();
        ImportWizard wizard;
        wizard.show();
        wizard.rdbImportContacts->click();
        wizard.btnNext->click();
        wizard.edtImportFromFile->setText(file);
        wizard.btnNext->click();
        ImportMappingPanel *mapping = wizard.MappingPanel();
        QTableWidget *grid = mapping->grdFieldMap;
        ASSERT_EQ(grid->rowCount(), 3);
        mapping->PopUpDestinationMenu(2);
        QAction *custom = nullptr;
        for (QAction *item : mapping->popSelectField->actions())
            if (item->text() == QLatin1String("Add as Custom Field"))
                custom = item;
        ASSERT_NE(custom, nullptr);
        mapping->popSelectField->hide();
        custom->trigger();
        QCoreApplication::processEvents();
        const int destination = grid->columnCount() - 1;
        EXPECT_EQ(grid->item(2, destination)->text(), QStringLiteral("Add as Custom Field"));
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, destination));
            const QString text = grid->item(row, destination)->text();
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(text),
                      DestinationCellDelegate::TextRect(cell, grid->fontMetrics()).width())
                << text.toStdString();
        }
        ExpectWhole(&wizard, QStringLiteral("import_mapping"));
    }

    // The main window at its default size with the reading pane on the
    // right: unread messages of 9:09 AM, 10:09 AM and 12:09 PM in the Inbox
    // and in Pending keep their times, with the automatic widths and without.
    const QString sender = QStringLiteral("Margaret Featherstonehaugh");
    for (const char *time : {"9:09:00 AM", "10:09:00 AM", "12:09:00 PM"}) {
        AddInbox(sender, QString::fromLatin1(time), 0, 0);
        AddInbox(sender, QString::fromLatin1(time), 3, StrToDateTime(QStringLiteral("12/20/2026")));
    }
    W().show();
    W().findChild<QAction *>(QStringLiteral("tbiReadingPaneRight"))->trigger();
    QAction *autoFit = W().findChild<QAction *>(QStringLiteral("tbiAutoFit"));
    for (const bool automatic : {true, false}) {
        if (Options().AutoResizeColumnsToFit != automatic)
            autoFit->trigger();
        ASSERT_EQ(Options().AutoResizeColumnsToFit, automatic);
        const QString widths = automatic ? QStringLiteral("_automatic") : QStringLiteral("_fixed");
        W().SetCurrentMode(MainWindow::mmInbox);
        ExpectDatesWithTheirTimes(QStringLiteral("inbox") + widths);
        W().SetCurrentMode(MainWindow::mmPending);
        ExpectDatesWithTheirTimes(QStringLiteral("pending") + widths);
    }

    // The reading pane: the sender whole, the date whole and apart from it.
    W().SetCurrentMode(MainWindow::mmInbox);
    QTreeView *grid = qobject_cast<QTreeView *>(W().GetCurrentGrid());
    grid->setCurrentIndex(grid->model()->index(0, 5));
    ReadOnlyMessageView *pane = W().PreviewView;
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    // The pane follows the selection and lays itself out.
    ASSERT_TRUE(WaitFor([&] { return pane->edtSender->text().startsWith(sender); }))
        << pane->edtSender->text().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->lblDate->text().startsWith(QLatin1String("Date: 12/14/2026")));
    EXPECT_FALSE(pane->lblDate->geometry().intersects(pane->edtSender->geometry()));
    EXPECT_GE(pane->lblDate->width(), pane->lblDate->sizeHint().width());
    // The sender has the whole row when the date would crowd it.
    const int senderText = pane->edtSender->fontMetrics().horizontalAdvance(pane->edtSender->text());
    const int row = pane->edtToRecipients->width();
    EXPECT_GE(pane->edtSender->width(), qMin(senderText, row)) << "sender " << senderText << " row " << row;
    ExpectWhole(pane, QStringLiteral("reading_pane"));

    // The column selector of the grid's header menu.
    QHeaderView *header = grid->header();
    Q_EMIT header->customContextMenuRequested(QPoint(header->sectionViewportPosition(5) + 5, 5));
    W().pmHeader->hide();
    W().pmHeader->findChild<QAction *>(QStringLiteral("pukColumnSelector"))->trigger();
    ASSERT_NE(W().ColumnSelector, nullptr);
    ExpectWhole(W().ColumnSelector, QStringLiteral("column_selector"));
    W().ColumnSelector->close();

    // The respond window's Search panel (F4), as it slides out.
    bool searched = false;
    WhenShown<RespondWindow>([&](RespondWindow &respond) {
        const auto close = qScopeGuard([&respond] { respond.reject(); });
        // Once the window has settled: its editor ready, the original
        // message shown as the layout says
        ASSERT_TRUE(WaitFor([&] { return respond.ResponsePanel->Editor->IsHTMLEditorReady(); }));
        // and the focus in the reply's editor (a focus that came there
        // later would slide the panel back in).
        MessageEditorFrame *editor = respond.ResponsePanel->Editor;
        ASSERT_TRUE(WaitFor([&] { return editor->isAncestorOf(QApplication::focusWidget()); }));
        respond.FormKeyUp(Qt::Key_F4, Qt::NoModifier);
        // The panel has slid out all the way.
        const auto *slide = respond.dxDockManager->findChild<QAbstractAnimation *>();
        ASSERT_NE(slide, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            return respond.SearchPanel->isVisible() && slide->state() == QAbstractAnimation::Stopped;
        }));
        searched = respond.SearchPanel->isVisible();
        ExpectWhole(respond.SearchPanel, QStringLiteral("search_panel"));
    });
    W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
    EXPECT_TRUE(searched);
}

} // namespace
