#pragma once
// The respond window's logic without windows: its ten built-in layouts, the
// progress caption of a Process All run and the keyboard shortcut value of a
// key.
#include <QString>
#include <QVector>
#include <Qt>

// Sides of the dock site.
enum RespondDockSide : int { rdsClient = 1, rdsLeft = 2, rdsTop = 3, rdsRight = 4, rdsBottom = 5 };
// How a panel is shown in a layout.
enum RespondPanelState : int { rpsDocked = 0, rpsAutoHide = 1, rpsFloating = 2 };

// One layout of the respond window.
struct RespondLayoutRecord {
    QString Name;
    int QuickTextState = rpsDocked;
    int QuickTextSide = rdsRight;
    int OriginalMessageState = rpsAutoHide;
    int AttachmentViewerState = rpsAutoHide;
    int SearchState = rpsAutoHide;
    int OriginalMessageSide = rdsLeft;
    bool Maximized = false;
};

// The ten layouts in menu order (tag 1 to 10).
const QVector<RespondLayoutRecord> &RespondLayouts();

// "Processing All Messages: %d of %d - %d%% Complete": the place of the
// message on screen in the run (from 1), the run's messages, and the share
// of them processed. For a run over the pending messages only "Processing
// All Pending Messages: ...".
QString ProcessAllCaption(int position, int processedCount, int totalCount, bool pendingOnly = false);

// A key with its modifiers as a stored shortcut value (key code in the low
// byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000); 0 for a key without a code.
int ShortcutValue(int qtKey, Qt::KeyboardModifiers modifiers);
