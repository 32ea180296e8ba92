// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QUuid>

#include <optional>

// The text of bytes that must be valid UTF-8; none at the first malformed sequence, never a guess.
[[nodiscard]] inline std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether bytes are UTF-8 as strictUtf8 accepts it (no overlong forms, surrogates or values past
// U+10FFFF), checked without decoding them.
[[nodiscard]] inline bool validUtf8(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = at + bytes.size();
    const auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const unsigned char lead = *at;
        const qsizetype left = end - at;
        if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && continuation(at[1])) {
            at += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && continuation(at[1]) && continuation(at[2])
            && !(lead == 0xE0 && at[1] < 0xA0) && !(lead == 0xED && at[1] >= 0xA0)) {
            at += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && continuation(at[1]) && continuation(at[2])
            && continuation(at[3]) && !(lead == 0xF0 && at[1] < 0x90) && !(lead == 0xF4 && at[1] >= 0x90)) {
            at += 4;
        } else {
            return false;
        }
    }
    return true;
}

// A fresh random UUID in its canonical upper-case form, as records and file names use it.
[[nodiscard]] inline QString upperCaseUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
