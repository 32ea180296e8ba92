// SPDX-License-Identifier: MIT
#include "githubcatalogsearch.h"

#include "platform/graphemes.h"

#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace GitHubCatalogSearch {

namespace {

// GitHub's counts are outside input: two near the 64-bit limit must not wrap around.
qint64 saturatingSum(qint64 total, qint64 count)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(total, std::max<qint64>(count, 0), &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

struct Gathered {
    QList<GitHubRepo> items;
    QList<GitHubSearchError> errors;
    // Each search's progress once this page has been merged.
    QList<SearchProgress> progress;
    bool answered = false; // at least one search answered
};

// The rows not listed yet; by stars, the new batch alone is ordered, so rows already shown stay put.
QList<GitHubRepo> newRows(const Request &request, const QList<GitHubRepo> &items)
{
    QSet<qint64> seen;
    for (const GitHubRepo &repo : request.shown)
        seen.insert(repo.id);
    QList<GitHubRepo> batch;
    for (const GitHubRepo &repo : items) {
        if (repo.archived.value_or(false) || repo.disabled.value_or(false) || seen.contains(repo.id))
            continue;
        seen.insert(repo.id);
        batch.append(repo);
    }
    if (request.query.sort == u"Stars"_s) {
        std::stable_sort(batch.begin(), batch.end(),
            [](const GitHubRepo &a, const GitHubRepo &b) { return a.stargazers_count > b.stargazers_count; });
    }
    return batch;
}

Page pageOf(const Request &request, const Gathered &gathered)
{
    Page page{newRows(request, gathered.items), gathered.progress, 0, false, {}};
    qint64 total = 0;
    bool more = false;
    for (const SearchProgress &search : gathered.progress) {
        total = saturatingSum(total, search.total);
        more = more || search.more;
    }
    const qsizetype listed = request.shown.size() + page.added.size();
    page.total = std::max<qint64>(total, listed);
    page.hasMore = more && listed < repoLimit;
    if (!gathered.errors.isEmpty())
        page.note = gathered.items.isEmpty() ? gathered.errors.first().description() : partialResultsText;
    return page;
}

} // namespace

QCoro::Task<PageResult> nextPage(GitHubAPI &api, Request request, Cancellation cancellation)
{
    const QStringList queries
        = GitHubContentKinds::queries(request.query.kind, request.query.text, request.query.platform);
    if (request.progress.size() != queries.size())
        request.progress = QList<SearchProgress>(queries.size());
    Gathered gathered;
    gathered.progress = request.progress;
    for (qsizetype i = 0; i < queries.size(); ++i) {
        if (!request.progress.at(i).more)
            continue;
        const int page = request.progress.at(i).read + 1;
        if (cancellation && cancellation->isCancelled())
            co_return Unexpected(GitHubSearchError::cancelled());
        const GitHubSearchResult result = co_await api.searchRepos(
            queries.at(i), page, request.query.sort, request.token, request.force, cancellation);
        if (!result) {
            gathered.errors.append(result.error());
            continue;
        }
        gathered.answered = true;
        gathered.items.append(result->items);
        gathered.progress[i]
            = {page, result->items.size() > GitHubAPI::pageSize - 1 && page < lastPage, result->total_count};
    }
    if (cancellation && cancellation->isCancelled())
        co_return Unexpected(GitHubSearchError::cancelled());
    if (!gathered.answered && !gathered.errors.isEmpty())
        co_return Unexpected(gathered.errors.first());
    co_return pageOf(request, gathered);
}

QString cutQuery(const QString &query)
{
    return Graphemes::left(query, queryLimit);
}

} // namespace GitHubCatalogSearch
