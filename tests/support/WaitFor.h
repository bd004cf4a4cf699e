#pragma once
// Waiting for something the event loop brings about (a page loaded, a reply
// come, a window settled). The bound only ends a hang: a test waits for the
// condition, never for a time, and asserts that it came (QTest's QTRY_
// macros report to QTest, which a gtest body does not hear).
#include <QTest>

// Processes events until Condition holds or Ms milliseconds have passed; the
// result is whether it holds.
template <class Condition> bool WaitFor(Condition condition, int ms = 60000)
{
    return QTest::qWaitFor(condition, ms);
}
