// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubapi.h"
#include "github/githubcatalogsearch.h"
#include "github/githubcontentkind.h"
#include "github/githubrepo.h"
#include "github/githubrepolistmodel.h"
#include "platform/cancellation.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>

#include <optional>

// The endless, de-duplicated list a catalog browser shows: each page the catalog search turns is
// appended. Typing is debounced, identical reloads are throttled, and a fetch superseded by a newer
// one changes nothing at all.
class GitHubCatalogModel : public QObject
{
    Q_OBJECT
    // The repositories shown, as rows; "Show more" appends to them.
    Q_PROPERTY(GitHubRepoListModel *list READ list CONSTANT FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged FINAL)
    Q_PROPERTY(QVariant selected READ selectedValue WRITE setSelectedValue NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString sort READ sort NOTIFY sortChanged FINAL)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged FINAL)
    Q_PROPERTY(AppPlatforms::AppPlatform platform READ platform WRITE setPlatform NOTIFY platformChanged FINAL)
    // The orders a catalog can be sorted in, as the sort button lists them.
    Q_PROPERTY(QStringList sortChoices READ sortChoices CONSTANT FINAL)

public:
    explicit GitHubCatalogModel(QObject *parent = nullptr);
    GitHubCatalogModel(GitHubAPI &api, const Clock &clock, QObject *parent = nullptr);
    ~GitHubCatalogModel() override;

    static constexpr auto debounceDelay = std::chrono::milliseconds(650);
    static constexpr auto throttleWindow = std::chrono::seconds(180);

    [[nodiscard]] const QList<GitHubRepo> &repos() const { return m_list->repos(); }
    [[nodiscard]] GitHubRepoListModel *list() const { return m_list; }
    [[nodiscard]] bool loading() const { return m_loading; }
    // Empty while there is nothing to report.
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] qint64 total() const { return m_total; }
    void setSelected(const std::optional<GitHubRepo> &repo);
    [[nodiscard]] QString sort() const { return m_sort; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    // The last page every search of the list has answered.
    [[nodiscard]] int page() const;

    // An empty token means signed out. `force` also bypasses the search cache.
    Q_INVOKABLE void schedule(GitHubContentKinds::GitHubContentKind kind, const QString &query, const QString &token);
    Q_INVOKABLE void refresh(
        GitHubContentKinds::GitHubContentKind kind, const QString &query, const QString &token, bool force);
    Q_INVOKABLE void loadMore(const QString &token, bool force);
    Q_INVOKABLE void changeSort(const QString &label, const QString &token);

    // A catalog's heading and the line below it.
    Q_INVOKABLE [[nodiscard]] static QString title(
        GitHubContentKinds::GitHubContentKind kind, AppPlatforms::AppPlatform platform)
    {
        return GitHubContentKinds::title(kind, platform);
    }
    Q_INVOKABLE [[nodiscard]] static QString subtitle(
        GitHubContentKinds::GitHubContentKind kind, AppPlatforms::AppPlatform platform)
    {
        return GitHubContentKinds::subtitle(kind, platform);
    }
    // The platform the apps kind searches for; a change takes effect at the next refresh.
    [[nodiscard]] AppPlatform platform() const { return m_platform; }
    void setPlatform(AppPlatform platform);
    // The first `GitHubCatalogSearch::queryLimit` user-perceived characters of a search text.
    [[nodiscard]] static QString cutQuery(const QString &query) { return GitHubCatalogSearch::cutQuery(query); }
    [[nodiscard]] static QStringList sortChoices() { return GitHubCatalogSearch::sortLabels; }

Q_SIGNALS:
    void reposChanged();
    void loadingChanged();
    void errorChanged();
    void totalChanged();
    void selectedChanged();
    void sortChanged();
    void hasMoreChanged();
    void platformChanged();

private:
    QCoro::Task<> runFetch(GitHubCatalogSearch::Request request, Cancellation cancellation);
    QCoro::Task<> runDelay(GitHubContentKind kind, QString query, QString token, Cancellation cancellation);
    void merge(const GitHubCatalogSearch::Query &query, const GitHubCatalogSearch::Page &page);
    // What the list shows now: a page asked for anything else is late and changes nothing.
    [[nodiscard]] GitHubCatalogSearch::Query query() const;
    [[nodiscard]] QString signature(GitHubContentKind kind, const QString &query, const QString &sort) const;

    void setRepos(QList<GitHubRepo> repos);
    void setLoading(bool loading);
    void setError(const QString &error);
    void setTotal(qint64 total);
    void setHasMore(bool hasMore);
    [[nodiscard]] QVariant selectedValue() const;
    void setSelectedValue(const QVariant &value);

    GitHubAPI &m_api;
    const Clock &m_clock;
    GitHubRepoListModel *m_list;
    bool m_loading = false;
    QString m_error;
    qint64 m_total = 0;
    std::optional<GitHubRepo> m_selected;
    QString m_sort = GitHubCatalogSearch::sortLabels.first();
    bool m_hasMore = true;

    QList<GitHubCatalogSearch::SearchProgress> m_progress;
    GitHubContentKind m_currentKind = GitHubContentKind::Skills;
    AppPlatform m_platform = AppPlatform::Linux;
    QString m_query;
    Cancellation m_requestTask;
    Cancellation m_delayTask;
    std::optional<QString> m_lastSuccessfulSignature;
    Clock::TimePoint m_lastSuccessfulAt;
};
