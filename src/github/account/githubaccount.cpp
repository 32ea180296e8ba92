// SPDX-License-Identifier: MIT
#include "githubaccount.h"

#include "github/account/githubkeychain.h"
#include "github/boundedbody.h"
#include "github/githubdirectsession.h"
#include "github/githubjson.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/replywait.h"
#include "platform/clock.h"
#include "platform/jsonfields.h"
#include "platform/userdefaults.h"
#include "platform/workspace.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString clientIDKey = u"GitHubOAuthClientID"_s;
const QString expiredText = u"The GitHub sign-in code expired. Try again."_s;
constexpr qint64 maxCodeLifetime = 3'600;
constexpr qint64 maxPollInterval = 600;
// Device-flow and identity replies are a few hundred bytes.
constexpr qint64 replyLimit = 256'000;

struct DeviceCode {
    QString device_code;
    QString user_code;
    QString verification_uri;
    qint64 expires_in = 0;
    std::optional<qint64> interval;

    static std::optional<DeviceCode> fromJson(const QJsonValue &value)
    {
        JsonFields in(value.toObject());
        DeviceCode code{in.required<QString>(u"device_code"), in.required<QString>(u"user_code"),
            in.required<QString>(u"verification_uri"), in.required<qint64>(u"expires_in"),
            in.optional<qint64>(u"interval")};
        if (!value.isObject() || !in.ok())
            return std::nullopt;
        return code;
    }
};

struct TokenReply {
    std::optional<QString> access_token;
    std::optional<QString> error;

    static std::optional<TokenReply> fromJson(const QJsonValue &value)
    {
        JsonFields in(value.toObject());
        TokenReply reply{in.optional<QString>(u"access_token"), in.optional<QString>(u"error")};
        if (!value.isObject() || !in.ok())
            return std::nullopt;
        return reply;
    }
};

// Decodes a reply body into a record, or gives the text that explains why it could not.
template<typename Record>
Expected<Record, QString> decode(const QByteArray &body)
{
    const auto json = GitHubJson::parse(body);
    if (!json)
        return Unexpected(json.error());
    std::optional<Record> record = Record::fromJson(*json);
    if (!record)
        return Unexpected(GitHubJson::unexpectedShapeText());
    return *std::move(record);
}

