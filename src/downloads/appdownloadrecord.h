// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One package Lumarin downloaded and saved, as the record keeps it.
struct DownloadedApp {
    QString repository;       // "owner/name"
    QString tag;              // the release's tag
    QString asset;            // the asset's name in the release
    QString kind;             // the package kind's id: "appimage", "deb", "tar.gz"…
    QString processor;        // the processor its name names: "x86-64", "any", or empty when it names none
    QString advertisedSha256; // GitHub's digest, or the release's checksum file's; empty when neither gave one
    QString sha256;           // of the saved bytes
    qint64 size = 0;
    QString path; // where it was saved
    QDateTime downloadedAt;
    QStringList checks; // what was verified, in the sheet's words
    QString signingKey; // the fingerprint of the key that signed an AppImage; empty when unsigned

    // The saved file's name, by which the terminal names the app.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QJsonValue toJson() const;
    [[nodiscard]] static std::optional<DownloadedApp> fromJson(const QJsonValue &value);
    bool operator==(const DownloadedApp &) const = default;
};

// What downloaded-apps.json holds: the apps as they are now, every download made (the newest 500),
// and the fingerprint of the key that first signed a repository's AppImage.
struct AppRecordContents {
    QList<DownloadedApp> apps;
    QList<DownloadedApp> history;
    QMap<QString, QString> signingKeys; // repository → fingerprint

    // The latest earlier download of the same repository, tag and asset, when its SHA-256 was not this one.
    [[nodiscard]] std::optional<DownloadedApp> changedUnderTag(
        const QString &repository, const QString &tag, const QString &asset, const QString &sha256) const;
    // The recorded app saved at this path, or under this file name, or, when only one app comes from
    // it, the repository's; none when nothing or more than one matches.
    [[nodiscard]] std::optional<DownloadedApp> find(const QString &name) const;
};

// The record of downloaded apps under Lumarin's data folder, its one owner. Several processes share
// it, so every change is a read-modify-write under the lock beside it, written through a temporary
// file and one rename. A record that can't be read is never written over: its history would be lost.
class AppDownloadRecord
{
public:
    static constexpr qint64 sizeLimit = 8'000'000;
    static constexpr qsizetype historyLimit = 500;

    explicit AppDownloadRecord(QString path = defaultPath());
    // Lumarin's data folder + "/downloaded-apps.json".
    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] const QString &path() const { return m_path; }

    // The contents (empty when the file is missing), or why the file can't be read.
    [[nodiscard]] Expected<AppRecordContents, QString> read() const;
    using Change = std::function<void(AppRecordContents &)>;
    // Re-reads the record under its lock, applies `change` and replaces the file before the lock is
    // released. Returns what was written, or why nothing was.
    [[nodiscard]] Expected<AppRecordContents, QString> update(const Change &change) const;
    // Adds a saved download to the apps and the history; with `replacing`, the app saved at that path
    // becomes this one (an update), and its old file stays where it is.
    [[nodiscard]] std::optional<QString> recordDownload(const DownloadedApp &app, const QString &replacing = {}) const;
    // Only when the user asks: keeps an unreadable record aside, unchanged, under a dated name beside
    // it, and starts an empty one. Returns the path it was kept at.
    [[nodiscard]] Expected<QString, QString> repair(const QDateTime &now) const;

private:
    QString m_path;
};
