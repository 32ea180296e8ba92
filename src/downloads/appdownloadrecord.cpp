// SPDX-License-Identifier: MIT
#include "appdownloadrecord.h"

#include "platform/applicationsupport.h"
#include "platform/atomicfile.h"
#include "platform/jsonfields.h"
#include "platform/sharedrecordfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps the record of downloads as one JSON document and converts it to and from
// AppRecordContents. Reading is strict: one entry that doesn't parse makes the whole document
// unreadable, so a rewrite can't drop what it failed to understand. Changes go through update(),
// which locks, reads, lets the caller's function edit the contents, trims the history and replaces
// the file. repair() takes the same lock but acts only where read() fails, and puts this empty
// record in place. The version here must equal recordVersion, or decode() would refuse the fresh
// file.
const QByteArray emptyRecord = R"({"version":1,"apps":[],"history":[],"signingKeys":{}})";

// The record's layout. A record a later Lumarin wrote with another version may hold what this one
// doesn't know, which a rewrite here would drop, so it is not read. One without a version is older
// than the field and has this layout.
constexpr int recordVersion = 1;

QString damaged(const QString &path, const QString &reason)
{
    return u"The record of downloaded apps “%1” can't be read (%2). Lumarin records no download until it is "
           u"repaired: “lumarin app repair-record” keeps it aside."_s.arg(path, reason);
}

QJsonArray toArray(const QList<DownloadedApp> &apps)
{
    QJsonArray array;
    for (const DownloadedApp &app : apps)
        array.append(app.toJson());
    return array;
}

// All or nothing: a missing key gives an undefined value, which is no array, and one bad entry
// among forty gives none for the whole list. Leaving the bad one out would lose it at the next
// update().
std::optional<QList<DownloadedApp>> fromArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<DownloadedApp> apps;
    for (const QJsonValue item : value.toArray()) {
        std::optional<DownloadedApp> app = DownloadedApp::fromJson(item);
        if (!app)
            return std::nullopt;
        apps.append(*std::move(app));
    }
    return apps;
}

Expected<AppRecordContents, QString> decode(const QString &path, const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(damaged(path, error.errorString()));
    const QJsonObject object = document.object();
    std::optional<QList<DownloadedApp>> apps = fromArray(object.value(u"apps"_s));
    std::optional<QList<DownloadedApp>> history = fromArray(object.value(u"history"_s));
    const QJsonValue keys = object.value(u"signingKeys"_s);
    const QJsonValue version = object.value(u"version"_s);
    // Tested before the shape, so that another layout is reported as a version and not as damage.
    // The JSON type counts too: the number 1 passes, the string "1" doesn't.
    if (!version.isUndefined() && version != QJsonValue(recordVersion))
        return Unexpected(damaged(path, u"its version is not one this Lumarin reads"_s));
    // A document that is an array, such as [], got this far because object() then returns an empty
    // object, which has no version to refuse.
    if (!document.isObject() || !apps || !history || !keys.isObject())
        return Unexpected(damaged(path, u"it is not a record this version can read"_s));
    AppRecordContents contents{*std::move(apps), *std::move(history), {}};
    const QJsonObject keyObject = keys.toObject();
    for (auto it = keyObject.begin(); it != keyObject.end(); ++it) {
        // toString() would turn a number or null into an empty fingerprint, which the download
        // checks take to mean that no key is kept.
        if (!it.value().isString())
            return Unexpected(damaged(path, u"it is not a record this version can read"_s));
        contents.signingKeys.insert(it.key(), it.value().toString());
    }
    return contents;
}

