/*
 * Maps a released key to a command in two steps: the modifiers are reduced to one exact
 * combination, then that combination's own switch looks up the key. Nothing is run and no state is
 * kept, so the same input gives the same KeyAction. A key without an entry yields a default
 * KeyAction, whose Command is None.
 */
#include "shell/KeyboardCommands.h"

KeyAction KeyUpAction(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Masking first drops flags such as the keypad one, so Ctrl with the keypad's Enter still
    // equals plain Control. The comparisons are exact: Ctrl+Alt+D matches none of the four and
    // falls through to the last return.
    const Qt::KeyboardModifiers mods = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool none = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool shift = mods == Qt::ShiftModifier;
    // Leaves Mode at -1; the search box flag is off unless the entry asks for it.
    auto command = [](KeyCommand c, bool notInSearch = false) {
        KeyAction a;
        a.Command = c;
        a.NotInSearchBox = notInSearch;
        return a;
    };
    auto mode = [](int m) {
        KeyAction a;
        a.Command = KeyCommand::SetMode;
        a.Mode = m;
        return a;
    };

    if (none) {
        switch (Key) {
        case Qt::Key_F5: return command(KeyCommand::Refresh);
        case Qt::Key_F6: return command(KeyCommand::SwitchFocus);
        case Qt::Key_F9: return command(KeyCommand::SendAndRetrieve);
        default: return KeyAction();
        }
    }
    if (shift)
        return Key == Qt::Key_F3 ? command(KeyCommand::FixCapitalization) : KeyAction();
    if (ctrl) {
        switch (Key) {
        // The digits do not equal the mode numbers: Ctrl+3 gives mode 5 and Ctrl+5 gives mode 4.
        // Modes 0 and 3 are reached only through the Ctrl+Shift letters.
        case Qt::Key_1: return mode(1);
        case Qt::Key_3: return mode(5);
        case Qt::Key_4: return mode(2);
        case Qt::Key_5: return mode(4);
        case Qt::Key_D: return command(KeyCommand::Delete);
        case Qt::Key_F: return command(KeyCommand::Forward);
        case Qt::Key_M: return command(KeyCommand::ProcessMessages);
        case Qt::Key_Q: return command(KeyCommand::ToggleRead);
        case Qt::Key_R: return command(KeyCommand::Reply);
        case Qt::Key_Return:
        case Qt::Key_Enter: return command(KeyCommand::SetFieldOfSelected, true);
        case Qt::Key_A: return command(KeyCommand::SelectAll, true);
        case Qt::Key_K: return command(KeyCommand::CopyRecords, true);
        default: return KeyAction();
        }
    }
    // Some letters also occur under plain Ctrl with another meaning, D being Delete there and
    // DebugLogging here, so an entry must go into the right switch.
    if (ctrlShift) {
        switch (Key) {
        case Qt::Key_C: return mode(5);
        case Qt::Key_D: return command(KeyCommand::DebugLogging);
        case Qt::Key_G: return command(KeyCommand::MoveToPending);
        case Qt::Key_H: return mode(4);
        case Qt::Key_I: return mode(1);
        case Qt::Key_K: return command(KeyCommand::SettingsFolder);
        case Qt::Key_L: return command(KeyCommand::RegisterLibraries);
        case Qt::Key_M: return mode(0);
        case Qt::Key_O: return mode(3);
        case Qt::Key_P: return mode(2);
        case Qt::Key_U: return command(KeyCommand::ConfirmAutomation);
        default: return KeyAction();
        }
    }
    return KeyAction();
}
