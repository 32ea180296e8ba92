#pragma once

#include "catalogaccent.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QUrl>

// One curated skill. Two items are the same skill when their ids match, whatever else differs.
struct SkillItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString owner MEMBER owner)
    Q_PROPERTY(QString repo MEMBER repo)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString accentPaletteName READ accentPaletteName)
    Q_PROPERTY(QColor accentColor READ accentColor)
    Q_PROPERTY(QStringList agents MEMBER agents)
    Q_PROPERTY(QUrl github READ github)
    Q_PROPERTY(QString command READ command)

public:
    QString id;
    QString name;
    QString owner;
    QString repo;
    QString summary;
    QString category;
    QString symbol;
    CatalogAccent accent;
    QStringList agents; // any of "Codex", "Claude", "Cursor"

    bool operator==(const SkillItem &other) const { return id == other.id; }

    [[nodiscard]] QUrl github() const;
    // What the details sheet copies: it names the skill by id, not by display name. Never run.
    [[nodiscard]] QString command() const;

private:
    [[nodiscard]] QString accentPaletteName() const { return accent.paletteName; }
    [[nodiscard]] QColor accentColor() const { return accent.color; }
};

inline size_t qHash(const SkillItem &item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

// One showcase app; `repository` is "owner/name" for the latest-release inspection.
struct ShowcaseApp {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString repository MEMBER repository)
    Q_PROPERTY(QString tagline MEMBER tagline)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QColor accentColor READ accentColor)
    Q_PROPERTY(QUrl ownerAvatar READ ownerAvatar)

public:
    QString id;
    QString title;
    QString repository;
    QString tagline;
    QString icon; // artwork name; the card falls back to a generic symbol when it is missing
    CatalogAccent accent;

    bool operator==(const ShowcaseApp &) const = default;

    [[nodiscard]] static const QList<ShowcaseApp> &picks();
    // The repository owner's GitHub avatar, which GitHub serves by login.
    [[nodiscard]] QUrl ownerAvatar() const;

private:
    [[nodiscard]] QColor accentColor() const { return accent.color; }
};

Q_DECLARE_METATYPE(SkillItem)
Q_DECLARE_METATYPE(ShowcaseApp)

// The hand-picked skills, built once on first use and never changed.
namespace SampleCatalog {
[[nodiscard]] const QList<SkillItem> &skills();
}
