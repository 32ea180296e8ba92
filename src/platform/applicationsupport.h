// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Where a product keeps its private data files: ".local/share/<product>" under the given home root,
// or, without one, under $XDG_DATA_HOME (falling back to the home folder's ".local/share").
namespace ApplicationSupport {

[[nodiscard]] QString folder(QStringView product, const std::optional<QString> &homeRoot = std::nullopt);

inline constexpr QStringView lumarin = u"Lumarin";
inline constexpr QStringView formerProduct = u"Harbinway";
inline constexpr QStringView manifestFileName = u"installed-skills.json";

} // namespace ApplicationSupport
