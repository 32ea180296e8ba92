// SPDX-License-Identifier: MIT
#pragma once

#include "catalogaccent.h"
#include "platform/appplatform.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QUrl>

// One curated skill. Two items are the same skill when their ids match, whatever else differs.
struct SkillItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString owner MEMBER owner FINAL)
    Q_PROPERTY(QString repo MEMBER repo FINAL)
    Q_PROPERTY(QString summary MEMBER summary FINAL)
    Q_PROPERTY(QString category MEMBER category FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(QString accentPaletteName READ accentPaletteName FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor FINAL)
    Q_PROPERTY(QStringList agents MEMBER agents FINAL)
    Q_PROPERTY(QUrl github READ github FINAL)
    Q_PROPERTY(QString command READ command FINAL)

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
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QString repository MEMBER repository FINAL)
    Q_PROPERTY(QString tagline MEMBER tagline FINAL)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor FINAL)
    Q_PROPERTY(QUrl ownerAvatar READ ownerAvatar FINAL)

public:
    QString id;
    QString title;
    QString repository;
    QString tagline;
    QString icon; // artwork name; the card falls back to a generic symbol when it is missing
    CatalogAccent accent;

    bool operator==(const ShowcaseApp &) const = default;

    // The hand-picked apps for a platform: each publishes its packages on its GitHub releases.
    [[nodiscard]] static const QList<ShowcaseApp> &picks(AppPlatform platform);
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
// The skills the landing page features, in the order shown.
[[nodiscard]] QList<SkillItem> featuredSkills();
// The categories the curated skills can be narrowed to; "All" lets every one through.
[[nodiscard]] QStringList categories();
} // namespace SampleCatalog
