#pragma once

#include <chrono>

// The monotonic time the caches and throttles measure against; tests substitute a clock they move
// by hand instead of waiting minutes.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    [[nodiscard]] virtual TimePoint now() const { return std::chrono::steady_clock::now(); }

    [[nodiscard]] static const Clock &system()
    {
        static const Clock clock;
        return clock;
    }
};
