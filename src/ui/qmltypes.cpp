// SPDX-License-Identifier: MIT
#include "qmltypes.h"

QVariantList CuratedCatalog::skills() const
{
    QVariantList list;
    for (const SkillItem &skill : SampleCatalog::skills())
        list.append(QVariant::fromValue(skill));
    return list;
}

QVariantList CuratedCatalog::apps(AppPlatform platform) const
{
    QVariantList list;
    for (const ShowcaseApp &app : ShowcaseApp::picks(platform))
        list.append(QVariant::fromValue(app));
    return list;
}

QVariantList CuratedCatalog::featuredSkills() const
{
    QVariantList list;
    for (const SkillItem &skill : SampleCatalog::featuredSkills())
        list.append(QVariant::fromValue(skill));
    return list;
}

QVariant CuratedCatalog::skill(const QString &id) const
{
    for (const SkillItem &skill : SampleCatalog::skills()) {
        if (skill.id == id)
            return QVariant::fromValue(skill);
    }
    return {};
}
