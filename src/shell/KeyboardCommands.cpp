#include "shell/KeyboardCommands.h"

TKeyAction KeyUpAction(int Key, Qt::KeyboardModifiers Modifiers)
{
    const Qt::KeyboardModifiers mods = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool none = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool shift = mods == Qt::ShiftModifier;
    auto command = [](TKeyCommand c, bool notInSearch = false) {
        TKeyAction a;
        a.Command = c;
        a.NotInSearchBox = notInSearch;
        return a;
    };
    auto mode = [](int m) {
        TKeyAction a;
        a.Command = TKeyCommand::SetMode;
        a.Mode = m;
        return a;
    };

    if (none) {
        switch (Key) {
        case Qt::Key_F5: return command(TKeyCommand::Refresh);
        case Qt::Key_F6: return command(TKeyCommand::SwitchFocus);
        case Qt::Key_F9: return command(TKeyCommand::SendAndRetrieve);
        default: return TKeyAction();
        }
    }
    if (shift)
        return Key == Qt::Key_F3 ? command(TKeyCommand::FixCapitalization) : TKeyAction();
    if (ctrl) {
        switch (Key) {
        case Qt::Key_1: return mode(1);
        case Qt::Key_3: return mode(5);
        case Qt::Key_4: return mode(2);
        case Qt::Key_5: return mode(4);
        case Qt::Key_D: return command(TKeyCommand::Delete);
        case Qt::Key_F: return command(TKeyCommand::Forward);
        case Qt::Key_M: return command(TKeyCommand::ProcessMessages);
        case Qt::Key_Q: return command(TKeyCommand::ToggleRead);
        case Qt::Key_R: return command(TKeyCommand::Reply);
        case Qt::Key_Return:
        case Qt::Key_Enter: return command(TKeyCommand::SetFieldOfSelected, true);
        case Qt::Key_A: return command(TKeyCommand::SelectAll, true);
        case Qt::Key_K: return command(TKeyCommand::CopyRecords, true);
        default: return TKeyAction();
        }
    }
    if (ctrlShift) {
        switch (Key) {
        case Qt::Key_C: return mode(5);
        case Qt::Key_D: return command(TKeyCommand::DebugLogging);
        case Qt::Key_G: return command(TKeyCommand::MoveToPending);
        case Qt::Key_H: return mode(4);
        case Qt::Key_I: return mode(1);
        case Qt::Key_K: return command(TKeyCommand::SettingsFolder);
        case Qt::Key_L: return command(TKeyCommand::RegisterLibraries);
        case Qt::Key_M: return mode(0);
        case Qt::Key_O: return mode(3);
        case Qt::Key_P: return mode(2);
        case Qt::Key_U: return command(TKeyCommand::ConfirmAutomation);
        default: return TKeyAction();
        }
    }
    return TKeyAction();
}
