#pragma once
// The pending-message dialogs and the delay menus' action.
#include <QString>

class QAction;
class Table;

// Makes the current Inbox message pending with the delay named by the
// item's status tip ("1 hour", "2 days", ...); an item without a valid delay
// (or no item) opens "Move Message to Pending". Raises "Not Inbox!" for
// another table. False when cancelled or when marking failed.
bool MoveMessageToPendingWithDelay(QAction *Item, Table *Dataset);
