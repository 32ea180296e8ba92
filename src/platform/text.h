#pragma once

#include <QByteArray>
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

// A fresh random UUID in its canonical upper-case form, as records and file names use it.
[[nodiscard]] inline QString upperCaseUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
