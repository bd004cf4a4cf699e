#pragma once
// The stored keyboard shortcut of a response or quick text (the key code in
// the low byte; Shift 0x2000, Ctrl 0x4000, Alt 0x8000) and Qt's key
// sequences, both ways.
#include <QKeySequence>

// The first key of Keys as a stored shortcut; 0 when it is empty or its key
// has no stored code.
int KeySequenceToShortcut(const QKeySequence &Keys);
// The stored shortcut as a key sequence; empty for 0 or a code without a key.
QKeySequence ShortcutToKeySequence(int Shortcut);
