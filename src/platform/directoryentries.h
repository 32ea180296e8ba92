#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The raw names in an open folder, without "." and "..", read through a descriptor of its own so the
// caller's descriptor keeps its position. None when the folder cannot be listed.
[[nodiscard]] std::optional<QList<QByteArray>> directoryEntries(int directoryFd);
