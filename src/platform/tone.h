// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringView>

#include <algorithm>
#include <array>

// The colour a status is shown in, by what it means; the screens' palette gives each its colour.
namespace Tones {
Q_NAMESPACE

enum class Tone {
    Neutral,  // nothing to do, or nothing known
    Accent,   // something to act on, such as an update
    Positive, // as it should be
    Caution,  // changed or missing, for the user to look at
};
Q_ENUM_NS(Tone)
} // namespace Tones

using Tone = Tones::Tone;

// One row of a table that gives each state of a list its words and its tone.
template<typename State>
struct ToneRow {
    State state;
    QStringView text;
    Tone tone;
};

// The row of `state`, which every such table lists.
template<typename State, std::size_t Count>
[[nodiscard]] const ToneRow<State> &toneRowOf(const std::array<ToneRow<State>, Count> &table, State state)
{
    const auto found = std::ranges::find(table, state, &ToneRow<State>::state);
    Q_ASSERT(found != table.end());
    return *found;
}
