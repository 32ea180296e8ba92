// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// One category per area, so a run can be told what to say: QT_LOGGING_RULES="lumarin.github.debug=true".
// Nothing logged ever holds a token, a secret or a file's contents.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcGitHub)
Q_DECLARE_LOGGING_CATEGORY(lcSkills)
