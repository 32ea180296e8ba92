// SPDX-License-Identifier: MIT
#pragma once

#include "github/account/githubidentity.h"
#include "github/githubtokensource.h"
#include "platform/cancellation.h"
#include "platform/operationstatus.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>

#include <optional>

class Clock;
class UserDefaults;
class Workspace;

// The optional GitHub sign-in: the OAuth device flow (the user confirms a short code in the browser),
// the token kept in the keyring only, and the signed-in identity. The token is read from the keyring
// on every use and never held here, so signing out takes effect for the very next request.
class GitHubAccount : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant profile READ profileValue NOTIFY profileChanged FINAL)
    // Busy while signing in; the error of a sign-in that failed or was refused, or of a failed identity
    // check.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged FINAL)
    Q_PROPERTY(QString verificationURL READ verificationURL NOTIFY verificationURLChanged FINAL)
    Q_PROPERTY(QString clientID READ clientID WRITE setClientID NOTIFY clientIDChanged FINAL)

public:
    // The application's account: standard user defaults, the desktop, the system clock and the client
    // ID compiled in with LUMARIN_GITHUB_CLIENT_ID, if any.
    explicit GitHubAccount(QObject *parent = nullptr);
    // Whether construction asks GitHub for the signed-in identity; terminal commands that need no
    // network ask nothing.
    enum class Identity { LoadAtStart, OnDemand };
    GitHubAccount(UserDefaults &defaults, Workspace &workspace, const Clock &clock,
        std::optional<QString> bundledClientID, Identity identity = Identity::LoadAtStart, QObject *parent = nullptr);
    ~GitHubAccount() override;

    // The client ID compiled in with LUMARIN_GITHUB_CLIENT_ID, if any.
    [[nodiscard]] static std::optional<QString> bundledClientID();

    [[nodiscard]] const std::optional<GitHubIdentity> &profile() const { return m_profile; }
    [[nodiscard]] OperationStatus *status() const { return m_status; }
    // Empty while absent.
    [[nodiscard]] QString code() const { return m_code; }
    [[nodiscard]] QString verificationURL() const { return m_verificationURL; }
    [[nodiscard]] QString clientID() const { return m_clientID; }
    // Stored in the user defaults on every assignment.
    void setClientID(const QString &clientID);

    [[nodiscard]] std::optional<QString> token() const;
    // Why the last read of the token found no keyring to read it from; empty when it could read.
    [[nodiscard]] QString keyringUnavailable() const { return m_keyringUnavailable; }
    // The token for a request; empty when signed out. Screens never read it: the controllers ask
    // `tokenSource()`.
    [[nodiscard]] QString currentToken() const;
    // Reads the token afresh on every call, and nothing once the account is gone.
    [[nodiscard]] GitHubTokenSource tokenSource() const;

    Q_INVOKABLE void startLogin();
    Q_INVOKABLE void signOut();
    QCoro::Task<> reloadIdentity();

Q_SIGNALS:
    void profileChanged();
    void codeChanged();
    void verificationURLChanged();
    void clientIDChanged();

private:
    struct Outcome {
        bool signedIn = false;
        QString failure; // empty when signed in or cancelled
    };

    QCoro::Task<> runDeviceFlow(QString clientID, quint64 generation, Cancellation cancellation);
    QCoro::Task<Outcome> deviceFlow(QString clientID, Cancellation cancellation);

    void setProfile(const std::optional<GitHubIdentity> &profile);
    void setCode(const QString &code);
    void setVerificationURL(const QString &url);
    [[nodiscard]] QVariant profileValue() const;

    UserDefaults &m_defaults;
    Workspace &m_workspace;
    const Clock &m_clock;
    std::optional<GitHubIdentity> m_profile;
    OperationStatus *m_status;
    QString m_code;
    QString m_verificationURL;
    QString m_clientID;
    mutable QString m_keyringUnavailable;
    Cancellation m_authTask;
    Cancellation m_identityTask;
    quint64 m_generation = 0; // tells a superseded sign-in task apart from the current one
};
