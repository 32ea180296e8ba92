// SPDX-License-Identifier: MIT
#include "skillsource.h"

#include "github/githubratelimit.h"

using namespace Qt::StringLiterals;

namespace SkillSource {

SkillFailure failureOf(const GitHubFailure &failure)
{
    switch (failure.kind) {
    case GitHubFailure::Kind::InvalidPath:
        return SkillFailure::invalidRepository();
    case GitHubFailure::Kind::TooLarge:
        return SkillFailure::unsafe(u"Metadata or file response exceeds the safety limit."_s);
    case GitHubFailure::Kind::NoResponse:
        return SkillFailure::response(u"GitHub did not return an HTTP response."_s);
    case GitHubFailure::Kind::Status:
        if (const QString spent = GitHubRateLimit::instance().exhaustedText();
            (failure.status == 403 || failure.status == 429) && !spent.isEmpty())
            return SkillFailure::response(spent);
        return SkillFailure::response(
            u"GitHub returned HTTP %1. Try again, or sign in if rate limited."_s.arg(failure.status));
    case GitHubFailure::Kind::Canceled:
    case GitHubFailure::Kind::Transport:
    case GitHubFailure::Kind::Malformed:
        return SkillFailure::platform(failure.detail);
    }
    return SkillFailure::platform(failure.detail);
}

QCoro::Task<Expected<QJsonValue, SkillFailure>> requestJson(
    QString path, QString token, qint64 maxBytes, Cancellation cancellation)
{
    Expected<QJsonValue, GitHubFailure> json = co_await GitHubSkillTransport::requestJson(
        std::move(path), std::move(token), maxBytes, std::move(cancellation));
    if (!json)
        co_return Unexpected(failureOf(json.error()));
    co_return *std::move(json);
}

QCoro::Task<Expected<GitHubSkillTransport::ConditionalReply, SkillFailure>> requestConditional(
    QString path, QString token, qint64 maxBytes, QByteArray etag, Cancellation cancellation)
{
    Expected<GitHubSkillTransport::ConditionalReply, GitHubFailure> reply
        = co_await GitHubSkillTransport::requestConditional(
            std::move(path), std::move(token), maxBytes, std::move(etag), std::move(cancellation));
    if (!reply)
        co_return Unexpected(failureOf(reply.error()));
    co_return *std::move(reply);
}

} // namespace SkillSource
