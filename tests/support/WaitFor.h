#pragma once
// Waiting for something the event loop brings about (a page loaded, a reply
// come, a window settled). The bound only ends a hang: a test waits for the
// condition, never for a time, and asserts that it came (QTest's QTRY_
// macros report to QTest, which a gtest body does not hear).
#include <QDeadlineTimer>
#include <QTest>

// Runs the event loop in short turns until Condition holds or Ms milliseconds
// have passed; the result is whether it holds. Each turn is a QTest::qWait,
// so timers (a window closer's among them) fire while it waits.
template <class Condition> bool WaitFor(Condition condition, int ms = 60000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
