// SPDX-License-Identifier: MIT
#pragma once

#include "skills/inspect/contentreview.h"

#include <QJsonObject>
#include <QString>

// A content review as a SARIF 2.1.0 log, as code-scanning services read one: every rule with its
// level, and each finding as a result at its file and line. Findings worth a look are warnings,
// those for the record notes; a file that couldn't be reviewed is a warning of its own, so that a
// check never passes over it.
namespace SarifLog {

// `folder` is the reviewed folder as the user named it; the results' paths start with it.
[[nodiscard]] QJsonObject of(const ContentReview::Result &review, const QString &folder);

} // namespace SarifLog
