// SPDX-License-Identifier: MIT
#include "githubcatalogmodel.h"

#include <QCoroTimer>
#include <QPointer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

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
    , m_status(new OperationStatus(this))
{
}

GitHubCatalogModel::~GitHubCatalogModel()
{
    cancel(m_requestTask);
    cancel(m_delayTask);
}

QString GitHubCatalogModel::signature(GitHubContentKind kind, const QString &query, const QString &sort) const
{
    return GitHubContentKinds::rawValue(kind) % u'|' % AppPlatforms::key(m_platform) % u'|' % query % u'|' % sort;
}

void GitHubCatalogModel::setAccount(GitHubAccount *account)
{
    if (account == m_account)
        return;
    m_account = account;
    m_token = account ? account->tokenSource() : GitHubTokenSource([] { return QString(); });
    Q_EMIT accountChanged();
}

void GitHubCatalogModel::schedule(GitHubContentKind kind, const QString &query)
{
    cancel(m_delayTask);
    m_delayTask = CancellationToken::create();
    runDelay(kind, query, m_delayTask);
}

QCoro::Task<> GitHubCatalogModel::runDelay(GitHubContentKind kind, QString query, Cancellation cancellation)
{
    QPointer<GitHubCatalogModel> self(this);
    co_await QCoro::sleepFor(debounceDelay);
    if (cancellation->isCancelled() || !self)
        co_return;
    refresh(kind, query, false);
}

void GitHubCatalogModel::refresh(GitHubContentKind kind, const QString &query, bool force)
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
    m_status->stop();
    m_status->clear();
    loadMore(force);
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
    for (const GitHubCatalogSearch::SearchProgress &search : m_progress)
        page = std::min(page, search.read);
    return page;
}

void GitHubCatalogModel::loadMore(bool force)
{
    if (m_status->busy() || !m_hasMore)
        return;
    cancel(m_requestTask);
    m_requestTask = CancellationToken::create();
    m_status->start();
    runFetch({query(), m_progress, repos(), m_token(), force}, m_requestTask);
}

GitHubCatalogSearch::Query GitHubCatalogModel::query() const
{
    return {m_currentKind, m_platform, m_query, m_sort};
}

void GitHubCatalogModel::changeSort(const QString &label)
{
    if (label != m_sort) {
        m_sort = label;
        Q_EMIT sortChanged();
    }
    refresh(m_currentKind, m_query, false);
}

QCoro::Task<> GitHubCatalogModel::runFetch(GitHubCatalogSearch::Request request, Cancellation cancellation)
{
    QPointer<GitHubCatalogModel> self(this);
    QCoro::Task<GitHubCatalogSearch::PageResult> fetching = GitHubCatalogSearch::nextPage(m_api, request, cancellation);
    const GitHubCatalogSearch::PageResult page = co_await fetching;
    if (cancellation->isCancelled() || !self)
        co_return;
    if (query() != request.query)
        co_return;

    if (!page) {
        m_status->fail(page.error().description());
        co_return;
    }
    merge(request.query, *page);
    if (page->note.isEmpty())
        m_status->succeed();
    else
        m_status->fail(page->note);
}

void GitHubCatalogModel::merge(const GitHubCatalogSearch::Query &query, const GitHubCatalogSearch::Page &page)
{
    setRepos(repos() + page.added);
    // A search that failed keeps its place, so "Show more" asks it for the same page again while the
    // other goes on to its next; the rows already shown are not repeated.
    m_progress = page.progress;
    setTotal(page.total);
    m_lastSuccessfulSignature = signature(query.kind, query.text, query.sort);
    m_lastSuccessfulAt = m_clock.now();
    setHasMore(page.hasMore);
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
