#pragma once
#include "ScopedService.h"
#include "platform/Clock.h"

// A clock that stands still and counts how often it is read; it is the
// program's clock while it lives (and puts the previous one back).
class CountingClock : public Clock {
public:
    explicit CountingClock(SerialDateTime at) : m_now(at), m_scope(&ProgramServices::clock, this) {}
    SerialDateTime now() const override
    {
        ++reads;
        return m_now;
    }
    mutable int reads = 0;

private:
    SerialDateTime m_now;
    ScopedService<Clock> m_scope;
};
