#pragma once
#include "ScopedService.h"
#include "platform/Clock.h"

// A clock that stands still at the time it is given; it is the program's
// clock while it lives (and puts the previous one back).
class FixedClock : public Clock {
public:
    explicit FixedClock(SerialDateTime at) : m_now(at), m_scope(&ProgramServices::clock, this) {}
    FixedClock(int y, int m, int d, int h = 0, int n = 0, int s = 0) : FixedClock(EncodeDateTime(y, m, d, h, n, s)) {}
    SerialDateTime now() const override { return m_now; }
    void set(SerialDateTime at) { m_now = at; }
    void advanceSeconds(double s) { m_now += s / 86400.0; }

private:
    SerialDateTime m_now;
    ScopedService<Clock> m_scope;
};
