#pragma once
#include "platform/Clock.h"

// The program's clock: the system's local date and time.
class SystemClock : public Clock {
public:
    SerialDateTime now() const override;
};
