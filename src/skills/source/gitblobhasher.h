// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// git's object id for file contents: SHA-1 over "blob <size>\0" followed by the bytes, as the
// `git hash-object` command prints it (40 lower-case hex digits).
namespace GitBlobHasher {

[[nodiscard]] QByteArray digest(QByteArrayView data);

} // namespace GitBlobHasher
