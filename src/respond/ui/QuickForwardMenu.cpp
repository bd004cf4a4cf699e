// Placeholder implementation, replaced by the forwarding routines' own.
#include "respond/ui/QuickForwardMenu.h"
#include <QMenu>

void BuildQuickForwardMenu(QMenu *Submenu, const TForwardItemHandler &, QObject *)
{
    if (Submenu)
        Submenu->clear();
}
bool ForwardFromMenuItem(QAction *, Table *, qint64) { return false; }
