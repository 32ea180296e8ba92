// SPDX-License-Identifier: MIT
#include "githubcatalogmodel.h"

#include "platform/graphemes.h"

#include <QCoroTimer>
#include <QPointer>
#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// GitHub's counts are outside input: two near the 64-bit limit must not wrap around.
qint64 saturatingSum(qint64 total, qint64 count)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(total, std::max<qint64>(count, 0), &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

void cancel(Cancellation &task)
{
    if (task)
        task->cancel();
    task.reset();
}

} // namespace

GitHubCatalogModel::GitHubCatalogModel(QObject *parent)
    : GitHubCatalogModel(GitHubAPI::shared(), Clock::system(), parent)
{
}

GitHubCatalogModel::GitHubCatalogModel(GitHubAPI &api, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_list(new GitHubRepoListModel(this))
{
}

GitHubCatalogModel::~GitHubCatalogModel()
{
    cancel(m_requestTask);
    cancel(m_delayTask);
}

QString GitHubCatalogModel::cutQuery(const QString &query)
{
    return Graphemes::left(query, queryLimit);
}

QString GitHubCatalogModel::signature(GitHubContentKind kind, const QString &query, const QString &sort) const
{
    return GitHubContentKinds::rawValue(kind) % u'|' % AppPlatforms::key(m_platform) % u'|' % query % u'|' % sort;
}

void GitHubCatalogModel::schedule(GitHubContentKind kind, const QString &query, const QString &token)
{
    cancel(m_delayTask);
    m_delayTask = CancellationToken::create();
    runDelay(kind, query, token, m_delayTask);
}

QCoro::Task<> GitHubCatalogModel::runDelay(
    GitHubContentKind kind, QString query, QString token, Cancellation cancellation)
{
    QPointer<GitHubCatalogModel> self(this);
    co_await QCoro::sleepFor(debounceDelay);
    if (cancellation->isCancelled() || !self)
        co_return;
    refresh(kind, query, token, false);
}

void GitHubCatalogModel::refresh(GitHubContentKind kind, const QString &query, const QString &token, bool force)
{
    const QString cut = cutQuery(query);
    const bool throttled = !force && m_lastSuccessfulSignature == signature(kind, cut, m_sort)
        && m_clock.now() - m_lastSuccessfulAt < throttleWindow && !repos().isEmpty();
    if (throttled)
        return;

    cancel(m_requestTask);
    m_currentKind = kind;
    m_query = cut;
    m_page = 0;
    setRepos({});
    setTotal(0);
    setHasMore(true);
    setLoading(false);
    setError({});
    loadMore(token, force);
}

void GitHubCatalogModel::setPlatform(AppPlatform platform)
{
    if (platform == m_platform)
        return;
    m_platform = platform;
    Q_EMIT platformChanged();
}

void GitHubCatalogModel::loadMore(const QString &token, bool force)
{
    if (m_loading || !m_hasMore)
        return;
    cancel(m_requestTask);
    m_requestTask = CancellationToken::create();
    setLoading(true);
    setError({});
    runFetch({m_page + 1, m_currentKind, m_platform, m_query, m_sort, token, force}, m_requestTask);
}

void GitHubCatalogModel::changeSort(const QString &label, const QString &token)
{
    if (label != m_sort) {
        m_sort = label;
        Q_EMIT sortChanged();
    }
    refresh(m_currentKind, m_query, token, false);
}

QCoro::Task<> GitHubCatalogModel::runFetch(Fetch fetch, Cancellation cancellation)
{
    QPointer<GitHubCatalogModel> self(this);
    GitHubAPI &api = m_api;
    Gathered gathered;
    for (const QString &query : GitHubContentKinds::queries(fetch.kind, fetch.query, fetch.platform)) {
        if (cancellation->isCancelled())
            co_return;
        const GitHubSearchResult result
            = co_await api.searchRepos(query, fetch.page, fetch.sort, fetch.token, fetch.force, cancellation);
        if (!result) {
            gathered.errors.append(result.error());
            continue;
        }
        gathered.items.append(result->items);
        gathered.totalCount = saturatingSum(gathered.totalCount, result->total_count);
        if (result->items.size() > GitHubAPI::pageSize - 1 && fetch.page < lastPage)
            gathered.full = true;
    }
    if (cancellation->isCancelled() || !self)
        co_return;
    if (m_currentKind != fetch.kind || m_platform != fetch.platform || m_query != fetch.query || m_sort != fetch.sort)
        co_return;

    if (!gathered.items.isEmpty() || gathered.errors.isEmpty())
        merge(fetch, gathered);
    else
        setError(gathered.errors.first().description());
    setLoading(false);
}

void GitHubCatalogModel::merge(const Fetch &fetch, const Gathered &gathered)
{
    QSet<qint64> seen;
    for (const GitHubRepo &repo : repos())
        seen.insert(repo.id);

    QList<GitHubRepo> batch;
    for (const GitHubRepo &repo : gathered.items) {
        if (repo.archived.value_or(false) || repo.disabled.value_or(false) || seen.contains(repo.id))
            continue;
        seen.insert(repo.id);
        batch.append(repo);
    }
    if (fetch.sort == u"Stars"_s) {
        std::stable_sort(batch.begin(), batch.end(),
            [](const GitHubRepo &a, const GitHubRepo &b) { return a.stargazers_count > b.stargazers_count; });
    }

    setRepos(repos() + batch);
    // A page one of whose searches failed is not counted as read: "Show more" asks for it again, and
    // the rows it already brought are not repeated. Counting it would skip the failed search's page.
    const bool partial = !gathered.errors.isEmpty();
    if (!partial)
        m_page = fetch.page;
    setTotal(std::max<qint64>(gathered.totalCount, repos().size()));
    m_lastSuccessfulSignature = signature(fetch.kind, fetch.query, fetch.sort);
    m_lastSuccessfulAt = m_clock.now();
    setHasMore((partial || (fetch.page < lastPage && gathered.full)) && repos().size() < repoLimit);
    if (partial)
        setError(u"Some GitHub searches were rate-limited; showing available results."_s);
}

void GitHubCatalogModel::setSelected(const std::optional<GitHubRepo> &repo)
{
    if (repo == m_selected)
        return;
    m_selected = repo;
    Q_EMIT selectedChanged();
}

void GitHubCatalogModel::setRepos(QList<GitHubRepo> repos)
{
    if (repos == m_list->repos())
        return;
    m_list->setRepos(repos);
    Q_EMIT reposChanged();
}

void GitHubCatalogModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void GitHubCatalogModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void GitHubCatalogModel::setTotal(qint64 total)
{
    if (total == m_total)
        return;
    m_total = total;
    Q_EMIT totalChanged();
}

void GitHubCatalogModel::setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    m_hasMore = hasMore;
    Q_EMIT hasMoreChanged();
}

QVariant GitHubCatalogModel::selectedValue() const
{
    return m_selected ? QVariant::fromValue(*m_selected) : QVariant();
}

void GitHubCatalogModel::setSelectedValue(const QVariant &value)
{
    setSelected(value.canConvert<GitHubRepo>() ? std::optional(value.value<GitHubRepo>()) : std::nullopt);
}
