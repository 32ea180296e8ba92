// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubapi.h"
#include "github/githubcontentkind.h"
#include "github/githubrepo.h"
#include "platform/appplatform.h"
#include "platform/cancellation.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// The pages of a catalog. Each page runs the kind's two searches one after the other, merges them and
// drops archived, disabled and already listed repositories. The window's catalog and the terminal's
// search turn their pages through it alike; the search cache and GitHub's rate limit are the API's.
namespace GitHubCatalogSearch {

inline constexpr qsizetype queryLimit = 120;
inline constexpr int lastPage = 40;
inline constexpr qsizetype repoLimit = 1000;
// The orders a catalog can be sorted in; the first is the default.
inline const QStringList sortLabels{
    QStringLiteral("Best match"), QStringLiteral("Stars"), QStringLiteral("Recently updated")};
inline const QString partialResultsText
    = QStringLiteral("Some GitHub searches were rate-limited; showing available results.");

// What a catalog lists. The text is cut to `queryLimit` characters already.
struct Query {
    GitHubContentKind kind = GitHubContentKind::Skills;
    AppPlatform platform = AppPlatform::Linux;
    QString text;
    QString sort;

    bool operator==(const Query &) const = default;
};

// One search's progress through its pages: a search that failed is asked for the same page again,
// while the other goes on, so neither holds the other back nor loses a page.
struct SearchProgress {
    int read = 0;
    bool more = true;
    qint64 total = 0;
};

struct Request {
    Query query;
    // Each of the kind's searches, as the last page left it; empty before the first page.
    QList<SearchProgress> progress;
    // The rows listed so far, which a later page never repeats.
    QList<GitHubRepo> shown;
    QString token;      // empty while signed out
    bool force = false; // also bypasses the search cache
};

struct Page {
    QList<GitHubRepo> added; // the new rows, in the order they are listed
    QList<SearchProgress> progress;
    qint64 total = 0;
    bool hasMore = false;
    // When one search failed while the other answered: the partial-results note, or the failure
    // itself when nothing arrived.
    QString note;
};

using PageResult = Expected<Page, GitHubSearchError>;

// The next page of the listing `request` describes. Fails with the first search's failure when no
// search answered, and as cancelled once `cancellation` is.
[[nodiscard]] QCoro::Task<PageResult> nextPage(GitHubAPI &api, Request request, Cancellation cancellation = nullptr);
// The first `queryLimit` user-perceived characters of a search text.
[[nodiscard]] QString cutQuery(const QString &query);

} // namespace GitHubCatalogSearch
