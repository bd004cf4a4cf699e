/*
 * Checks two rule sets of the shell by calling them as plain functions, with no window open.
 * KeyUpAction turns a key and its modifiers into a command, and for some commands a mode;
 * CommandStates turns a description of the program's state into what is visible and enabled for
 * each named menu or toolbar item. The key test runs through a table of independent cases. The
 * state test changes a single CommandContext step by step and computes the states anew after each
 * change, so values set earlier carry over.
 */
#include "shell/CommandStates.h"
#include "shell/KeyboardCommands.h"
#include <gtest/gtest.h>

// The rows expecting None matter as much as the others: F5 refreshes but Ctrl+F5 does nothing,
// Ctrl+D deletes but Ctrl+Alt+D does not, and F3 needs Shift.
TEST(KeyboardTableTest, KeysRunTheirCommandsOnlyWithExactlyTheirModifiers)
{
    const Qt::KeyboardModifiers C = Qt::ControlModifier, S = Qt::ShiftModifier, CS = C | S, N = Qt::NoModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        KeyCommand command;
        // The mode to switch to, or -1 for a command other than SetMode. The digit pressed is not
        // the mode: Ctrl+3 gives 5 and Ctrl+4 gives 2.
        int mode;
    } cases[] = {
        {Qt::Key_F5, N, KeyCommand::Refresh, -1},
        {Qt::Key_F5, C, KeyCommand::None, -1},
        {Qt::Key_F6, N, KeyCommand::SwitchFocus, -1},
        {Qt::Key_F9, N, KeyCommand::SendAndRetrieve, -1},
        {Qt::Key_1, C, KeyCommand::SetMode, 1},
        {Qt::Key_2, C, KeyCommand::None, -1},
        {Qt::Key_3, C, KeyCommand::SetMode, 5},
        {Qt::Key_4, C, KeyCommand::SetMode, 2},
        {Qt::Key_5, C, KeyCommand::SetMode, 4},
        {Qt::Key_D, C, KeyCommand::Delete, -1},
        {Qt::Key_D, CS, KeyCommand::DebugLogging, -1},
        {Qt::Key_D, C | Qt::AltModifier, KeyCommand::None, -1},
        {Qt::Key_Q, C, KeyCommand::ToggleRead, -1},
        {Qt::Key_R, C, KeyCommand::Reply, -1},
        {Qt::Key_M, C, KeyCommand::ProcessMessages, -1},
        {Qt::Key_M, CS, KeyCommand::SetMode, 0},
        {Qt::Key_C, CS, KeyCommand::SetMode, 5},
        {Qt::Key_H, CS, KeyCommand::SetMode, 4},
        {Qt::Key_I, CS, KeyCommand::SetMode, 1},
        {Qt::Key_O, CS, KeyCommand::SetMode, 3},
        {Qt::Key_P, CS, KeyCommand::SetMode, 2},
        {Qt::Key_G, CS, KeyCommand::MoveToPending, -1},
        {Qt::Key_K, CS, KeyCommand::SettingsFolder, -1},
        {Qt::Key_K, C, KeyCommand::CopyRecords, -1},
        {Qt::Key_U, CS, KeyCommand::ConfirmAutomation, -1},
        {Qt::Key_L, CS, KeyCommand::RegisterLibraries, -1},
        {Qt::Key_A, C, KeyCommand::SelectAll, -1},
        {Qt::Key_Return, C, KeyCommand::SetFieldOfSelected, -1},
        {Qt::Key_F3, S, KeyCommand::FixCapitalization, -1},
        {Qt::Key_F3, N, KeyCommand::None, -1},
    };
    for (const auto &c : cases) {
        const KeyAction a = KeyUpAction(c.key, c.mods);
        // On failure the key and modifiers print in hexadecimal: Ctrl+Shift+D shows as "44
        // 6000000".
        EXPECT_EQ(a.Command, c.command) << std::hex << c.key << " " << int(c.mods);
        EXPECT_EQ(a.Mode, c.mode) << std::hex << c.key;
    }
    // Keypad keys count as the same keys; the search boxes keep Ctrl+A.
    EXPECT_EQ(KeyUpAction(Qt::Key_Enter, C | Qt::KeypadModifier).Command, KeyCommand::SetFieldOfSelected);
    EXPECT_TRUE(KeyUpAction(Qt::Key_A, C).NotInSearchBox);
    // The counterpart to Ctrl+A: Ctrl+D does not carry the flag.
    EXPECT_FALSE(KeyUpAction(Qt::Key_D, C).NotInSearchBox);
}

