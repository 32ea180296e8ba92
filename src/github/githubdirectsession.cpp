// SPDX-License-Identifier: MIT
#include "githubdirectsession.h"

#include "github/githubrequests.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace GitHubDirectSession {

namespace {

// The components of an address exactly as written: QUrl lower-cases the scheme and host and drops
// an empty port, so the raw text is split with the generic URI grammar instead.
struct RawComponents {
    QString scheme;
    std::optional<QString> authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;
};

std::optional<RawComponents> splitComponents(const QString &text)
{
    static const QRegularExpression grammar(uR"(^(?:([^:/?#]+):)?(?://([^/?#]*))?([^?#]*)(?:\?([^#]*))?(?:#(.*))?$)"_s,
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto optionalGroup = [&match](int group) {
        return match.hasCaptured(group) ? std::optional(match.captured(group)) : std::nullopt;
    };
    return RawComponents{match.captured(1), optionalGroup(2), match.captured(3), optionalGroup(4), optionalGroup(5)};
}

} // namespace

QNetworkAccessManager &session()
{
    static QNetworkAccessManager *const manager = GitHubRequests::createSession();
    return *manager;
}

std::optional<QUrl> approvedDeviceURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const std::optional<RawComponents> parts = splitComponents(text);
    if (!url.isValid() || !parts)
        return std::nullopt;
    // The authority must be the bare host: any "@" (user, password) or ":" (port, even 443) is refused.
    if (parts->scheme != u"https"_s || parts->authority != u"github.com"_s)
        return std::nullopt;
    if (parts->path != u"/login/device"_s || parts->query || parts->fragment)
        return std::nullopt;
    return url;
}

bool approvedAPIURL(const QUrl &address)
{
    if (!address.isValid())
        return false;
    const std::optional<RawComponents> parts = splitComponents(address.toString(QUrl::FullyEncoded));
    return parts && parts->scheme == u"https"_s && parts->authority == u"api.github.com"_s && !parts->fragment;
}

} // namespace GitHubDirectSession
