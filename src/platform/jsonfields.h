// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

// Strict reading of a JSON object's members: a required member must be present with exactly the
// expected type, an optional one may be missing or null but is otherwise held to its type too.
// Any breach marks the reader failed; the caller checks ok() once after reading every member.
class JsonFields
{
public:
    explicit JsonFields(const QJsonObject &object)
        : m_object(object)
    {
    }

    template<typename T>
    T required(QStringView key)
    {
        const QJsonValue value = m_object.value(key);
        std::optional<T> decoded = decode<T>(value);
        if (!decoded) {
            m_ok = false;
            return T{};
        }
        return *std::move(decoded);
    }

    template<typename T>
    std::optional<T> optional(QStringView key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        std::optional<T> decoded = decode<T>(value);
        if (!decoded)
            m_ok = false;
        return decoded;
    }

    [[nodiscard]] bool ok() const { return m_ok; }

    template<typename T>
    static std::optional<T> decode(const QJsonValue &value);

private:
    QJsonObject m_object;
    bool m_ok = true;
};

template<>
inline std::optional<QString> JsonFields::decode<QString>(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

template<>
inline std::optional<bool> JsonFields::decode<bool>(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// Whole numbers only: 12 and 12.0 pass, 12.5 and anything outside the 64-bit range do not.
template<>
inline std::optional<qint64> JsonFields::decode<qint64>(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 low = value.toInteger(0);
    const qint64 high = value.toInteger(1);
    if (low != high)
        return std::nullopt;
    return low;
}

template<>
inline std::optional<double> JsonFields::decode<double>(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

template<>
inline std::optional<QStringList> JsonFields::decode<QStringList>(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

template<>
inline std::optional<QJsonObject> JsonFields::decode<QJsonObject>(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}
