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
    m_progress.clear();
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

int GitHubCatalogModel::page() const
{
    int page = m_progress.isEmpty() ? 0 : std::numeric_limits<int>::max();
    for (const SearchProgress &search : m_progress)
        page = std::min(page, search.read);
    return page;
}

void GitHubCatalogModel::loadMore(const QString &token, bool force)
{
    if (m_loading || !m_hasMore)
        return;
    const qsizetype searches = GitHubContentKinds::queries(m_currentKind, m_query, m_platform).size();
    if (m_progress.size() != searches)
        m_progress = QList<SearchProgress>(searches);
    QList<int> pages;
    for (const SearchProgress &search : std::as_const(m_progress))
        pages.append(search.more ? search.read + 1 : 0);
    cancel(m_requestTask);
    m_requestTask = CancellationToken::create();
    setLoading(true);
    setError({});
    runFetch({pages, m_currentKind, m_platform, m_query, m_sort, token, force}, m_requestTask);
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
    gathered.progress = m_progress;
    const QStringList queries = GitHubContentKinds::queries(fetch.kind, fetch.query, fetch.platform);
    for (qsizetype i = 0; i < queries.size() && i < fetch.pages.size(); ++i) {
        const int page = fetch.pages.at(i);
        if (page == 0)
            continue;
        if (cancellation->isCancelled())
            co_return;
        const GitHubSearchResult result
            = co_await api.searchRepos(queries.at(i), page, fetch.sort, fetch.token, fetch.force, cancellation);
        if (!result) {
            gathered.errors.append(result.error());
            continue;
        }
        gathered.answered = true;
        gathered.items.append(result->items);
        gathered.progress[i]
            = {page, result->items.size() > GitHubAPI::pageSize - 1 && page < lastPage, result->total_count};
    }
    if (cancellation->isCancelled() || !self)
        co_return;
    if (m_currentKind != fetch.kind || m_platform != fetch.platform || m_query != fetch.query || m_sort != fetch.sort)
        co_return;

    if (gathered.answered)
        merge(fetch, gathered);
    else if (!gathered.errors.isEmpty())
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
    // A search that failed keeps its place, so "Show more" asks it for the same page again while the
    // other goes on to its next; the rows already shown are not repeated.
    m_progress = gathered.progress;
    qint64 total = 0;
    bool more = false;
    for (const SearchProgress &search : std::as_const(m_progress)) {
        total = saturatingSum(total, search.total);
        more = more || search.more;
    }
    setTotal(std::max<qint64>(total, repos().size()));
    m_lastSuccessfulSignature = signature(fetch.kind, fetch.query, fetch.sort);
    m_lastSuccessfulAt = m_clock.now();
    setHasMore(more && repos().size() < repoLimit);
    if (!gathered.errors.isEmpty()) {
        setError(gathered.items.isEmpty() ? gathered.errors.first().description()
                                          : u"Some GitHub searches were rate-limited; showing available results."_s);
    }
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
