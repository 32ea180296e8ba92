// SPDX-License-Identifier: MIT
#include "skillupdatestatus.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {
using State = SkillUpdateStatus::State;

struct StateInfo {
    State state;
    QStringView text;
    Tone tone;
};

constexpr std::array states{
    StateInfo{State::UpToDate, u"Up to date", Tone::Positive},
    StateInfo{State::UpdateAvailable, u"Update available", Tone::Accent},
    StateInfo{State::EditedHere, u"Edited here", Tone::Caution},
    StateInfo{State::Missing, u"Missing", Tone::Caution},
    StateInfo{State::MovedUpstream, u"Moved or removed upstream", Tone::Caution},
    StateInfo{State::CouldNotCheck, u"Couldn't check", Tone::Neutral},
};

const StateInfo &infoOf(State state)
{
    const auto found = std::ranges::find(states, state, &StateInfo::state);
    Q_ASSERT(found != states.end());
    return *found;
}
} // namespace

QString SkillUpdateStatus::text() const
{
    return infoOf(state).text.toString();
}

Tone SkillUpdateStatus::tone() const
{
    return infoOf(state).tone;
}

QString SkillUpdateStatus::key() const
{
    return text().toLower().replace(u"couldn't"_s, u"could-not"_s).replace(u' ', u'-');
}

QString SkillUpdateStatus::detail() const
{
    if (state == State::UpdateAvailable)
        return changes.countsText();
    if (state == State::CouldNotCheck)
        return failure;
    return {};
}
