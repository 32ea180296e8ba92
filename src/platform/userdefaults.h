// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// A per-user key-value store of text, list-of-text, binary-data and boolean values, kept in an INI
// file through QSettings. Every write is flushed at once: the application saves nothing on quit.
//
// Reading a key as the wrong kind of value answers "absent". The INI format cannot tell a text from
// a one-element list, nor an empty list from a missing value, so a list read accepts both forms.
class UserDefaults
{
public:
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The application's own store, $XDG_CONFIG_HOME/Lumarin/Lumarin.conf, opened on first use.
    static UserDefaults &standard();
    static QString standardFilePath();
    // The former product's store, only ever read.
    static QString formerFilePath();

    // False when the file exists but cannot be read or parsed.
    [[nodiscard]] bool isReadable() const;
    [[nodiscard]] bool contains(const QString &key) const;

    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> stringList(const QString &key) const;
    [[nodiscard]] std::optional<QByteArray> data(const QString &key) const;
    [[nodiscard]] std::optional<bool> boolean(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void setBoolean(const QString &key, bool value);

    // The value exactly as stored, for copying between stores without interpreting it.
    [[nodiscard]] QVariant rawValue(const QString &key) const;
    void setRawValue(const QString &key, const QVariant &value);

private:
    void write(const QString &key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};
