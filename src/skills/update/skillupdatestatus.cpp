// SPDX-License-Identifier: MIT
#include "skillupdatestatus.h"

using namespace Qt::StringLiterals;

QString SkillUpdateStatus::text() const
{
    switch (state) {
    case State::UpToDate:
        return u"Up to date"_s;
    case State::UpdateAvailable:
        return u"Update available"_s;
    case State::EditedHere:
        return u"Edited here"_s;
    case State::Missing:
        return u"Missing"_s;
    case State::MovedUpstream:
        return u"Moved or removed upstream"_s;
    case State::CouldNotCheck:
        return u"Couldn't check"_s;
    }
    return {};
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
