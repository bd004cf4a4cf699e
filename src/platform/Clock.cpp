/*
 * Reads the time through the installed clock; Date and Time split one serial number, 45000.75
 * giving 45000 and 0.75.
 */
#include "platform/Clock.h"
#include "platform/ProgramServices.h"
#include "platform/SystemClock.h"
#include <QDateTime>
#include <cmath>

SerialDateTime SystemClock::now() const { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

SerialDateTime Now() { return Services().clock->now(); }
SerialDateTime Date() { return std::floor(Now()); }
SerialDateTime Time() { const SerialDateTime n = Now(); return n - std::floor(n); }