TEST(CommandStatesTest, ItemsFollowModeSelectionAndData)
{
    CommandContext c;
    c.DbOpen = true;
    c.Mode = 1;
    c.Selected = 1;
    // With a single unread message only "mark read" is offered; the -1 set further down, for two
    // messages, brings up both commands.
    c.SingleStatus = 0;   // one unread Inbox message
    auto states = CommandStates(c);
    EXPECT_TRUE(states[QStringLiteral("tbitReply")].Enabled);
    EXPECT_TRUE(states[QStringLiteral("mnuMoveToPending")].Visible);
    EXPECT_FALSE(states[QStringLiteral("mnuClearPending")].Visible);
    EXPECT_FALSE(states[QStringLiteral("pukMarkUnread")].Visible);
    EXPECT_TRUE(states[QStringLiteral("pukMarkRead")].Visible);
    // OutboxFilled has not been set yet; once it is, below, the same item must be enabled.
    EXPECT_FALSE(states[QStringLiteral("tbiTBSendNow")].Enabled);
    EXPECT_FALSE(states[QStringLiteral("tbimNewMessage")].Visible);

    c.Selected = 2;
    c.SingleStatus = -1;
    // Swaps the two pending commands: "move" disappears and "clear" appears.
    c.Pending = true;
    c.OutboxFilled = true;
    c.NewMessageUsageCount = 11;
    states = CommandStates(c);
    // Two messages are selected now, which rules out Reply but not Forward.
    EXPECT_FALSE(states[QStringLiteral("tbitReply")].Enabled);
    EXPECT_TRUE(states[QStringLiteral("tbitForward")].Enabled);
    EXPECT_FALSE(states[QStringLiteral("mnuMoveToPending")].Visible);
    EXPECT_TRUE(states[QStringLiteral("mnuClearPending")].Visible);
    EXPECT_TRUE(states[QStringLiteral("pukMarkUnread")].Visible && states[QStringLiteral("pukMarkRead")].Visible);
    EXPECT_TRUE(states[QStringLiteral("tbiTBSendNow")].Enabled);
    EXPECT_TRUE(states[QStringLiteral("tbimNewMessage")].Visible);

    // Contacts: one selected contact keeps "Set Field of Selected Contacts..." disabled.
    c.Mode = 5;
    // Only mode and selection change here; Pending, OutboxFilled and the usage count keep their
    // values from the step before.
    c.Selected = 1;
    states = CommandStates(c);
    EXPECT_TRUE(states[QStringLiteral("mnuSetField")].Visible);
    EXPECT_FALSE(states[QStringLiteral("mnuSetField")].Enabled);
    EXPECT_FALSE(states[QStringLiteral("mnuNewMessage")].Visible);
    EXPECT_TRUE(states[QStringLiteral("tbiEditContact")].Enabled);
    EXPECT_FALSE(states[QStringLiteral("tbiDelete")].Visible);

    // The Message Center has no delete button; a closed database disables the file commands.
    c.Mode = 0;
    c.Selected = 0;
    c.DbOpen = false;
    states = CommandStates(c);
    // Passes if the item is either hidden or disabled; it need not be both.
    EXPECT_FALSE(states[QStringLiteral("tbiDelete")].Visible && states[QStringLiteral("tbiDelete")].Enabled);
    EXPECT_FALSE(states[QStringLiteral("mnuBackUp")].Enabled);
    // The tutorial has to stay on offer even with no database open.
    EXPECT_TRUE(states[QStringLiteral("tbiTutorial")].Visible);
}
