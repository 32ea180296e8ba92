// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>
#include <optional>

// The transfer of one release asset into a private temporary file (never into memory), following
// redirects one hop at a time and only to GitHub's download hosts. No request carries a token.
struct ReleaseTransfer {
    std::optional<QString> transportError;
    int status = 0;                       // the final reply's status; a refused redirect stays a 3xx
    bool exceededSize = false;            // more bytes arrived than the asset advertises
    std::unique_ptr<QTemporaryFile> file; // the body of a 200 reply

    [[nodiscard]] static QCoro::Task<ReleaseTransfer> fetch(QUrl url, qint64 advertisedSize);
    // Private folder for bodies in transit: $XDG_CACHE_HOME/Lumarin/downloads, mode 0700. Empty when
    // it, or the Lumarin folder holding it, is a symbolic link: the bodies would land elsewhere.
    // Bodies and archives a killed run left there for over a day are removed.
    [[nodiscard]] static QString temporaryFolder();
};
