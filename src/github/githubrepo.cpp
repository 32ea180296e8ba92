// SPDX-License-Identifier: MIT
#include "githubrepo.h"

#include "platform/jsonfields.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

std::optional<GitHubRepo::Owner> decodeOwner(const QJsonObject &object)
{
    JsonFields in(object);
    GitHubRepo::Owner owner;
    owner.login = in.required<QString>(u"login");
    owner.avatar_url = in.optional<QString>(u"avatar_url");
    if (!in.ok())
        return std::nullopt;
    return owner;
}

std::optional<GitHubRepo::License> decodeLicense(const QJsonObject &object)
{
    JsonFields in(object);
    GitHubRepo::License license;
    license.spdx_id = in.optional<QString>(u"spdx_id");
    if (!in.ok())
        return std::nullopt;
    return license;
}

std::optional<QUrl> parsedUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

template<typename T>
void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

} // namespace

std::optional<GitHubRepo> GitHubRepo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields in(value.toObject());
    GitHubRepo repo;
    repo.id = in.required<qint64>(u"id");
    repo.name = in.required<QString>(u"name");
    repo.full_name = in.required<QString>(u"full_name");
    repo.html_url = in.required<QString>(u"html_url");
    repo.description = in.optional<QString>(u"description");
    repo.stargazers_count = in.required<qint64>(u"stargazers_count");
    repo.forks_count = in.required<qint64>(u"forks_count");
    repo.updated_at = in.required<QString>(u"updated_at");
    repo.language = in.optional<QString>(u"language");
    repo.topics = in.optional<QStringList>(u"topics");
    repo.archived = in.optional<bool>(u"archived");
    repo.disabled = in.optional<bool>(u"disabled");

    const std::optional<Owner> owner = decodeOwner(in.required<QJsonObject>(u"owner"));
    if (!owner)
        return std::nullopt;
    repo.owner = *owner;
    if (const auto license = in.optional<QJsonObject>(u"license")) {
        repo.license = decodeLicense(*license);
        if (!repo.license)
            return std::nullopt;
    }
    if (!in.ok())
        return std::nullopt;
    return repo;
}

QJsonObject GitHubRepo::toJson() const
{
    QJsonObject object{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"full_name"_s, full_name},
        {u"html_url"_s, html_url},
        {u"stargazers_count"_s, stargazers_count},
        {u"forks_count"_s, forks_count},
        {u"updated_at"_s, updated_at},
    };
    insertIfPresent(object, u"description"_s, description);
    insertIfPresent(object, u"language"_s, language);
    if (topics)
        object.insert(u"topics"_s, QJsonArray::fromStringList(*topics));
    insertIfPresent(object, u"archived"_s, archived);
    insertIfPresent(object, u"disabled"_s, disabled);

    QJsonObject ownerObject{{u"login"_s, owner.login}};
    insertIfPresent(ownerObject, u"avatar_url"_s, owner.avatar_url);
    object.insert(u"owner"_s, ownerObject);
    if (license) {
        QJsonObject licenseObject;
        insertIfPresent(licenseObject, u"spdx_id"_s, license->spdx_id);
        object.insert(u"license"_s, licenseObject);
    }
    return object;
}

std::optional<QUrl> GitHubRepo::url() const
{
    return parsedUrl(html_url);
}

std::optional<QUrl> GitHubRepo::avatar() const
{
    return owner.avatar_url ? parsedUrl(*owner.avatar_url) : std::nullopt;
}

QString GitHubRepo::prettyStars() const
{
    if (stargazers_count < 1000)
        return QString::number(stargazers_count);
    return QString::asprintf("%.1fk", double(stargazers_count) / 1000.0);
}

QString GitHubRepo::updateText(const QDateTime &now) const
{
    const std::optional<QDateTime> updated = parseInternetDateTime(updated_at);
    if (!updated)
        return u"Updated recently"_s;

    // Whole days elapsed on the local calendar: a day counts once the same wall-clock time is reached.
    const QDateTime from = updated->toLocalTime();
    const QDateTime to = now.toLocalTime();
    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && to.time() < from.time())
        --days;
    days = std::max<qint64>(days, 0);

    if (days == 0)
        return u"Updated today"_s;
    if (days == 1)
        return u"Updated yesterday"_s;
    if (days < 30)
        return u"Updated %1d ago"_s.arg(days);
    return u"Updated %1mo ago"_s.arg(days / 30);
}

QString GitHubRepo::licenseId() const
{
    return license ? license->spdx_id.value_or(QString()) : QString();
}

std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:(Z)|([+-])(\d{2}):(\d{2}))$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    const QTime time(number(4), number(5), number(6));

    int offsetSeconds = 0;
    if (!match.hasCaptured(7)) {
        if (number(9) > 23 || number(10) > 59)
            return std::nullopt;
        offsetSeconds = (number(9) * 60 + number(10)) * 60;
        if (match.captured(8) == u"-"_s)
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds));
}
