// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

#include <limits>
#include <optional>

// The raw names in an open folder, without "." and "..", read through a descriptor of its own so the
// caller's descriptor keeps its position. None when the folder cannot be listed.
// At most `limit` names are read, so a folder of millions of entries costs no more than that.
[[nodiscard]] std::optional<QList<QByteArray>> directoryEntries(
    int directoryFd, qsizetype limit = std::numeric_limits<qsizetype>::max());
