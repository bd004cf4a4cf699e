/*
 * Connects the automation logic to the main window through an abstract host interface, and
 * supplies the window that the automation opens to retrieve mail. Many calls go straight to the
 * window's timers, its application host, its command object or its refresh methods, and the host
 * keeps no state beyond a reference to the window. The calls with logic of their own judge whether
 * the program's window is in front, tell which table the message grid shows, and put off closing
 * the window until the caller has returned.
 */
#include "shell/ui/MainWindowAutomationHost.h"
#include "mail/ui/RetrievalDialog.h"
#include "respond/ui/MessageViewWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/DatabaseBackUp.h"
#include "shared/NetDetect.h"
#include "shell/ui/MainWindowCommands.h"

#include "data/DataModule.h"
#include "platform/Table.h"
#include <QApplication>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

namespace {
// The retrieval window of the mail subsystem.
class GetMessagesWindow : public IRetrievalWindow {
public:
    GetMessagesWindow() : m_dialog(new RetrievalDialog) {}
    void SetRetrieveInbox(bool Value) override { m_dialog->Run->RetrieveInbox = Value; }
    void LengthenStartTimer(int Milliseconds) override
    {
        // Adds to the present interval instead of replacing it, so repeated calls accumulate: an
        // interval of 1000 ms lengthened twice by 500 ms ends at 2000 ms.
        m_dialog->tmrStart->setInterval(m_dialog->tmrStart->interval() + Milliseconds);
    }
    void SetStartOnShow(bool Value) override { m_dialog->StartOnShow = Value; }
    void Start() override { m_dialog->StartHidden(); }
    void ShowModal() override { m_dialog->exec(); }

private:
    std::unique_ptr<RetrievalDialog> m_dialog;
};

} // namespace

std::unique_ptr<IRetrievalWindow> MakeGetMessagesWindow() { return std::make_unique<GetMessagesWindow>(); }

// ---------------------------------------------------------------------------
// The main window's host

void MainWindowAutomationHost::StartRetrievalTimer(int Interval) { m_main.tmrRetrieveMessages->start(Interval); }
void MainWindowAutomationHost::StartSendingTimer(int Interval) { m_main.tmrSendMessages->start(Interval); }
void MainWindowAutomationHost::StopRetrievalTimer() { m_main.tmrRetrieveMessages->stop(); }
void MainWindowAutomationHost::StopUpdateFilterTimer() { m_main.tmrUpdateFilter->stop(); }
bool MainWindowAutomationHost::SendingTimerActive() { return m_main.tmrSendMessages->isActive(); }

void MainWindowAutomationHost::DisableTimers()
{
    m_main.tmrSendMessages->stop();
    m_main.tmrRetrieveMessages->stop();
}
bool MainWindowAutomationHost::PendingMessagesInOutbox() { return m_main.Host().PendingMessagesInOutbox(); }

// An open modal dialog makes the answer false even though the main window stands behind it. A null
// active window means that no window of this program has the focus, and that counts as active, so
// the answer is also true while the user works in another program.
bool MainWindowAutomationHost::MainFormActive()
{
    try {
        if (QApplication::activeModalWidget())
            return false;
        QWidget *active = QApplication::activeWindow();
        return active == nullptr || active == &m_main;
    } catch (...) {
        return true;
    }
}

// The same test as MainFormActive, but a message view window in front is accepted too; the cast
// gives null for a window of another type.
bool MainWindowAutomationHost::MainOrMessageWindowActive()
{
    try {
        if (QApplication::activeModalWidget())
            return false;
        QWidget *active = QApplication::activeWindow();
        return active == nullptr || active == &m_main || qobject_cast<MessageViewWindow *>(active) != nullptr;
    } catch (...) {
        return true;
    }
}

bool MainWindowAutomationHost::ShowCancellableProgress(const QString &Caption, const QString &Text, int Position,
                                                     int Total, int Animation, bool ProcessNow)
{
    return m_main.Host().ShowCancellableProgress(Caption, Text, Position, Total, Animation, ProcessNow);
}

void MainWindowAutomationHost::HideProgress(bool Beep) { m_main.Host().HideProgress(Beep); }

Table *MainWindowAutomationHost::MessageGridDataSet()
{
    const int mode = m_main.GetCurrentMode();
    // The range test relies on the order of the mode enum: Inbox is 1 and History is 4. The
    // Message Center (0), the contacts (5) and the help page (6) give nullptr, which a caller has
    // to expect.
    return mode >= MainWindow::mmInbox && mode <= MainWindow::mmHistory ? m_main.GetCurrentDataSet() : nullptr;
}

void MainWindowAutomationHost::RefreshCountsAndStatus() { m_main.UpdateFolderCounts(); }
void MainWindowAutomationHost::UpdateDisplay() { m_main.UpdateDisplay(true); }

void MainWindowAutomationHost::RefreshInformation()
{
    m_main.UpdateInfoDisplay();
    m_main.Commands().UpdateToolbarButtons();
}

void MainWindowAutomationHost::RefreshToolbarButtons() { m_main.Commands().UpdateToolbarButtons(); }
void MainWindowAutomationHost::RefreshReadingPane() { m_main.RefreshPreview(); }

void MainWindowAutomationHost::RepaintMessageGrid()
{
    // An item view paints on its viewport, so that is the widget to update. This schedules a
    // repaint of the rows as they are and does not read the records again.
    if (m_main.dxgMessages)
        m_main.dxgMessages->viewport()->update();
}
void MainWindowAutomationHost::BackUpDatabase(bool ShowDone, bool ShowErrors) { ::BackUpDatabase(ShowDone, ShowErrors); }

bool MainWindowAutomationHost::IsInternetConnected() { return ::IsInternetConnected(); }

bool MainWindowAutomationHost::TrayIconVisible() { return m_main.Commands().InTray(); }


void MainWindowAutomationHost::CloseMainWindow()
{
    // The close is posted to the event loop, so the automation code that asked for it has returned
    // before the close handlers run. With the window as context object, the call is dropped if the
    // window is destroyed first.
    QTimer::singleShot(0, &m_main, [this] { m_main.close(); });
}
