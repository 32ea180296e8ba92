// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A path as the screens show it: the user's home folder written as "~".
[[nodiscard]] QString homeRelativePath(const QString &path);
