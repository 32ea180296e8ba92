// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A SKILL.md header read as YAML (libyaml's event parser), within bounds a header never needs: its
// size and nesting depth are capped, and an alias refuses the header instead of being expanded, so
// no header can make the reader do more than a pass over its bytes.
namespace FrontmatterYaml {

inline constexpr qsizetype maxHeaderBytes = 64 * 1024;
// Levels of collections: the header's mapping is one, a `metadata:` map in it two.
inline constexpr int maxDepth = 16;

// The header's one mapping. Scalars are text as written (a plain `true` or `5` stays text, as in
// YAML's failsafe schema), lists are QVariantLists, maps QVariantMaps, and an empty, "~" or "null"
// plain scalar, or one tagged as other than text ("!!binary"), is a null QVariant; of keys given
// twice the later wins, and the mapping's keys given more than once go into `repeated`. None when
// YAML refuses the header, when it is not one mapping with text keys, or when it passes a bound.
[[nodiscard]] std::optional<QVariantMap> read(const QByteArray &header, QStringList *repeated = nullptr);

} // namespace FrontmatterYaml
