// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubjson.h"
#include "github/githubskilltransport.h"
#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/core/skillfailure.h"

#include <QCoroTask>
#include <QJsonValue>

// The skills' requests to GitHub, with GitHub's failures worded as the installer's own.
namespace SkillSource {

[[nodiscard]] SkillFailure failureOf(const GitHubFailure &failure);

[[nodiscard]] QCoro::Task<Expected<QJsonValue, SkillFailure>> requestJson(
    QString path, QString token, qint64 maxBytes, Cancellation cancellation = nullptr);

[[nodiscard]] QCoro::Task<Expected<GitHubSkillTransport::ConditionalReply, SkillFailure>> requestConditional(
    QString path, QString token, qint64 maxBytes, QByteArray etag, Cancellation cancellation = nullptr);

// The reply read as `Record`; a reply of another shape is a failure.
template<typename Record>
QCoro::Task<Expected<Record, SkillFailure>> request(
    QString path, QString token, qint64 maxBytes, Cancellation cancellation = nullptr)
{
    const Expected<QJsonValue, SkillFailure> json
        = co_await requestJson(std::move(path), std::move(token), maxBytes, std::move(cancellation));
    if (!json)
        co_return Unexpected(json.error());
    std::optional<Record> record = Record::fromJson(*json);
    if (!record)
        co_return Unexpected(SkillFailure::platform(GitHubJson::unexpectedShapeText()));
    co_return *std::move(record);
}

} // namespace SkillSource
