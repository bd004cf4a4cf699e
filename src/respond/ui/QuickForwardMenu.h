#pragma once
// The forward submenu offered by the main window, the View Message window
// and the response composer: the user's quick-forwarding entries, recent
// single recipients when the options say so, and "Specify Recipients...".
#include <QtGlobal>
#include <functional>

class QAction;
class QMenu;
class QObject;
class Table;

using ForwardItemHandler = std::function<void(QAction *item)>;

// Fills Submenu; each item's status tip is its forwarding text.
void BuildQuickForwardMenu(QMenu *Submenu, const ForwardItemHandler &Handler, QObject *Owner = nullptr);
// The action of a forward submenu item (nullptr: ask for the recipients):
// forwards the message with this Index (-1: the current record) of Table.
// False when nothing was forwarded.
bool ForwardFromMenuItem(QAction *Item, Table *Table, qint64 Index = -1);
