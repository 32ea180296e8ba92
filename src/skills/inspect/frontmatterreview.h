// SPDX-License-Identifier: MIT
#pragma once

#include "skills/inspect/contentreview.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What a SKILL.md's front matter has an agent run or allow, read from its YAML values: each hook's
// command, tools granted without a pattern (allowed-tools in every form the format takes:
// space-separated, comma-separated or a YAML list), and a forked context with its own agent.
namespace FrontmatterReview {

[[nodiscard]] QList<ContentReview::Finding> review(const QString &path, const QByteArray &text);
// The rules its findings follow.
[[nodiscard]] QList<ContentReview::Rule> rules();

} // namespace FrontmatterReview
