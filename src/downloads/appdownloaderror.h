// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Why a release could not be inspected or a package not saved. description() is the text the user sees.
class AppDownloadError
{
public:
    enum class Kind {
        Release,     // the repository offers no stable release with a package for the platform
        Package,     // the package failed a check: its name, origin, size, checksum or format
        Destination, // the download folder can't take it safely; the package is not at fault
        Platform,    // network and file-system failures, in the platform's own words
        Cancelled,   // whoever asked is gone; nothing was saved
        Changed,     // the release's file is not the one downloaded before under the same tag; saved only
                     // once the user accepts it
    };

    static AppDownloadError release(const QString &text) { return {Kind::Release, text}; }
    static AppDownloadError package(const QString &text) { return {Kind::Package, text}; }
    static AppDownloadError destination(const QString &text) { return {Kind::Destination, text}; }
    static AppDownloadError platform(const QString &text) { return {Kind::Platform, text}; }
    static AppDownloadError cancelled() { return {Kind::Cancelled, {}}; }
    static AppDownloadError changed(const QString &text) { return {Kind::Changed, text}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString description() const { return m_text; }

private:
    AppDownloadError(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }

    Kind m_kind;
    QString m_text;
};