// The version is written every time, so a record that had none gains it at its first update().
QByteArray encode(const AppRecordContents &contents)
{
    QJsonObject keys;
    for (auto it = contents.signingKeys.begin(); it != contents.signingKeys.end(); ++it)
        keys.insert(it.key(), it.value());
    const QJsonObject object{{u"version"_s, recordVersion}, {u"apps"_s, toArray(contents.apps)},
        {u"history"_s, toArray(contents.history)}, {u"signingKeys"_s, keys}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

QString DownloadedApp::name() const
{
    return QFileInfo(path).fileName();
}

QJsonValue DownloadedApp::toJson() const
{
    // Qt::ISODate writes whole seconds: 10:00:00.750 comes back as 10:00:00. Two quick downloads
    // can therefore tie once read back, which changedUnderTag() settles by their order in the
    // list.
    return QJsonObject{{u"repository"_s, repository}, {u"tag"_s, tag}, {u"asset"_s, asset}, {u"kind"_s, kind},
        {u"processor"_s, processor}, {u"advertisedSha256"_s, advertisedSha256}, {u"sha256"_s, sha256},
        {u"size"_s, size}, {u"path"_s, path}, {u"downloadedAt"_s, downloadedAt.toUTC().toString(Qt::ISODate)},
        {u"checks"_s, QJsonArray::fromStringList(checks)}, {u"signingKey"_s, signingKey}};
}

std::optional<DownloadedApp> DownloadedApp::fromJson(const QJsonValue &value)
{
    JsonFields in(value.toObject());
    // The values fill the struct by position, so this order must follow its fields. ok() can speak
    // for the required ones only after all of them were read; `checks` and `signingKey` may be
    // absent and are then empty.
    DownloadedApp app{in.required<QString>(u"repository"), in.required<QString>(u"tag"), in.required<QString>(u"asset"),
        in.required<QString>(u"kind"), in.required<QString>(u"processor"), in.required<QString>(u"advertisedSha256"),
        in.required<QString>(u"sha256"), in.required<qint64>(u"size"), in.required<QString>(u"path"),
        QDateTime::fromString(in.required<QString>(u"downloadedAt"), Qt::ISODate),
        in.optional<QStringList>(u"checks").value_or(QStringList()),
        in.optional<QString>(u"signingKey").value_or(QString())};
    if (!value.isObject() || !in.ok() || !app.downloadedAt.isValid() || app.path.isEmpty())
        return std::nullopt;
    return app;
}

std::optional<DownloadedApp> AppRecordContents::changedUnderTag(
    const QString &repository, const QString &tag, const QString &asset, const QString &sha256) const
{
    // The latest download of this file decides: once a change was accepted, the release serves the
    // accepted bytes, and a further change is told against them.
    const auto same = [&](const DownloadedApp &app) {
        return app.repository == repository && app.tag == tag && app.asset == asset;
    };
    std::optional<DownloadedApp> latest;
    // Both lists are searched because the history is trimmed: an app still listed may have lost
    // its history entry. Entries are added at the end, so >= lets the later one win when two times
    // are equal.
    for (const QList<DownloadedApp> *list : {&apps, &history}) {
        for (const DownloadedApp &app : *list) {
            if (same(app) && (!latest || app.downloadedAt >= latest->downloadedAt))
                latest = app;
        }
    }
    // With bytes A saved on 1 May and B accepted on 3 May, B is the latest: B again gives none,
    // while A again is told as a change from B.
    if (!latest || latest->sha256 == sha256)
        return std::nullopt;
    return latest;
}

std::optional<DownloadedApp> AppRecordContents::find(const QString &name) const
{
    // The tests run from the narrowest to the widest, and the first that matches anything decides.
    // The path and file name are compared exactly, the repository without regard to case.
    for (const auto &matches : {std::function([&name](const DownloadedApp &app) { return app.path == name; }),
             std::function([&name](const DownloadedApp &app) { return app.name() == name; }),
             std::function([&name](const DownloadedApp &app) {
                 return app.repository.compare(name, Qt::CaseInsensitive) == 0;
             })}) {
        const auto count = std::ranges::count_if(apps, matches);
        if (count == 1)
            return *std::ranges::find_if(apps, matches);
        // Two apps called tool.deb in different folders end the search here; going on to the
        // repositories could pick one of them by accident.
        if (count > 1)
            return std::nullopt;
    }
    return std::nullopt;
}

AppDownloadRecord::AppDownloadRecord(QString path)
    : m_path(std::move(path))
{
}

QString AppDownloadRecord::defaultPath()
{
    return ApplicationSupport::folder(ApplicationSupport::lumarin) + u"/downloaded-apps.json"_s;
}

Expected<AppRecordContents, QString> AppDownloadRecord::read() const
{
    const Expected<std::optional<QByteArray>, QString> bytes = SharedRecordFile::read(m_path, sizeLimit);
    if (!bytes)
        return Unexpected(damaged(m_path, bytes.error()));
    // The outer result tells of a failed read, the inner optional of a missing file, which is
    // simply a record with nothing in it yet.
    if (!*bytes)
        return AppRecordContents{};
    return decode(m_path, **bytes);
}

Expected<AppRecordContents, QString> AppDownloadRecord::update(const Change &change) const
{
    const Expected<SharedRecordFile::Lock, QString> held = SharedRecordFile::lock(m_path);
    if (!held)
        return Unexpected(held.error());
    // Read only once the lock is held: a download another process recorded between an earlier read
    // and the replacement would be lost.
    Expected<AppRecordContents, QString> read = this->read();
    if (!read)
        return read;
    AppRecordContents contents = std::move(read).value();
    change(contents);
    // New entries go at the end, so the oldest are at the front: with 503 entries the first 3 go.
    if (contents.history.size() > historyLimit)
        contents.history.remove(0, contents.history.size() - historyLimit);
    if (const std::optional<QString> failure = AtomicFile::replace(m_path, encode(contents)))
        return Unexpected(*failure);
    return contents;
}

std::optional<QString> AppDownloadRecord::recordDownload(const DownloadedApp &app, const QString &replacing) const
{
    const auto written = update([&](AppRecordContents &contents) {
        // A path holds one file, so an older entry for the same path gives way. The history keeps
        // both.
        contents.apps.removeIf([&](const DownloadedApp &kept) {
            return kept.path == app.path || (!replacing.isEmpty() && kept.path == replacing);
        });
        contents.apps.append(app);
        contents.history.append(app);
        // The first key stays: a later download never replaces it, since signatureRefusal()
        // measures later AppImages against it.
        if (!app.signingKey.isEmpty() && !contents.signingKeys.contains(app.repository))
            contents.signingKeys.insert(app.repository, app.signingKey);
    });
    return written ? std::nullopt : std::optional(written.error());
}

Expected<QString, QString> AppDownloadRecord::repair(const QDateTime &now) const
{
    const Expected<SharedRecordFile::Lock, QString> held = SharedRecordFile::lock(m_path);
    if (!held)
        return Unexpected(held.error());
    // Asked under the lock, because another process may have repaired the record while this one
    // waited. A readable record is left alone.
    if (read())
        return Unexpected(u"The record of downloaded apps can be read; there is nothing to repair."_s);
    const Expected<QString, QString> aside = SharedRecordFile::moveAside(*held, now, emptyRecord);
    if (!aside)
        return Unexpected(QString(u"The record of downloaded apps couldn't be moved aside: "_s + aside.error()));
    return aside;
}
