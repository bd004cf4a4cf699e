/*
 * Supplies the respond window's plain data and calculations: a fixed layout table, progress text
 * and shortcut values. The three functions are independent, and nothing here changes after the
 * table is first built. Callers get the table by reference, so no copy is made.
 */
#include "respond/RespondLayout.h"
#include "platform/DateTime.h"

const QVector<RespondLayoutRecord> &RespondLayouts()
{
    // Built on the first call and kept until the program ends, so returned references stay valid.
    // The values are positional: they must follow the field order of RespondLayoutRecord, and the
    // row order must follow the menu tags.
    static const QVector<RespondLayoutRecord> layouts = {
        {QStringLiteral("Default Layout"), 0, 4, 1, 1, 1, 2, false},
        {QStringLiteral("Small Screen Layout 1"), 1, 2, 1, 1, 1, 2, false},
        {QStringLiteral("Small Screen Layout 2"), 1, 4, 1, 1, 1, 2, true},
        {QStringLiteral("Big Screen Layout 1 (All Docked)"), 0, 4, 0, 0, 0, 2, true},
        {QStringLiteral("Big Screen Layout 2 (Hidden Attachments)"), 0, 4, 0, 1, 0, 2, true},
        {QStringLiteral("Big Screen Layout 3 (Hidden Search)"), 0, 4, 0, 0, 1, 2, true},
        {QStringLiteral("Big Screen Layout 4 (Search Only)"), 0, 4, 1, 1, 0, 2, true},
        {QStringLiteral("Big Screen Layout 5 (Reversed)"), 0, 2, 0, 0, 0, 4, true},
        {QStringLiteral("Floating Layout 1"), 0, 4, 2, 2, 2, 2, false},
        {QStringLiteral("Floating Layout 2 (All Windows)"), 2, 4, 2, 2, 2, 2, false},
    };
    return layouts;
}

QString ProcessAllCaption(int position, int processedCount, int totalCount, bool pendingOnly)
{
    // An empty run gives 0 instead of dividing by zero. The cast keeps the fraction: 1 of 3
    // becomes 33.33 and shows as 33, where integer division would give 0.
    const qint64 percent = totalCount == 0 ? 0 : RoundHalfEven(double(processedCount) / totalCount * 100.0);
    return QStringLiteral("Processing All %1Messages: %2 of %3 - %4% Complete")
        .arg(pendingOnly ? QStringLiteral("Pending ") : QString())
        .arg(position)
        .arg(totalCount)
        .arg(percent);
}

// Combines a Windows-style key code with modifier bits. Ctrl+Shift+F5 gives 0x74 for the key, then
// 0x2000 and 0x4000, so 0x6074.
int ShortcutValue(int qtKey, Qt::KeyboardModifiers modifiers)
{
    int code = 0;
    // Qt's values for these letters and digits equal their character codes, so they pass through
    // unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        code = qtKey;
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        code = 0x70 + (qtKey - Qt::Key_F1);
    else {
        switch (qtKey) {
        case Qt::Key_Backspace: code = 0x08; break;
        case Qt::Key_Tab: code = 0x09; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 0x0D; break;
        case Qt::Key_Escape: code = 0x1B; break;
        case Qt::Key_Space: code = 0x20; break;
        case Qt::Key_PageUp: code = 0x21; break;
        case Qt::Key_PageDown: code = 0x22; break;
        case Qt::Key_End: code = 0x23; break;
        case Qt::Key_Home: code = 0x24; break;
        case Qt::Key_Left: code = 0x25; break;
        case Qt::Key_Up: code = 0x26; break;
        case Qt::Key_Right: code = 0x27; break;
        case Qt::Key_Down: code = 0x28; break;
        case Qt::Key_Insert: code = 0x2D; break;
        case Qt::Key_Delete: code = 0x2E; break;
        // Leaves before the modifiers are added, so an unmapped key with Ctrl held gives 0 and not
        // a bare 0x4000.
        default: return 0;
        }
    }
    if (modifiers & Qt::ShiftModifier)
        code |= 0x2000;
    if (modifiers & Qt::ControlModifier)
        code |= 0x4000;
    if (modifiers & Qt::AltModifier)
        code |= 0x8000;
    return code;
}
