// SPDX-License-Identifier: MIT
#include "githubskilltransport.h"

#include "github/boundedbody.h"
#include "github/githubjson.h"
#include "github/githubnames.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/replywait.h"
#include "platform/jsonfields.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QNetworkAccessManager &session()
{
    static QNetworkAccessManager *const manager = GitHubRequests::createSession();
    return *manager;
}

} // namespace

std::optional<SkillRepositoryInfo> SkillRepositoryInfo::fromJson(const QJsonValue &value)
{
    JsonFields in(value.toObject());
    SkillRepositoryInfo info{in.required<QString>(u"default_branch"), in.optional<qint64>(u"size")};
    if (!value.isObject() || !in.ok())
        return std::nullopt;
    return info;
}

std::optional<SkillCommit> SkillCommit::fromJson(const QJsonValue &value)
{
    JsonFields in(value.toObject());
    const QString sha = in.required<QString>(u"sha");
    JsonFields commit(in.required<QJsonObject>(u"commit"));
    JsonFields tree(commit.required<QJsonObject>(u"tree"));
    const QString treeSHA = tree.required<QString>(u"sha");
    if (!value.isObject() || !in.ok() || !commit.ok() || !tree.ok() || !GitHubNames::gitObjectId(sha)
        || !GitHubNames::gitObjectId(treeSHA))
        return std::nullopt;
    return SkillCommit{sha, treeSHA};
}

QJsonValue SkillRepositoryInfo::toJson() const
{
    QJsonObject json{{u"default_branch"_s, default_branch}};
    if (size)
        json.insert(u"size"_s, *size);
    return json;
}

QJsonValue SkillCommit::toJson() const
{
    return QJsonObject{{u"sha"_s, sha}, {u"commit"_s, QJsonObject{{u"tree"_s, QJsonObject{{u"sha"_s, treeSHA}}}}}};
}

std::optional<SkillTreeEntry> SkillTreeEntry::fromJson(const QJsonValue &value)
{
    JsonFields in(value.toObject());
    SkillTreeEntry entry{in.required<QString>(u"path"), in.required<QString>(u"mode"), in.required<QString>(u"type"),
        in.optional<QString>(u"sha"), in.optional<qint64>(u"size")};
    if (!value.isObject() || !in.ok() || (entry.sha && !GitHubNames::gitObjectId(*entry.sha)))
        return std::nullopt;
    return entry;
}

std::optional<SkillTree> SkillTree::fromJson(const QJsonValue &value)
{
    JsonFields in(value.toObject());
    SkillTree tree;
    tree.truncated = in.required<bool>(u"truncated");
    const QJsonValue entries = value.toObject().value(u"tree"_s);
    if (!value.isObject() || !in.ok() || !entries.isArray())
        return std::nullopt;
    for (const QJsonValue item : entries.toArray()) {
        std::optional<SkillTreeEntry> entry = SkillTreeEntry::fromJson(item);
        if (!entry)
            return std::nullopt;
        tree.tree.append(*std::move(entry));
    }
    return tree;
}

std::optional<SkillBlob> SkillBlob::fromJson(const QJsonValue &value)
{
    JsonFields in(value.toObject());
    SkillBlob blob{in.optional<QString>(u"content"), in.optional<QString>(u"encoding"), in.required<qint64>(u"size")};
    if (!value.isObject() || !in.ok())
        return std::nullopt;
    return blob;
}

std::optional<QByteArray> SkillBlob::decoded() const
{
    if (encoding != u"base64"_s || !content)
        return std::nullopt;
    QByteArray text = content->toLatin1();
    if (QString::fromLatin1(text) != *content) // a character outside Latin-1 cannot be base64
        return std::nullopt;
    text.replace('\n', QByteArray());

    // Standard alphabet, length a multiple of four, "=" only as one or two final padding characters.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const qsizetype padding = text.endsWith("==") ? 2 : (text.endsWith('=') ? 1 : 0);
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const char c = text.at(i);
        const bool inAlphabet
            = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!inAlphabet)
            return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

namespace GitHubSkillTransport {

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray etag;
};

