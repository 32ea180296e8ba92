// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubfailure.h"
#include "github/githubreply.h"
#include "platform/cancellation.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QJsonValue>

#include <optional>

class QNetworkAccessManager;

struct SkillRepositoryInfo {
    QString default_branch;
    std::optional<qint64> size; // in kilobytes, as GitHub reckons the repository's size
    [[nodiscard]] static std::optional<SkillRepositoryInfo> fromJson(const QJsonValue &value);
    // The members fromJson reads, for keeping beside an ETag.
    [[nodiscard]] QJsonValue toJson() const;
};

struct SkillCommit {
    QString sha;
    QString treeSHA; // commit.tree.sha
    [[nodiscard]] static std::optional<SkillCommit> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;
};

struct SkillTreeEntry {
    QString path;
    QString mode; // six-digit octal text such as "100644"
    QString type; // "blob", "tree" or "commit"
    std::optional<QString> sha;
    std::optional<qint64> size;
    [[nodiscard]] static std::optional<SkillTreeEntry> fromJson(const QJsonValue &value);
};

struct SkillTree {
    QList<SkillTreeEntry> tree;
    bool truncated = false;
    [[nodiscard]] static std::optional<SkillTree> fromJson(const QJsonValue &value);
};

struct SkillBlob {
    std::optional<QString> content;
    std::optional<QString> encoding;
    qint64 size = 0;
    [[nodiscard]] static std::optional<SkillBlob> fromJson(const QJsonValue &value);
    // The bytes of a base64 blob whose content, with line feeds removed, is strict standard base64.
    [[nodiscard]] std::optional<QByteArray> decoded() const;
};

// The skill installer's only way to GitHub: https://api.github.com alone, over its own session that never
// follows a redirect, with an 18-second time-out and a byte limit per call. A body is cut off as soon
// as it passes its limit, so an oversized reply is never held in memory whole.
namespace GitHubSkillTransport {

inline constexpr qint64 repositoryLimit = 200'000;
inline constexpr qint64 commitLimit = 300'000;
inline constexpr qint64 treeLimit = 5'000'000;
inline constexpr qint64 blobLimit = 3'000'000;

// `path` is relative to the API root, without a leading "/".
// A cancelled `cancellation` aborts the request at once; it then fails as canceled.
// Repository, commit and tree replies are kept in memory with their ETags for this run: asking again
// sends "If-None-Match", and GitHub's "304 Not Modified" stands for the kept reply. GitHub leaves a
// 304 out of the allowance only when the request was signed in; an anonymous one still counts.
[[nodiscard]] QCoro::Task<Expected<QJsonValue, GitHubFailure>> requestJson(
    QString path, QString token, qint64 maxBytes, Cancellation cancellation = nullptr);

// A reply to a request sent with "If-None-Match": either "304 Not Modified" (the earlier body still
// holds; GitHub does not count the request against the rate limit when it was signed in) or a new
// body and its ETag.
struct ConditionalReply {
    bool notModified = false;
    QJsonValue json;
    QByteArray etag; // empty when GitHub sent none
};

// As requestJson, with `etag` (when not empty) sent as "If-None-Match".
[[nodiscard]] QCoro::Task<Expected<ConditionalReply, GitHubFailure>> requestConditional(
    QString path, QString token, qint64 maxBytes, QByteArray etag, Cancellation cancellation = nullptr);

} // namespace GitHubSkillTransport
