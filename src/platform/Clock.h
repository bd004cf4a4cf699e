#pragma once
#include "platform/DateTime.h"

// Every read of the current date and time goes through the Clock
// (Services().clock), so tests can fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SerialDateTime now() const = 0;
};

// The current date and time, its date part and its time part.
SerialDateTime Now();
SerialDateTime Date();
SerialDateTime Time();
