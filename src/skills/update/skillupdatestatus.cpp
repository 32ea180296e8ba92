// SPDX-License-Identifier: MIT
#include "skillupdatestatus.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {
using State = SkillUpdateStatus::State;

using Row = ToneRow<State>;

constexpr std::array states{
    Row{State::UpToDate, u"Up to date", Tone::Positive},
    Row{State::UpdateAvailable, u"Update available", Tone::Accent},
    Row{State::EditedHere, u"Edited here", Tone::Caution},
    Row{State::Missing, u"Missing", Tone::Caution},
    Row{State::MovedUpstream, u"Moved or removed upstream", Tone::Caution},
    Row{State::CouldNotCheck, u"Couldn't check", Tone::Neutral},
};

const Row &infoOf(State state)
{
    return toneRowOf(states, state);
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
