// SPDX-License-Identifier: MIT
#include "lumarinlegacymigration.h"

#include "platform/applicationsupport.h"
#include "platform/atomicfile.h"
#include "platform/regularfile.h"
#include "platform/userdefaults.h"
#include "skills/local/skillmanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace LumarinLegacyMigration {

namespace {

const QString markerKey = u"lumarin.migratedFromHarbinway.v1"_s;

void copyMissingKeys(UserDefaults &current, const UserDefaults &former)
{
    if (!former.isReadable())
        return;
    for (const QString &key : {u"savedSkills"_s, u"savedGithubRepos"_s, u"lastPage"_s, u"GitHubOAuthClientID"_s}) {
        if (!current.contains(key) && former.contains(key))
            current.setRawValue(key, former.rawValue(key));
    }
}

bool pathExists(const QByteArray &path)
{
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0;
}

// The former product's manifests never carried file lists, so its limit stays below the current one.
constexpr qint64 formerManifestLimit = 2'000'000;

// The former manifest's bytes, when it is a regular file (never followed through a link) within the
// size limit that holds a JSON array.
std::optional<QByteArray> readFormerManifest(const QString &path)
{
    std::optional<QByteArray> bytes = RegularFile::read(path, formerManifestLimit);
    if (!bytes || !QJsonDocument::fromJson(*bytes).isArray())
        return std::nullopt;
    return bytes;
}

// False only when the manifest should have been copied but could not be: the caller then leaves the
// marker unset so the next start tries again.
bool copyManifest(const QString &from, const QString &to)
{
    if (pathExists(QFile::encodeName(to)))
        return true;
    const std::optional<QByteArray> bytes = readFormerManifest(from);
    if (!bytes)
        return true;
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    return AtomicFile::writeNew(to, *bytes);
}

} // namespace

void run()
{
    const UserDefaults former(UserDefaults::formerFilePath());
    const QString manifest = u"/"_s + ApplicationSupport::manifestFileName;
    run({UserDefaults::standard(), former, ApplicationSupport::folder(ApplicationSupport::formerProduct) + manifest,
        ApplicationSupport::folder(ApplicationSupport::lumarin) + manifest});
}

void run(const Places &places)
{
    if (places.current.boolean(markerKey).value_or(false))
        return;
    copyMissingKeys(places.current, places.former);
    if (!copyManifest(places.formerManifest, places.currentManifest))
        return;
    places.current.setBoolean(markerKey, true);
}

} // namespace LumarinLegacyMigration
