// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

// Where an operation's bearer token comes from: read afresh each time it is asked (the keyring may
// have changed), empty while signed out. The account provides it to the controllers and the terminal,
// so no screen ever holds or passes a token.
using GitHubTokenSource = std::function<QString()>;
