// SPDX-License-Identifier: MIT
#pragma once

// `lumarin <command> …`: the terminal front end. It needs no display, runs one command on the same
// models the window uses, and returns the process's exit code.
namespace LumarinTerminal {

int exec(int argc, char *argv[]);

} // namespace LumarinTerminal
