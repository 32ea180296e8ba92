// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

// `--quick`: the benchmark does all of its work at a tiny size and once, so that the test suite shows
// it still runs to its end. The figures it then prints mean nothing.
inline bool quickRun(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            return true;
    }
    return false;
}
