#pragma once
// Which of the main window's menu items and toolbar buttons are visible,
// enabled and checked, by the current mode, selection and data. The window
// applies the result to its actions by their objectNames.

#include <QHash>
#include <QString>

struct CommandContext {
    bool DbOpen = false;
    int Mode = 0;                 // 0 Message Center .. 6 Help
    int Selected = 0;             // rows selected in the current grid
    bool Pending = false;         // the current Inbox record is pending
    bool OutboxFilled = false;
    bool Paused = false;          // message delivery paused
    int NewMessageUsageCount = 0;
    bool RetrieveBeforeProcess = false;
    bool FlagColumnVisible = false;
    int SingleStatus = -1;        // the Status of the one selected Inbox row; -1 otherwise
    bool CloseToTray = false;
};

struct CommandState {
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
};

// The states of every item with a rule, by objectName.
QHash<QString, CommandState> CommandStates(const CommandContext &Context);
