// SPDX-License-Identifier: MIT
#pragma once

#include "github/account/githubaccount.h"
#include "github/githubapi.h"
#include "github/githubcatalogsearch.h"
#include "github/githubcontentkind.h"
#include "github/githubrepo.h"
#include "github/githubrepolistmodel.h"
#include "platform/cancellation.h"
#include "platform/clock.h"
#include "platform/operationstatus.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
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
    // Busy while a page loads; a failed page, or a search of the two that failed, in its error.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged FINAL)
    Q_PROPERTY(QVariant selected READ selectedValue WRITE setSelectedValue NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QString sort READ sort NOTIFY sortChanged FINAL)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged FINAL)
    Q_PROPERTY(AppPlatforms::AppPlatform platform READ platform WRITE setPlatform NOTIFY platformChanged FINAL)
    // The account whose token the searches carry; signed out without one.
    Q_PROPERTY(GitHubAccount *account READ account WRITE setAccount NOTIFY accountChanged FINAL)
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
    [[nodiscard]] OperationStatus *status() const { return m_status; }
    [[nodiscard]] qint64 total() const { return m_total; }
    void setSelected(const std::optional<GitHubRepo> &repo);
    [[nodiscard]] QString sort() const { return m_sort; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    // The last page every search of the list has answered.
    [[nodiscard]] int page() const;

    [[nodiscard]] GitHubAccount *account() const { return m_account; }
    void setAccount(GitHubAccount *account);
    // Where the searches' token comes from, for a model made without an account.
    void setTokenSource(GitHubTokenSource token) { m_token = std::move(token); }

    // `force` also bypasses the search cache.
    Q_INVOKABLE void schedule(GitHubContentKinds::GitHubContentKind kind, const QString &query);
    Q_INVOKABLE void refresh(GitHubContentKinds::GitHubContentKind kind, const QString &query, bool force);
    Q_INVOKABLE void loadMore(bool force);
    Q_INVOKABLE void changeSort(const QString &label);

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
    void totalChanged();
    void selectedChanged();
    void sortChanged();
    void hasMoreChanged();
    void platformChanged();
    void accountChanged();

private:
    QCoro::Task<> runFetch(GitHubCatalogSearch::Request request, Cancellation cancellation);
    QCoro::Task<> runDelay(GitHubContentKind kind, QString query, Cancellation cancellation);
    void merge(const GitHubCatalogSearch::Query &query, const GitHubCatalogSearch::Page &page);
    // What the list shows now: a page asked for anything else is late and changes nothing.
    [[nodiscard]] GitHubCatalogSearch::Query query() const;
    [[nodiscard]] QString signature(GitHubContentKind kind, const QString &query, const QString &sort) const;

    void setRepos(QList<GitHubRepo> repos);
    void setTotal(qint64 total);
    void setHasMore(bool hasMore);
    [[nodiscard]] QVariant selectedValue() const;
    void setSelectedValue(const QVariant &value);

    GitHubAPI &m_api;
    QPointer<GitHubAccount> m_account;
    GitHubTokenSource m_token = [] { return QString(); };
    const Clock &m_clock;
    GitHubRepoListModel *m_list;
    OperationStatus *m_status;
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
