// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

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
