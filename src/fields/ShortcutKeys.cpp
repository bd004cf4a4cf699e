/*
 * Converts a keyboard shortcut between one stored integer and a Qt key sequence. Both directions
 * translate the key first, through ranges and a shared table of named keys, and then carry over
 * the Shift, Ctrl and Alt bits. A key without a counterpart makes the whole result 0 or empty.
 * Ctrl+Shift+F5, for example, is stored as 0x74 + 0x4000 + 0x2000 = 0x6074.
 */
#include "fields/ShortcutKeys.h"

namespace {

// The modifier bits lie above the low byte, so OR joins them to a key code and the mask 0xFF
// removes them.
constexpr int ShiftBit = 0x2000;
constexpr int CtrlBit = 0x4000;
constexpr int AltBit = 0x8000;

// Keys whose codes are not a run of letters, digits or function keys.
constexpr struct {
    int code;
    Qt::Key key;
} NamedKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return}, {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},     {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
};

int CodeOfKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    // The number pad's Enter shares the code of Return and therefore reads back as Return.
    if (key == Qt::Key_Enter)
        return 0x0D;
    for (const auto &k : NamedKeys)
        if (k.key == key)
            return k.code;
    return 0;
}

int KeyOfCode(int code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code;
    if (code >= 0x70 && code <= 0x87)
        return Qt::Key_F1 + (code - 0x70);
    // One way only: 0x61 becomes the plain key 1, which CodeOfKey would store as 0x31.
    if (code >= 0x60 && code <= 0x69)   // the number pad's digits
        return Qt::Key_0 + (code - 0x60);
    for (const auto &k : NamedKeys)
        if (k.code == code)
            return k.key;
    return 0;
}

} // namespace

int KeySequenceToShortcut(const QKeySequence &Keys)
{
    if (Keys.isEmpty())
        return 0;
    const QKeyCombination combination = Keys[0];
    const int code = CodeOfKey(combination.key());
    if (code == 0)
        return 0;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // Modifiers other than these three, such as Meta, are dropped.
    return code | (modifiers & Qt::ShiftModifier ? ShiftBit : 0) | (modifiers & Qt::ControlModifier ? CtrlBit : 0) |
           (modifiers & Qt::AltModifier ? AltBit : 0);
}

QKeySequence ShortcutToKeySequence(int Shortcut)
{
    const int key = KeyOfCode(Shortcut & 0xFF);
    // The mask above ignores the sign, so a negative value with a valid low byte is rejected here.
    if (Shortcut <= 0 || key == 0)
        return QKeySequence();
    Qt::KeyboardModifiers modifiers;
    if (Shortcut & ShiftBit)
        modifiers |= Qt::ShiftModifier;
    if (Shortcut & CtrlBit)
        modifiers |= Qt::ControlModifier;
    if (Shortcut & AltBit)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}
