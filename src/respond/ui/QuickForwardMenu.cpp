#include "respond/ui/QuickForwardMenu.h"

#include "respond/ForwardRecipients.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "settings/LiveSettings.h"
#include "shared/ui/MenuBuilder.h"
#include "shell/MessageCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

void BuildQuickForwardMenu(QMenu *Submenu, const ForwardItemHandler &Handler, QObject *Owner)
{
    Q_UNUSED(Owner)
    if (!Submenu)
        return;
    TBClearMenuItems(Submenu);
    const QStringList &quick = Options().lbxForwards;
    for (const QString &text : quick)
        TBAddMenuItem(Submenu, GetForwardRecipientsCaption(text), text, Handler, 0,
                      GetForwardRecipientsImageIndex(text));
    if (Options().chkForwardIncludeRecent) {
        TBAddSeparator(Submenu);
        for (const QString &text : RecentForwardMenuEntries(Options().RecentFwd, quick))
            TBAddMenuItem(Submenu, GetForwardRecipientsCaption(text), text, Handler, 0,
                          GetForwardRecipientsImageIndex(text));
    }
    TBAddSeparator(Submenu);
    TBAddMenuItem(Submenu, QStringLiteral("Specify Recipients..."), QString(), Handler, 0, ForwardSpecifyImageIndex);
}

bool ForwardFromMenuItem(QAction *Item, Table *Table, qint64 Index)
{
    const QString text = Item ? Item->statusTip() : QString();
    QStringList list;
    QString caption;
    if (text.contains(QLatin1Char('@')))
        ParseForwardRecipients(text, list, caption);
    else
        AskForwardingRecipients(list, QApplication::activeWindow());
    if (list.isEmpty())
        return false;
    AddRecentForwardRecipients(list, caption);
    return ForwardMessage(Table, Index, list);
}
