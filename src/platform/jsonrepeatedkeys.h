// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// JSON readers keep one value of a key that an object repeats (Qt's the last), while a person reading
// the same file sees the first: a file meant to be reviewed must not say two things at once.
namespace JsonRepeatedKeys {

struct Repeat {
    QStringList path; // the members and "[index]" items leading to the object
    QString key;      // the key it gives twice
};

// The first key an object of the document gives twice, comparing keys as decoded text (so "a" and
// "\u0061" are the same key); none when every object's keys are unique. `json` must be a document a
// JSON parser has already accepted.
[[nodiscard]] std::optional<Repeat> first(const QByteArray &json);

} // namespace JsonRepeatedKeys
