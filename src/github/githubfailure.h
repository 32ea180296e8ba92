// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Why a request to GitHub brought back nothing usable, before a caller words it for its own users.
struct GitHubFailure {
    enum class Kind {
        InvalidPath, // the path would leave the API host
        Canceled,    // stopped by the caller
        TooLarge,    // a success body passed its size cap and the transfer was stopped
        Transport,   // no connection, time-out, TLS, reset: `detail` holds the platform's words
        NoResponse,  // the reply carried no HTTP status
        Status,      // an HTTP status other than the expected one, in `status`
        Malformed,   // the body is not JSON: `detail` holds the reader's words
    };

    Kind kind = Kind::Transport;
    int status = 0;
    QString detail;
};
