// SPDX-License-Identifier: MIT
#include "searchcommands.h"

#include "cli/gadgetjson.h"
#include "cli/terminaltext.h"
#include "github/githubcatalogsearch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

using namespace Qt::StringLiterals;
using CommandLine::Invocation;
using TerminalText::clean;

namespace {

// The terminal's short names for the catalog's orders, in the same order.
const QMap<QString, QString> sortLabels{{u"best"_s, GitHubCatalogSearch::sortLabels.at(0)},
    {u"stars"_s, GitHubCatalogSearch::sortLabels.at(1)}, {u"updated"_s, GitHubCatalogSearch::sortLabels.at(2)}};

// The pages turned so far. With rows, a failure is the partial-results note told aside.
struct Listing {
    GitHubCatalogSearch::Request request;
    qint64 total = 0;
    bool hasMore = true;
    QString error;
};

QJsonObject listingJson(const Listing &listing)
{
    QJsonArray repositories;
    for (const GitHubRepo &repo : listing.request.shown)
        repositories.append(GadgetJson::toJson(repo));
    QJsonObject page{{u"total"_s, listing.total}, {u"sort"_s, listing.request.query.sort},
        {u"hasMore"_s, listing.hasMore}, {u"repositories"_s, repositories}};
    if (!listing.error.isEmpty())
        page.insert(u"note"_s, listing.error);
    return page;
}

} // namespace

QCoro::Task<int> SearchCommands::search(Invocation invocation)
{
    const auto kind = invocation.arguments.first() == u"apps"_s ? GitHubContentKind::Apps : GitHubContentKind::Skills;
    const QString text = GitHubCatalogSearch::cutQuery(invocation.arguments.mid(1).join(u' '));
    const QString sort = sortLabels.value(invocation.value(u"sort"_s), GitHubCatalogSearch::sortLabels.first());
    const int pages = invocation.isSet(u"page"_s) ? invocation.value(u"page"_s).toInt() : 1;
    Listing listing;
    listing.request.query = {kind, m_context.platformOf(invocation), text, sort};
    for (int page = 0; page < pages && listing.hasMore && listing.error.isEmpty(); ++page) {
        listing.request.token = token();
        QCoro::Task<GitHubCatalogSearch::PageResult> turning
            = GitHubCatalogSearch::nextPage(GitHubAPI::shared(), listing.request);
        const GitHubCatalogSearch::PageResult next = co_await turning;
        if (!next) {
            listing.error = next.error().description();
            break;
        }
        listing.request.shown += next->added;
        listing.request.progress = next->progress;
        listing.total = next->total;
        listing.hasMore = next->hasMore;
        listing.error = next->note;
    }
    if (listing.request.shown.isEmpty() && !listing.error.isEmpty())
        co_return fail(listing.error);
    if (!listing.error.isEmpty())
        m_err << clean(listing.error) << Qt::endl;

    if (invocation.json) {
        print(listingJson(listing));
        co_return CommandLine::Success;
    }
    m_out << QLocale().toString(listing.total) << " matching repositories, sorted by " << sort << "\n";
    for (const GitHubRepo &repo : std::as_const(listing.request.shown)) {
        m_out << "\n"
              << clean(repo.full_name) << "  ★ " << repo.prettyStars() << "  "
              << repo.updateText(QDateTime::currentDateTime()) << "\n";
        if (repo.description && !repo.description->isEmpty())
            m_out << "    " << clean(*repo.description) << "\n";
    }
    if (listing.hasMore)
        m_out << "\nMore results: --page " << pages + 1 << "\n";
    co_return CommandLine::Success;
}
