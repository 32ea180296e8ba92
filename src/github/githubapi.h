// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubrepo.h"
#include "platform/cancellation.h"
#include "platform/clock.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QHash>
#include <QList>

class QNetworkAccessManager;

// One page of GitHub's repository search.
struct GitHubSearchPage {
    qint64 total_count = 0;
    bool incomplete_results = false;
    QList<GitHubRepo> items;

    [[nodiscard]] static std::optional<GitHubSearchPage> fromJson(const QJsonValue &value);
};

// Why a search failed. description() is the text the user sees.
class GitHubSearchError
{
public:
    enum class Kind {
        Http,        // GitHub answered with a status outside 200-299
        BadResponse, // the address or the reply was not what a search expects
        Platform,    // transport or decoding failure, shown with the platform's own text
        Cancelled,   // a newer request replaced this one; callers stay silent
    };

    static GitHubSearchError http(int status, const QString &message) { return {Kind::Http, status, message}; }
    static GitHubSearchError badResponse() { return {Kind::BadResponse, 0, {}}; }
    static GitHubSearchError platform(const QString &text) { return {Kind::Platform, 0, text}; }
    static GitHubSearchError cancelled() { return {Kind::Cancelled, 0, {}}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString description() const;

private:
    GitHubSearchError(Kind kind, int status, QString message)
        : m_kind(kind)
        , m_status(status)
        , m_message(std::move(message))
    {
    }

    Kind m_kind;
    int m_status;
    QString m_message;
};

using GitHubSearchResult = Expected<GitHubSearchPage, GitHubSearchError>;

// Sends repository searches and keeps their results for 240 seconds, so that moving between pages,
// sorts and screens does not spend GitHub's small anonymous search quota.
class GitHubAPI
{
public:
    GitHubAPI(QNetworkAccessManager &session, const Clock &clock);

    // The process-wide client on the direct session.
    [[nodiscard]] static GitHubAPI &shared();

    // `sort` is the catalog's label: "Stars" and "Recently updated" change the request, others do not.
    // An empty token sends no Authorization header. `force` skips the cache lookup, not the store.
    [[nodiscard]] QCoro::Task<GitHubSearchResult> searchRepos(
        QString query, int page, QString sort, QString token, bool force, Cancellation cancellation = nullptr);

    static constexpr int pageSize = 24;
    // Far above a page of 24 repositories; a larger reply is cut off and reported as unexpected.
    static constexpr qint64 replyLimit = 8'000'000;
    static constexpr auto cacheLifetime = std::chrono::seconds(240);
    static constexpr qsizetype cacheUpkeepSize = 64;

private:
    struct CacheEntry {
        GitHubSearchPage response;
        Clock::TimePoint expiry;
    };

    void store(const QString &key, const GitHubSearchPage &page);

    QNetworkAccessManager &m_session;
    const Clock &m_clock;
    QHash<QString, CacheEntry> m_recentSearches;
};
