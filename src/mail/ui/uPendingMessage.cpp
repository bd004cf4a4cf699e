// Placeholder implementation, replaced by the pending dialogs' own.
#include "mail/ui/uPendingMessage.h"

bool MoveMessageToPendingWithDelay(QAction *, Table *) { return false; }
