// SPDX-License-Identifier: MIT
#include "elfsections.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace ElfSections {

namespace {

template<typename T>
std::optional<T> readAt(QFile &file, qint64 offset)
{
    T value{};
    if (offset < 0 || !file.seek(offset) || file.read(reinterpret_cast<char *>(&value), sizeof(T)) != sizeof(T))
        return std::nullopt;
    return value;
}

// Whether `size` bytes from `offset` lie inside a file of `fileSize` bytes. The header's fields are
// unsigned 64-bit values a hostile file sets freely, so they are compared unsigned, never summed.
bool inside(quint64 offset, quint64 size, qint64 fileSize)
{
    const auto length = quint64(fileSize);
    return offset <= length && size <= length - offset;
}

// Reads the section headers of one ELF class: Ehdr and Shdr are Elf32_* or Elf64_*.
template<typename Ehdr, typename Shdr>
std::optional<QList<Section>> readClass(QFile &file)
{
    const std::optional<Ehdr> header = readAt<Ehdr>(file, 0);
    if (!header || header->e_shentsize != sizeof(Shdr) || header->e_shnum > maxSections
        || header->e_shstrndx >= header->e_shnum)
        return std::nullopt;
    const qint64 fileSize = file.size();
    if (!inside(header->e_shoff, quint64(header->e_shnum) * sizeof(Shdr), fileSize))
        return std::nullopt;
    QList<Shdr> headers;
    for (int i = 0; i < header->e_shnum; ++i) {
        const std::optional<Shdr> section
            = readAt<Shdr>(file, qint64(header->e_shoff) + qint64(i) * qint64(sizeof(Shdr)));
        if (!section)
            return std::nullopt;
        headers.append(*section);
    }
    const Shdr &names = headers.at(header->e_shstrndx);
    if (!inside(names.sh_offset, names.sh_size, fileSize) || names.sh_size > 1'000'000
        || !file.seek(qint64(names.sh_offset)))
        return std::nullopt;
    const QByteArray table = file.read(qint64(names.sh_size));
    QList<Section> sections;
    for (const Shdr &section : std::as_const(headers)) {
        if (section.sh_name >= quint64(table.size()))
            return std::nullopt;
        const char *start = table.constData() + section.sh_name;
        const QByteArray name(start, qsizetype(strnlen(start, size_t(table.size() - section.sh_name))));
        // A section without bytes in the file (SHT_NOBITS) has nothing to read.
        const quint64 size = section.sh_type == SHT_NOBITS ? 0 : quint64(section.sh_size);
        if (!inside(section.sh_offset, size, fileSize))
            return std::nullopt;
        sections.append(Section{name, qint64(section.sh_offset), qint64(size)});
    }
    return sections;
}

} // namespace

std::optional<QList<Section>> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() != EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0
        || ident.at(EI_DATA) != ELFDATA2LSB)
        return std::nullopt;
    if (ident.at(EI_CLASS) == ELFCLASS64)
        return readClass<Elf64_Ehdr, Elf64_Shdr>(file);
    if (ident.at(EI_CLASS) == ELFCLASS32)
        return readClass<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

std::optional<QByteArray> contents(const QString &path, const QByteArray &name, qint64 limit)
{
    const std::optional<QList<Section>> sections = read(path);
    if (!sections)
        return std::nullopt;
    for (const Section &section : *sections) {
        if (section.name != name)
            continue;
        QFile file(path);
        if (section.size > limit || !file.open(QIODevice::ReadOnly) || !file.seek(section.offset))
            return std::nullopt;
        const QByteArray bytes = file.read(section.size);
        if (bytes.size() != section.size)
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

} // namespace ElfSections
