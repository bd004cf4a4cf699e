/*
 * Lets the automation code work the main window and the retrieval dialog through interfaces. Most
 * calls pass straight on to the window or its command object. The others settle something here
 * first: whether the user is at the main window, whether the Outbox filter has to go, which table
 * the grid stands for. The retrieval dialog is wrapped separately and handed out by a factory
 * function.
 */
#include "shell/ui/FrmmainAutomationHost.h"
#include "mail/ui/RetrievalDialog.h"
#include "shell/ui/OLQVmain.h"
#include "shell/DatabaseBackUp.h"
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
        // Adds to the interval in place, so calls add up: 500 ms lengthened twice by 1000 gives
        // 2500. On a running timer the wait begins anew.
        m_dialog->tmrStart->setInterval(m_dialog->tmrStart->interval() + Milliseconds);
    }
    void SetStartOnShow(bool Value) override { m_dialog->StartOnShow = Value; }
    void Start() override { m_dialog->StartHidden(); }
    void ShowModal() override { m_dialog->exec(); }

private:
    std::unique_ptr<RetrievalDialog> m_dialog;
};

} // namespace

// The caller owns the result, and the dialog is destroyed with it.
std::unique_ptr<IRetrievalWindow> MakeGetMessagesWindow() { return std::make_unique<GetMessagesWindow>(); }

// ---------------------------------------------------------------------------
// The main window's host

void TfrmmainAutomationHost::StartRetrievalTimer(int Interval) { m_main.StartRetrievalTimer(Interval); }
void TfrmmainAutomationHost::StartSendingTimer(int Interval) { m_main.StartSendingTimer(Interval); }
void TfrmmainAutomationHost::StopRetrievalTimer() { m_main.tmrRetrieveMessages->stop(); }
void TfrmmainAutomationHost::StopUpdateFilterTimer() { m_main.tmrUpdateFilter->stop(); }
void TfrmmainAutomationHost::DisableTimers() { m_main.DisableTimers(); }
bool TfrmmainAutomationHost::PendingMessagesInOutbox() { return m_main._PendingMessagesInOutbox(); }

bool TfrmmainAutomationHost::MainFormActive()
{
    try {
        if (QApplication::activeModalWidget())
            return false;
        QWidget *active = QApplication::activeWindow();
        // No active window means the user is in another program; that counts as active too. Only
        // another window of this program, or a modal one, gives false.
        return active == nullptr || active == &m_main;
    } catch (...) {
        return true;
    }
}

bool TfrmmainAutomationHost::ShowCancellableProgress(const QString &Caption, const QString &Text, int Position,
                                                     int Total, int Animation, bool ProcessNow)
{
    return m_main.ShowCancellableProgress(Caption, Text, Position, Total, Animation, ProcessNow);
}

void TfrmmainAutomationHost::HideProgress(bool Beep) { m_main.HideProgress(Beep); }

void TfrmmainAutomationHost::DetachOutboxSource(bool Unfilter)
{
    // The grid follows the table's own signals; only the filter is ours to drop.
    if (Unfilter && dmQV && dmQV->tblOutbox && dmQV->tblOutbox->Filtered())
        dmQV->tblOutbox->SetFiltered(false);
}

Table *TfrmmainAutomationHost::MessageGridDataSet()
{
    const int mode = m_main.GetCurrentMode();
    // Relies on the order of the mode constants, both ends included. Outside that range the result
    // is null, so callers must test it.
    return mode >= Tfrmmain::mmInbox && mode <= Tfrmmain::mmHistory ? m_main.GetCurrentDataSet() : nullptr;
}

void TfrmmainAutomationHost::RefreshCountsAndStatus() { m_main.UpdateFolderCounts(); }
void TfrmmainAutomationHost::UpdateDisplay() { m_main.UpdateDisplay(true); }

void TfrmmainAutomationHost::RefreshInformation()
{
    m_main.UpdateInfoDisplay();
    m_main.Commands().UpdateToolbarButtons();
}

void TfrmmainAutomationHost::RefreshToolbarButtons() { m_main.Commands().UpdateToolbarButtons(); }
void TfrmmainAutomationHost::RefreshReadingPane() { m_main.RefreshPreview(); }

void TfrmmainAutomationHost::RepaintMessageGrid()
{
    // The rows are painted on the viewport, so updating the view alone would not redraw them.
    if (m_main.dxgMessages)
        m_main.dxgMessages->viewport()->update();
}
void TfrmmainAutomationHost::CreatedmMailSend() { m_main.CreatedmMailSend(); }

// Without the leading :: the call would find this method again and recurse without end.
void TfrmmainAutomationHost::BackUpDatabase(bool ShowDone, bool ShowErrors) { ::BackUpDatabase(ShowDone, ShowErrors); }

bool TfrmmainAutomationHost::TrayIconVisible() { return m_main.Commands().InTray(); }


void TfrmmainAutomationHost::CloseMainWindow()
{
    // Closes from the event loop, once the calling code has returned. It is dropped if the window
    // is destroyed first, but this host must live until then.
    QTimer::singleShot(0, &m_main, [this] { m_main.close(); });
}
