// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/appdownloaderror.h"
#include "downloads/appdownloadrecord.h"
#include "downloads/appdownloads.h"
#include "downloads/apprelease.h"
#include "platform/cancellation.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

class GitHubReplyCache;

// What a check found for one recorded app.
struct AppUpdateStatus {
    enum class State { UpToDate, UpdateAvailable, ChangedHere, Missing, Failed };

    DownloadedApp app;
    State state = State::Failed;
    QString latestTag;   // with an update
    QString latestAsset; // the package that updates it
    QString failure;     // why the check could not tell

    // "Update available", "Up to date", "Changed here", "Missing", "Check failed".
    [[nodiscard]] QString stateText() const;
};

// Checking recorded apps for newer releases, and updating one; read-only until the user updates.
namespace AppUpdates {

// The AppImage's own update information ("gh-releases-zsync|OWNER|REPO|latest|PATTERN.zsync"), read
// from the bytes of its ".upd_info" section; empty when it has none.
[[nodiscard]] QString updateInformation(const QString &path);
// The pattern the update information gives for `repository`'s packages: none when it names another
// repository, not its latest release, or no GitHub release at all.
[[nodiscard]] std::optional<QRegularExpression> updatePattern(const QString &information, const QString &repository);
// A pattern for the next versions of a package's name: every run of digits and dots may change.
[[nodiscard]] QRegularExpression namePattern(const QString &name);
// The package of `release` that updates `app`: of the same kind, for the same processor, named by
// `pattern` (the update information's, else the recorded name's).
[[nodiscard]] std::optional<AppReleaseAsset> successor(
    const DownloadedApp &app, const AppRelease &release, const std::optional<QRegularExpression> &pattern);

// Each app as it stands: Missing, Changed here, or, from one conditional request per repository
// (six at a time), whether its latest release brings a newer package. `cache` keeps the replies'
// ETags, so a check that GitHub answers "304 Not Modified" is free for a signed-in caller.
[[nodiscard]] QCoro::Task<QList<AppUpdateStatus>> check(
    QList<DownloadedApp> apps, QString token, GitHubReplyCache *cache);

// Downloads the package that updates `app` with every check a download has, beside the old file and
// under its own name, never over the old file nor any other; the record moves to it and the old file
// stays for the user.
[[nodiscard]] QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> update(
    DownloadedApp app, QString recordPath, QString token, bool acceptChanged, Cancellation cancellation = nullptr);

// Lumarin's data folder + "/app-release-replies.json".
[[nodiscard]] QString cachePath();

} // namespace AppUpdates
