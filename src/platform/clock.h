// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QCoroTimer>

#include <chrono>

// The monotonic time that caches, throttles and polling loops measure against; tests substitute a
// clock they move by hand instead of waiting minutes.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    [[nodiscard]] virtual TimePoint now() const { return std::chrono::steady_clock::now(); }
    // Suspends the calling task on the event loop for the given time.
    [[nodiscard]] virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) const
    {
        return QCoro::sleepFor(duration);
    }

    [[nodiscard]] static const Clock &system()
    {
        static const Clock clock;
        return clock;
    }
};