QNetworkRequest deviceFlowRequest(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(15'000);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

QByteArray formBody(const QList<std::pair<QString, QString>> &fields)
{
    QUrlQuery query;
    for (const auto &[name, value] : fields)
        query.addQueryItem(
            QString::fromLatin1(QUrl::toPercentEncoding(name)), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.query(QUrl::FullyEncoded).toUtf8();
}

// GCC 12 miscompiles braced lists inside coroutines, so the form bodies are built out here.
QByteArray startBody(const QString &clientID)
{
    return formBody({{u"client_id"_s, clientID}, {u"scope"_s, u"read:user"_s}});
}

QByteArray tokenPollBody(const QString &clientID, const QString &deviceCode)
{
    return formBody({{u"client_id"_s, clientID}, {u"device_code"_s, deviceCode},
        {u"grant_type"_s, u"urn:ietf:params:oauth:grant-type:device_code"_s}});
}

// Sends one request through the direct session; a cancellation aborts it.
QCoro::Task<GitHubReply> exchange(QNetworkRequest request, std::optional<QByteArray> body, Cancellation cancellation)
{
    QNetworkAccessManager &session = GitHubDirectSession::session();
    std::unique_ptr<QNetworkReply> reply(body ? session.post(request, *body) : session.get(request));
    ReplyWait wait(*reply, cancellation);
    BoundedBody bounded(*reply, replyLimit, wait);
    co_await wait.ended();
    GitHubReply answer = GitHubReply::read(*reply, bounded);
    if (answer.exceeded)
        answer.transportError = GitHubJson::oversizedText();
    co_return answer;
}

} // namespace

GitHubAccount::GitHubAccount(QObject *parent)
    : GitHubAccount(UserDefaults::standard(), Workspace::system(), Clock::system(), bundledClientID(),
        Identity::LoadAtStart, parent)
{
}

GitHubAccount::GitHubAccount(UserDefaults &defaults, Workspace &workspace, const Clock &clock,
    std::optional<QString> bundledClientID, Identity identity, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_workspace(workspace)
    , m_clock(clock)
    , m_status(new OperationStatus(this))
    , m_clientID(bundledClientID.value_or(defaults.string(clientIDKey).value_or(QString())))
{
    if (identity == Identity::LoadAtStart)
        reloadIdentity();
}

std::optional<QString> GitHubAccount::bundledClientID()
{
#ifdef LUMARIN_GITHUB_CLIENT_ID
    return QStringLiteral(LUMARIN_GITHUB_CLIENT_ID);
#else
    return std::nullopt;
#endif
}

GitHubAccount::~GitHubAccount()
{
    if (m_authTask)
        m_authTask->cancel();
}

void GitHubAccount::setClientID(const QString &clientID)
{
    m_defaults.setString(clientIDKey, clientID);
    if (clientID == m_clientID)
        return;
    m_clientID = clientID;
    Q_EMIT clientIDChanged();
}

std::optional<QString> GitHubAccount::token() const
{
    return GitHubKeychain::read(&m_keyringUnavailable);
}

QString GitHubAccount::currentToken() const
{
    return token().value_or(QString());
}

GitHubTokenSource GitHubAccount::tokenSource() const
{
    return [account = QPointer<const GitHubAccount>(this)] { return account ? account->currentToken() : QString(); };
}

void GitHubAccount::startLogin()
{
    if (m_clientID.trimmed().isEmpty()) {
        // Refused; a sign-in already running goes on.
        m_status->reportFailure(
            u"GitHub sign-in needs a registered Lumarin OAuth Client ID. Public browsing still works without an account."_s);
        return;
    }
    if (m_authTask)
        m_authTask->cancel();
    setCode({});
    setVerificationURL({});
    m_status->start();
    m_authTask = CancellationToken::create();
    runDeviceFlow(m_clientID, ++m_generation, m_authTask);
}

void GitHubAccount::signOut()
{
    if (m_authTask)
        m_authTask->cancel();
    if (m_identityTask)
        m_identityTask->cancel();
    m_authTask.reset();
    ++m_generation;
    GitHubKeychain::remove();
    setProfile(std::nullopt);
    setCode({});
    setVerificationURL({});
    m_status->stop();
    m_status->clear();
}

QCoro::Task<> GitHubAccount::runDeviceFlow(QString clientID, quint64 generation, Cancellation cancellation)
{
    QPointer<GitHubAccount> self(this);
    const Outcome outcome = co_await deviceFlow(clientID, cancellation);
    // A sign-in replaced by a newer one, or ended by signing out, leaves the state to its successor.
    if (!self || generation != m_generation)
        co_return;
    if (outcome.signedIn) {
        setCode({});
        setVerificationURL({});
    } else if (!cancellation->isCancelled()) {
        m_status->fail(outcome.failure);
    }
    // A signed-in account keeps what its identity check reported.
    m_status->stop();
}

QCoro::Task<GitHubAccount::Outcome> GitHubAccount::deviceFlow(QString clientID, Cancellation cancellation)
{
    QPointer<GitHubAccount> self(this);
    const auto failed = [](const QString &message) { return Outcome{false, message}; };
    const auto cancelled = [] { return Outcome{}; };

    const GitHubReply started = co_await exchange(
        deviceFlowRequest(u"https://github.com/login/device/code"_s), startBody(clientID), cancellation);
    if (!self || cancellation->isCancelled())
        co_return cancelled();
    if (started.transportError)
        co_return failed(*started.transportError);
    if (started.status != 200)
        co_return failed(u"GitHub could not start device sign-in. Verify the OAuth app has device flow enabled."_s);
    const auto device = decode<DeviceCode>(started.body);
    if (!device)
        co_return failed(device.error());
    const std::optional<QUrl> verification = GitHubDirectSession::approvedDeviceURL(device->verification_uri);
    if (!verification)
        co_return failed(u"GitHub returned an unexpected authorization address. Sign-in was blocked."_s);

    setCode(device->user_code);
    setVerificationURL(verification->toString());
    m_workspace.copyText(device->user_code);
    m_workspace.openUrl(*verification);

    const Clock &clock = m_clock;
    // GitHub's numbers are clamped before any arithmetic: codes live minutes, polls are seconds apart.
    const Clock::TimePoint deadline
        = clock.now() + std::chrono::seconds(std::clamp<qint64>(device->expires_in, 0, maxCodeLifetime));
    if (clock.now() >= deadline)
        co_return failed(expiredText);
    std::chrono::seconds interval(std::clamp<qint64>(device->interval.value_or(0), 5, maxPollInterval));

    const QByteArray pollBody = tokenPollBody(clientID, device->device_code);
    for (;;) {
        if (cancellation->isCancelled())
            co_return cancelled();
        co_await clock.sleep(interval);
        if (!self || cancellation->isCancelled())
            co_return cancelled();

        const GitHubReply polled = co_await exchange(
            deviceFlowRequest(u"https://github.com/login/oauth/access_token"_s), pollBody, cancellation);
        if (!self || cancellation->isCancelled())
            co_return cancelled();
        if (polled.transportError)
            co_return failed(*polled.transportError);
        const auto token = decode<TokenReply>(polled.body); // whatever the HTTP status
        if (!token)
            co_return failed(token.error());
        if (token->access_token) {
            if (!GitHubKeychain::save(*token->access_token))
                co_return failed(u"Couldn't securely save the sign-in token to the keyring."_s);
            co_await reloadIdentity();
            co_return Outcome{true, QString()};
        }
        if (!token->error)
            co_return failed(u"Authorization was declined."_s);
        if (*token->error == u"slow_down"_s)
            interval = std::min(interval + 5s, std::chrono::seconds(maxPollInterval));
        else if (*token->error != u"authorization_pending"_s)
            co_return failed(*token->error);
        if (clock.now() >= deadline)
            co_return failed(expiredText);
    }
}

QCoro::Task<> GitHubAccount::reloadIdentity()
{
    QPointer<GitHubAccount> self(this);
    // Signing out (or a newer reload) cancels this one, so a late reply never brings a profile back.
    if (m_identityTask)
        m_identityTask->cancel();
    m_identityTask = CancellationToken::create();
    const Cancellation cancellation = m_identityTask;
    const std::optional<QString> stored = token();
    if (!stored) {
        setProfile(std::nullopt);
        co_return;
    }
    const QUrl address(u"https://api.github.com/user"_s);
    if (!GitHubDirectSession::approvedAPIURL(address))
        co_return;
    const QNetworkRequest request = GitHubRequests::api(address, *stored, "Lumarin/0.2", 15'000, false);

    const GitHubReply reply = co_await exchange(request, std::nullopt, cancellation);
    if (!self || cancellation->isCancelled())
        co_return;
    if (reply.transportError) {
        setProfile(std::nullopt);
        m_status->reportFailure(*reply.transportError);
    } else if (reply.status != 200) {
        setProfile(std::nullopt);
        m_status->reportFailure(u"Please reconnect your GitHub account."_s);
    } else if (const auto identity = decode<GitHubIdentity>(reply.body); !identity) {
        setProfile(std::nullopt);
        m_status->reportFailure(identity.error());
    } else {
        setProfile(*identity);
        m_status->forgetFailure();
    }
}

void GitHubAccount::setProfile(const std::optional<GitHubIdentity> &profile)
{
    if (profile == m_profile)
        return;
    m_profile = profile;
    Q_EMIT profileChanged();
}

void GitHubAccount::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
}

void GitHubAccount::setVerificationURL(const QString &url)
{
    if (url == m_verificationURL)
        return;
    m_verificationURL = url;
    Q_EMIT verificationURLChanged();
}

QVariant GitHubAccount::profileValue() const
{
    return m_profile ? QVariant::fromValue(*m_profile) : QVariant();
}
