// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The named sections of an ELF file (an AppImage's runtime), read from its headers as bytes: the file
// is never run, mounted or unpacked. Both classes (32- and 64-bit), little-endian only, as every
// AppImage runtime is.
namespace ElfSections {

struct Section {
    QByteArray name;
    qint64 offset = 0; // in the file
    qint64 size = 0;
};

// More than any real runtime has; a file claiming more is not read.
inline constexpr int maxSections = 512;

// The sections, or none when the file is not such an ELF file or its headers point outside it.
[[nodiscard]] std::optional<QList<Section>> read(const QString &path);
// The bytes of the section `name`, when it exists and holds at most `limit` bytes.
[[nodiscard]] std::optional<QByteArray> contents(const QString &path, const QByteArray &name, qint64 limit);

} // namespace ElfSections
