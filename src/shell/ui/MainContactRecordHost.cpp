/*
 * Carries out the contact record dialog's requests on the main window, its respondents grid and
 * the data module's tables. The window is looked up anew in the methods that need it, since there
 * may be none; stepping then fails, while deleting and writing a message go on without it. Grid
 * and table have separate positions, so stepping moves the grid first and then brings the table
 * after it by key.
 */
#include "shell/ui/MainContactRecordHost.h"
#include "data/DataModule.h"
#include "platform/ProgramServices.h"
#include "platform/Table.h"
#include "records/Contacts.h"
#include "respond/ui/MessageGridLink.h"
#include "respond/ui/MessageViewWindow.h"
#include "settings/LiveSettings.h"
#include "shared/ui/GridRoutines.h"
#include "shell/ApplicationHost.h"
#include "shell/AutomationTimers.h"
#include "shell/MessageCommands.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MessageGridModel.h"

#include <QScopeGuard>
#include <QTreeView>

bool MainContactRecordHost::CheckTypedAddress(const QString &Address)
{
    return Services().applicationHost->ControlHasValidEmailAddress(Address, Options().GetCheckAddressesValid(), true,
                                                                    true);
}

bool MainContactRecordHost::GotoAdjacentContact(int Step)
{
    MainWindow *m = RegisteredMainWindow();
    if (!m || !theDataModule || !m->ContactsModel() || !m->dxgRespondents)
        return false;
    // A Step of 0 counts as a step back.
    const bool moved = Step > 0 ? DxGridGotoNext(m->dxgRespondents) : DxGridGotoPrevious(m->dxgRespondents);
    if (!moved)
        return false;
    const qint64 key = m->ContactsModel()->KeyOf(m->dxgRespondents->currentIndex());
    // False can also mean that the grid moved but its row had no key or the table lacked the
    // record.
    return key >= 0 && theDataModule->tblContacts->GotoKey(key);
}

bool MainContactRecordHost::DeleteCurrentContact(const QString &Reason)
{
    MainWindow *m = RegisteredMainWindow();
    // The grid stays as it is while the record goes and then takes its place
    // again, as for the main window's own delete.
    BulkOperationRunning = true;
    // Runs after the return value is worked out and also when the removal throws, so the flag
    // cannot stay set.
    auto done = qScopeGuard([m] {
        BulkOperationRunning = false;
        if (theDataModule)
            theDataModule->tblContactsAfterDelete(*theDataModule->tblContacts);
        if (m)
            m->UpdateDisplay(true);
    });
    return RemoveCurrentUserAndSubbedGroups(Reason, true);
}

void MainContactRecordHost::ViewHistoryMessage(qint64 Index)
{
    if (!theDataModule || Index < 0)
        return;
    Table *history = theDataModule->tblHistory;
    // A view already open on this record is used instead of a second one.
    if (ShowExistingMessageView(history, Index))
        return;
    // Stepping through the main window's grid only where it shows the History.
    MessageGridLink *grid = Services().messageGridLink->ShowsTable(history) ? Services().messageGridLink : nullptr;
    OpenMessageView(true, grid, true, grid != nullptr, Index, history);
}

void MainContactRecordHost::NewMessageTo(const SmtpAddress &Address)
{
    MainWindow *m = RegisteredMainWindow();
    DialogBracket bracket;
    if (m) {
        bracket.Open = [m] { m->Automation().newformpreparation(); };
        bracket.Close = [m] { m->Automation().AfterDialogDisplay(false, false); };
    }
    PrepareSendDialog(false, nullptr, -1, false, rmNewMessage, -1, Address, m ? &bracket : nullptr);
}

// The leading colons reach the global function; without them the method would call itself without
// end.
bool MainContactRecordHost::CheckOverwriteFile(const QString &FileName) { return ::CheckOverwriteFile(FileName); }
