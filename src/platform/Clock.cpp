#include "platform/Clock.h"
#include <QDateTime>
#include <cmath>

namespace {
class SystemClock : public Clock {
public:
    TDateTime now() const override { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
};
SystemClock g_system;
Clock *g_clock = &g_system;
}

Clock &Clock::instance() { return *g_clock; }
void Clock::setInstance(Clock *clock) { g_clock = clock ? clock : &g_system; }

TDateTime Now() { return g_clock->now(); }
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() { const TDateTime n = Now(); return n - std::floor(n); }
