#pragma once

#include <QObject>
#include <QStringList>

// The two kinds of live catalog, with their fixed searches and headings.
struct GitHubContentKinds {
    Q_GADGET

public:
    enum class GitHubContentKind { Skills, Apps };
    Q_ENUM(GitHubContentKind)

    [[nodiscard]] static QString rawValue(GitHubContentKind kind);
    [[nodiscard]] static QString title(GitHubContentKind kind);
    [[nodiscard]] static QString subtitle(GitHubContentKind kind);
    // The two searches for a page; the text is trimmed first, and an empty text uses the kind's topics.
    [[nodiscard]] static QStringList queries(GitHubContentKind kind, const QString &text);
};

using GitHubContentKind = GitHubContentKinds::GitHubContentKind;
