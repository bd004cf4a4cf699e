#pragma once
#include <memory>

// Shows the busy cursor for as long as the object lives; nested guards restore
// in reverse order.
class HourglassHandler {
public:
    HourglassHandler();
    ~HourglassHandler();
    HourglassHandler(const HourglassHandler &) = delete;
    HourglassHandler &operator=(const HourglassHandler &) = delete;
};

using Hourglass = std::shared_ptr<HourglassHandler>;

// Hold the result for as long as the hourglass is to show.
Hourglass ShowHourglass();
