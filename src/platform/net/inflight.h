// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>

#include <deque>
#include <functional>

// Overlaps requests without changing what their caller sees: at most `limit` run at once, and their
// results are handed over strictly in index order, so checks run exactly as if the replies had come
// one after another and the first failure reported is the first in order. Once `take` returns false
// no further request starts; those still running finish on their own and their results are dropped.
namespace InFlight {

// Within GitHub's guidance for concurrent requests from one client.
inline constexpr int maxRequests = 6;

template<typename Result>
QCoro::Task<bool> inOrder(qsizetype count, int limit, std::function<QCoro::Task<Result>(qsizetype)> start,
    std::function<bool(qsizetype, Result)> take)
{
    std::deque<QCoro::Task<Result>> running;
    qsizetype started = 0;
    for (qsizetype index = 0; index < count; ++index) {
        while (started < count && qsizetype(running.size()) < limit)
            running.push_back(start(started++));
        QCoro::Task<Result> &next = running.front();
        Result result = co_await next;
        running.pop_front();
        if (!take(index, std::move(result)))
            co_return false;
    }
    co_return true;
}

} // namespace InFlight
