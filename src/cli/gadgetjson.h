// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QVariant>

// The JSON form of the records the screens read: a gadget becomes an object of its properties, a list
// an array, a date its ISO 8601 text. The terminal's --json output thus names every field exactly as
// the screens do.
namespace GadgetJson {

[[nodiscard]] QJsonValue toJson(const QVariant &value);

template<typename Gadget>
[[nodiscard]] QJsonValue toJson(const Gadget &gadget)
{
    return toJson(QVariant::fromValue(gadget));
}

} // namespace GadgetJson
