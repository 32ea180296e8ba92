// SPDX-License-Identifier: MIT
#include "githubattestations.h"

#include "github/boundedbody.h"
#include "github/githubdirectsession.h"
#include "github/githubjson.h"
#include "github/githubnames.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/replywait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxFieldLength = 300;

bool plainField(const QString &text)
{
    static const QRegularExpression allowed(u"^[A-Za-z0-9_./@+-]+$"_s);
    return !text.isEmpty() && text.size() <= maxFieldLength && allowed.match(text).hasMatch()
        && !text.contains(u".."_s);
}

QJsonObject object(const QJsonValue &value, const QString &key)
{
    return value.toObject().value(key).toObject();
}

bool namesSubject(const QJsonObject &statement, const QString &sha256)
{
    for (const QJsonValue subject : statement.value(u"subject"_s).toArray()) {
        if (object(subject, u"digest"_s).value(u"sha256"_s).toString() == sha256)
            return true;
    }
    return false;
}

// The commit of `repository` itself among the build's resolved dependencies, whose uri GitHub writes
// "git+https://github.com/OWNER/REPO@REF". A build may list other repositories too (a reusable
// workflow's, a tool's), and their commits say nothing of this one's source.
std::optional<QString> ownCommit(const QJsonArray &dependencies, const QString &repository)
{
    const QString prefix = u"git+https://github.com/"_s % repository % u'@';
    for (const QJsonValue dependency : dependencies) {
        const QString commit = object(dependency, u"digest"_s).value(u"gitCommit"_s).toString();
        if (dependency.toObject().value(u"uri"_s).toString().startsWith(prefix, Qt::CaseInsensitive)
            && GitHubNames::gitObjectId(commit) && commit != QString(40, u'0'))
            return commit;
    }
    return std::nullopt;
}

std::optional<BuildProvenance> provenanceOf(
    const QJsonObject &statement, const QString &sha256, const QString &expectedRepository)
{
    if (!statement.value(u"predicateType"_s).toString().startsWith(u"https://slsa.dev/provenance/"_s)
        || !namesSubject(statement, sha256))
        return std::nullopt;
    const QJsonObject definition = object(statement.value(u"predicate"_s), u"buildDefinition"_s);
    const QJsonObject workflow = object(definition.value(u"externalParameters"_s), u"workflow"_s);
    const QString repository = workflow.value(u"repository"_s).toString();
    const QString path = workflow.value(u"path"_s).toString();
    const QString ref = workflow.value(u"ref"_s).toString();
    const QString prefix = u"https://github.com/"_s;
    const bool workflowFile
        = path.startsWith(u".github/workflows/"_s) && (path.endsWith(u".yml"_s) || path.endsWith(u".yaml"_s));
    if (repository.compare(prefix + expectedRepository, Qt::CaseInsensitive) != 0 || !workflowFile || !plainField(path)
        || !ref.startsWith(u"refs/"_s) || !plainField(ref))
        return std::nullopt;
    const std::optional<QString> commit
        = ownCommit(definition.value(u"resolvedDependencies"_s).toArray(), expectedRepository);
    if (!commit)
        return std::nullopt;
    return BuildProvenance{repository.mid(prefix.size()) % u'/' % path % u'@' % ref, *commit};
}

} // namespace

QString BuildProvenance::text() const
{
    return u"GitHub reports this file was built by %1 at %2"_s.arg(workflow, commit.left(12));
}

std::optional<BuildProvenance> GitHubAttestations::read(
    const QByteArray &body, const QString &sha256, const QString &repository)
{
    const auto json = GitHubJson::parse(body);
    if (!json)
        return std::nullopt;
    for (const QJsonValue attestation : json->toObject().value(u"attestations"_s).toArray()) {
        const QJsonObject envelope = object(attestation.toObject().value(u"bundle"_s), u"dsseEnvelope"_s);
        if (envelope.value(u"payloadType"_s).toString() != u"application/vnd.in-toto+json"_s)
            continue;
        const auto payload = QByteArray::fromBase64Encoding(
            envelope.value(u"payload"_s).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!payload)
            continue;
        if (std::optional<BuildProvenance> found
            = provenanceOf(QJsonDocument::fromJson(*payload).object(), sha256, repository))
            return found;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<BuildProvenance>> GitHubAttestations::lookUp(
    QString repository, QString sha256, QString token)
{
    static const QRegularExpression hex(u"^[0-9a-f]{64}$"_s);
    if (!GitHubNames::validRepository(repository) || !hex.match(sha256).hasMatch())
        co_return std::nullopt;
    const QUrl url(u"https://api.github.com/repos/"_s % repository % u"/attestations/sha256:"_s % sha256);
    const QNetworkRequest request = GitHubRequests::api(url, token, "Lumarin/0.3", timeoutMilliseconds, false);
    std::unique_ptr<QNetworkReply> reply(GitHubDirectSession::session().get(request));
    ReplyWait wait(*reply);
    BoundedBody body(*reply, bodyLimit, wait);
    co_await wait.ended();
    const GitHubReply answer = GitHubReply::read(*reply, body);
    if (answer.status != 200 || answer.exceeded || answer.transportError)
        co_return std::nullopt;
    co_return read(answer.body, sha256, repository);
}
