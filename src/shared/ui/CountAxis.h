#pragma once
// The value axis of a chart of counts: its ticks fall on whole numbers only,
// one, two or five times a power of ten apart and at most eight steps
// between the lowest and the highest, so that every label names another
// count (0 and 1 for a single message, never "0, 0, 0, 0, 0, 1").

class QValueAxis;

// From Low to High. With FitHigh the axis reaches the first tick at or above
// High (at least one step above Low); without, it ends at High as given (a
// range the user set).
void SetCountAxisRange(QValueAxis *Axis, double Low, double High, bool FitHigh);
