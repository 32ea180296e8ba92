// SPDX-License-Identifier: MIT
#include "logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "lumarin.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGitHub, "lumarin.github", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSkills, "lumarin.skills", QtInfoMsg)
