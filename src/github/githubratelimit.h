// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkReply;

// What GitHub last said of one of its request allowances ("core" for the REST API, "search").
struct RateLimitFigures {
    int limit = 0;
    int remaining = 0;
    QDateTime reset;

    bool operator==(const RateLimitFigures &) const = default;
};

// GitHub's request budget as its replies tell it (X-RateLimit-Limit, -Remaining, -Reset and -Resource),
// kept per resource. Every API reply of every session updates it; the screens and the terminal read it,
// and operations ask it before they start whether what they need is left.
class GitHubRateLimit : public QObject
{
    Q_OBJECT
    // "GitHub requests: 41 of 60 left, resets at 19:05"; empty until GitHub has said.
    Q_PROPERTY(QString coreText READ coreText NOTIFY changed FINAL)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed FINAL)
    // Less than a tenth of the REST allowance is left.
    Q_PROPERTY(bool low READ low NOTIFY changed FINAL)

public:
    [[nodiscard]] static GitHubRateLimit &instance();

    // Reads the figures of a reply from api.github.com; other replies, and replies without them, change nothing.
    void observe(const QNetworkReply &reply);
    void set(const QString &resource, const RateLimitFigures &figures);
    [[nodiscard]] std::optional<RateLimitFigures> figures(const QString &resource) const;
    // Asks GitHub for both allowances (`rate_limit`, which itself costs nothing). False when it can't.
    QCoro::Task<bool> refresh(QString token);

    [[nodiscard]] QString coreText() const { return text(QStringLiteral("core")); }
    [[nodiscard]] QString searchText() const { return text(QStringLiteral("search")); }
    [[nodiscard]] bool low() const;
    // Empty when `requests` more REST requests fit in what is left (or nothing is known yet); else why
    // the work can't start: the need, what is left, the reset time and what to do.
    [[nodiscard]] QString shortfall(qsizetype requests, bool signedIn) const;
    // For a reply refused because the allowance is spent: the reset time and what to do. Empty while
    // GitHub has not said the allowance is spent.
    [[nodiscard]] QString exhaustedText(const QString &resource = QStringLiteral("core")) const;
    // "19:05"
    [[nodiscard]] static QString timeText(const QDateTime &time);
    // Forgets every figure, so a test that spends the allowance leaves none behind.
    void clear();

Q_SIGNALS:
    void changed();

private:
    using QObject::QObject;
    [[nodiscard]] QString text(const QString &resource) const;
    // Figures GitHub could have sent: a count within the limit and a reset within a day.
    [[nodiscard]] static bool plausible(const RateLimitFigures &figures);

    QMap<QString, RateLimitFigures> m_figures;
};
