#pragma once
// The main window's keyboard table: which key release (with exactly which
// modifiers) runs which command. The window's key handler asks here and runs
// the command; the table itself needs no window.

#include <Qt>

enum class KeyCommand {
    None,
    Refresh,              // F5: rearm the timers, refresh the display and the preview
    SwitchFocus,          // F6: the mode tree, or the current grid when the tree has the focus
    SendAndRetrieve,      // F9: send the Outbox, then retrieve
    SetMode,              // Mode holds the mode
    Delete,               // Ctrl+D
    Forward,              // Ctrl+F
    ProcessMessages,      // Ctrl+M
    ToggleRead,           // Ctrl+Q
    Reply,                // Ctrl+R
    DebugLogging,         // Ctrl+Shift+D
    MoveToPending,        // Ctrl+Shift+G
    SettingsFolder,       // Ctrl+Shift+K
    RegisterLibraries,    // Ctrl+Shift+L
    ConfirmAutomation,    // Ctrl+Shift+U
    SetFieldOfSelected,   // Ctrl+Enter
    SelectAll,            // Ctrl+A
    CopyRecords,          // Ctrl+K
    FixCapitalization,    // Shift+F3
};

struct KeyAction {
    KeyCommand Command = KeyCommand::None;
    int Mode = -1;   // for SetMode
    // The key belongs to a search box when one has the focus (Ctrl+Enter,
    // Ctrl+A, Ctrl+K).
    bool NotInSearchBox = false;
};

// The command of a released key. Only Shift, Control and Alt count as
// modifiers; keypad and other flags are ignored.
KeyAction KeyUpAction(int Key, Qt::KeyboardModifiers Modifiers);
