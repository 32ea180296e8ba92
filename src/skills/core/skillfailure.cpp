// SPDX-License-Identifier: MIT
#include "skillfailure.h"

using namespace Qt::StringLiterals;

QString SkillFailure::description() const
{
    switch (m_kind) {
    case Kind::Unsafe:
        return u"Security check blocked this package: "_s + m_message;
    case Kind::InvalidSkill:
        return u"This repository contains no valid skill at this location. "_s + m_message;
    case Kind::InvalidRepository:
        // The message is left out here because invalidRepository() stores an empty one.
        return u"This is not a valid GitHub owner/repository."_s;
    case Kind::Response:
    case Kind::Conflict:
    case Kind::Platform:
    case Kind::Destination:
        return m_message;
    }
    // Every kind returns inside the switch, so this is reached only if m_kind holds a value
    // outside the enum.
    return m_message;
}
