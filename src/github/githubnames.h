// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The names GitHub gives that go into request paths, so nothing else may pass.
namespace GitHubNames {

// owner/name of letters, digits, "_", "." and "-", 1 to 100 each, with no ".." anywhere.
[[nodiscard]] bool validRepository(const QString &text);
// A git object id as GitHub names commits, trees and blobs: exactly 40 lower-case hex digits.
[[nodiscard]] bool gitObjectId(const QString &text);

} // namespace GitHubNames
