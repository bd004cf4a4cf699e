#pragma once
#include "platform/DateTime.h"

// Every read of the current date and time goes through the Clock, so tests can fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime now() const = 0;

    static Clock &instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock *clock);
};

// The current date and time, its date part and its time part.
TDateTime Now();
TDateTime Date();
TDateTime Time();