// One GET on the API host; a reply without an HTTP status, or with a body over `maxBytes`, is a failure.
QCoro::Task<Expected<Answer, GitHubFailure>> get(
    QString path, QString token, qint64 maxBytes, QByteArray etag, Cancellation cancellation = nullptr)
{
    const QUrl url(u"https://api.github.com/"_s + path, QUrl::StrictMode);
    if (!url.isValid() || url.host() != u"api.github.com"_s || url.scheme() != u"https"_s)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::InvalidPath, 0, {}});

    QNetworkRequest request = GitHubRequests::api(url, token, "Lumarin/0.3", 18'000, true);
    if (!etag.isEmpty())
        request.setRawHeader("If-None-Match", etag);
    std::unique_ptr<QNetworkReply> reply(session().get(request));
    ReplyWait wait(*reply, cancellation);
    BoundedBody body(*reply, maxBytes, wait);
    co_await wait.ended();
    if (cancellation && cancellation->isCancelled()) // whatever the reply says, the user stopped it
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Canceled, 0, operationCanceledText()});

    const GitHubReply answer = GitHubReply::read(*reply, body);
    if (answer.exceeded)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::TooLarge, 0, {}});
    if (answer.transportError)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Transport, 0, *answer.transportError});
    if (!answer.isHttp())
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::NoResponse, 0, {}});
    co_return Answer{answer.status, answer.body, reply->rawHeader("ETag")};
}

GitHubFailure statusFailure(int status)
{
    return GitHubFailure{GitHubFailure::Kind::Status, status, {}};
}

} // namespace

// Replies worth asking again conditionally: a repository, a commit and a tree (blobs are fetched once).
bool keptWithETag(const QString &path)
{
    static const QRegularExpression kept(
        uR"(^repos/[^/]+/[^/]+(/commits/[^/]+|/git/trees/[0-9a-f]{40}(\?recursive=1)?)?$)"_s);
    return kept.match(path).hasMatch();
}

struct Kept {
    QByteArray etag;
    QJsonValue json;
};

// The kept replies of this run, by path and caller (a signed-in caller may see what others can't).
QHash<QString, Kept> &keptReplies()
{
    static QHash<QString, Kept> replies;
    return replies;
}

constexpr qsizetype keptLimit = 200;

QString keptKey(const QString &path, const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
        % u' ' % path;
}

QCoro::Task<Expected<QJsonValue, GitHubFailure>> requestJson(
    QString path, QString token, qint64 maxBytes, Cancellation cancellation)
{
    const bool conditional = keptWithETag(path);
    const QString key = conditional ? keptKey(path, token) : QString();
    const Kept kept = conditional ? keptReplies().value(key) : Kept{};
    const Expected<Answer, GitHubFailure> answer
        = co_await get(std::move(path), std::move(token), maxBytes, kept.etag, std::move(cancellation));
    if (!answer)
        co_return Unexpected(answer.error());
    if (answer->status == 304 && !kept.etag.isEmpty())
        co_return kept.json;
    if (answer->status != 200)
        co_return Unexpected(statusFailure(answer->status));
    const auto json = GitHubJson::parse(answer->body);
    if (!json)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Malformed, 0, json.error()});
    if (conditional && !answer->etag.isEmpty()) {
        if (keptReplies().size() >= keptLimit)
            keptReplies().clear();
        keptReplies().insert(key, {answer->etag, *json});
    }
    co_return *json;
}

QCoro::Task<Expected<ConditionalReply, GitHubFailure>> requestConditional(
    QString path, QString token, qint64 maxBytes, QByteArray etag, Cancellation cancellation)
{
    const bool conditional = !etag.isEmpty();
    const Expected<Answer, GitHubFailure> answer
        = co_await get(std::move(path), std::move(token), maxBytes, std::move(etag), std::move(cancellation));
    if (!answer)
        co_return Unexpected(answer.error());
    if (answer->status == 304 && conditional)
        co_return ConditionalReply{true, {}, answer->etag};
    if (answer->status != 200)
        co_return Unexpected(statusFailure(answer->status));
    const auto json = GitHubJson::parse(answer->body);
    if (!json)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Malformed, 0, json.error()});
    co_return ConditionalReply{false, *json, answer->etag};
}

} // namespace GitHubSkillTransport
