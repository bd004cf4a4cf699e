#include "platform/Clock.h"
#include "platform/ProgramServices.h"
#include "platform/SystemClock.h"
#include <QDateTime>
#include <cmath>

TDateTime SystemClock::now() const { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

TDateTime Now() { return Services().clock->now(); }
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() { const TDateTime n = Now(); return n - std::floor(n); }
