// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Reading a GitHub reply's body as JSON, and the words for a body that can't be read.
namespace GitHubJson {

// The parsed document, or the JSON reader's own description of what is wrong with it.
[[nodiscard]] Expected<QJsonValue, QString> parse(const QByteArray &body);
// Shown when a reply is valid JSON but not the record it should be.
[[nodiscard]] QString unexpectedShapeText();
// Shown when a reply is far larger than any genuine one.
[[nodiscard]] QString oversizedText();

} // namespace GitHubJson
