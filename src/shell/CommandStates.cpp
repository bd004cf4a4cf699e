/*
 * Builds the full table of menu, toolbar and grid menu states from one CommandContext, without
 * touching a window. The context is first boiled down to a few flags about database, mode and
 * selection. Each item's rule then combines those flags into visible and enabled, and the finished
 * hash goes back to the caller. Nothing is kept between calls, so the caller needs a fresh table
 * after a change of mode, selection or data.
 */
#include "shell/CommandStates.h"

QHash<QString, CommandState> CommandStates(const CommandContext &c)
{
    // Items are keyed by name, so a misspelt name raises no error here: it just adds an entry
    // under the wrong key.
    QHash<QString, CommandState> s;
    // The order of the arguments is visible, enabled, checked. The checked state is false unless
    // given; only mnuPauseSending passes one.
    auto set = [&s](const char *name, bool visible, bool enabled, bool checked = false) {
        s.insert(QString::fromLatin1(name), CommandState{visible, enabled, checked});
    };
    const bool db = c.DbOpen;
    const int m = c.Mode;
    const bool contacts = m == 5;
    // Narrower than !contacts, which also holds in modes 0 and 6. In mode 0 the rules therefore
    // leave mnuForward visible but hide tbitForward.
    const bool messages = m >= 1 && m <= 4;
    const bool inboxOrPending = m == 1 || m == 2;
    // With three rows selected, single is false and any is true: mnuReply is disabled while
    // mnuForward stays enabled. The read and unread items of the grid menu also depend on it: in
    // mode 1 with one row of SingleStatus 0 only pukMarkRead shows, with SingleStatus 2 only
    // pukMarkUnread, and with -1 or several rows both.
    const bool single = c.Selected == 1;
    const bool any = c.Selected > 0;

    // File menu.
    set("mnuDownloadMessages", true, db);
    set("mnuProcessMessages", true, db);
    set("mnuProcessPendingMessages", m == 2, db);
    set("mnuSendNow", true, db && c.OutboxFilled);
    set("mnuPauseSending", true, db && (c.OutboxFilled || c.Paused), c.Paused);
    set("mnuOptimizeDatabase", true, db);
    set("mnuPrint", true, db);
    set("mnuImport", true, db);
    set("mnuExport", true, db);
    set("mnuBackUp", true, db);
    set("mkSendToTray", c.CloseToTray, true);

    // Edit menu.
    set("mnuNewMessage", !contacts, true);
    set("mnuNewContact", contacts, true);
    set("mnuEditContact", contacts, single);
    set("mnuEmailContact", contacts, single);
    set("mnuViewMessage", !contacts, single);
    set("mnuReply", !contacts, single);
    set("mnuForward", !contacts, any);
    set("mnuMoveToPending", inboxOrPending && !c.Pending, any);
    set("mnuSkipReply", inboxOrPending, any);
    set("mnuEditPending", inboxOrPending && c.Pending, any);
    set("mnuClearPending", inboxOrPending && c.Pending, any);
    set("mnuDeleteContact", contacts, any);
    set("mnuDeleteMessage", !contacts, any);
    set("mnuUpdateEmail", db && contacts, true);
    set("mnuSetField", db && contacts, c.Selected > 1);
    set("mnuFindContact", false, db);

    // View menu.
    set("mnuStatistics", true, db);

    // Toolbar.
    set("tbitDownloadMessages", db && m == 1 && !c.RetrieveBeforeProcess, true);
    set("tbitProcessMessages", true, db);
    set("tbiTBSendNow", db && (m == 3 || c.OutboxFilled), db && c.OutboxFilled);
    set("tbimNewMessage", !contacts && c.NewMessageUsageCount > 10, true);
    set("tbiViewItem", messages, any);
    set("tbitReply", m == 1 || m == 2 || m == 4, single);
    set("tbitForward", messages, any);
    set("tbitPending", inboxOrPending, any);
    set("tbiSkipReply", inboxOrPending, any);
    set("tbiDelete", messages, any);
    set("tbiEditContact", contacts, single);
    set("tbitEmailContact", contacts, single);
    set("tbiDeleteContact", contacts, any);
    set("tbiTutorial", m == 0 || m == 6, true);
    set("tbiSupport", m == 0 || m == 6, true);

    // Grid menu.
    set("pukEditContact", contacts, single);
    set("pukEmailContact", contacts, single);
    set("pukSetField", contacts && c.Selected > 1, true);
    set("pukFixCapitalization", contacts, any);
    set("pukViewMessage", !contacts, single);
    set("pukReply", !contacts, single);
    set("pukForward", !contacts, any);
    set("pukMoveToPending", inboxOrPending && !c.Pending, any);
    set("pukSkipReply", inboxOrPending, any);
    set("pukEditPending", inboxOrPending && c.Pending, any);
    set("pukClearPending", inboxOrPending && c.Pending, any);
    set("pukMarkUnread", m == 1 && !(single && c.SingleStatus == 0), true);
    set("pukMarkRead", m == 1 && !(single && c.SingleStatus != 0 && c.SingleStatus != -1), true);
    set("pukFollowUp", (messages && c.FlagColumnVisible) || m == 2, true);
    set("pukDeleteContact", contacts, any);
    set("pukDeleteMessage", !contacts, any);
    return s;
}
