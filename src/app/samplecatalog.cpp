// SPDX-License-Identifier: MIT
#include "samplecatalog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QUrl SkillItem::github() const
{
    return QUrl(u"https://github.com/"_s % owner % u'/' % repo);
}

QString SkillItem::command() const
{
    // For the Skill Creator entry this gives "npx skills add openai/skills --skill skill-creator".
    return u"npx skills add "_s % owner % u'/' % repo % u" --skill "_s % id;
}

const QList<SkillItem> &SampleCatalog::skills()
{
    using A = CatalogAccent;
    // Each row is filled by position: id, name, owner, repo, summary, category, symbol, accent,
    // agents. Seven strings stand side by side, so two swapped ones still compile. An id must stay
    // unique, because equality, hashing and the lookup in featuredSkills() go by id alone. The
    // category must be spelled exactly as in categories().
    static const QList<SkillItem> items{
        {u"frontend-design"_s, u"Frontend Design"_s, u"anthropics"_s, u"skills"_s,
            u"Create interfaces with a distinctive point of view, refined type, and exquisite detail."_s, u"Design"_s,
            u"paintpalette.fill"_s, A::palette(u"peach"_s), {u"Codex"_s, u"Claude"_s, u"Cursor"_s}},
        {u"swiftui-liquid-glass"_s, u"SwiftUI Liquid Glass"_s, u"openai"_s, u"plugins"_s,
            u"Adopt Apple's newest materials, fluid surfaces, and native interactions."_s, u"Design"_s,
            u"circle.hexagongrid.fill"_s, A::palette(u"lavender"_s), {u"Codex"_s, u"Claude"_s}},
        {u"web-design-guidelines"_s, u"Web Design Guidelines"_s, u"vercel-labs"_s, u"agent-skills"_s,
            u"Review interface quality, accessibility, semantics, and usability."_s, u"Design"_s,
            u"square.on.square.dashed"_s, A::palette(u"aqua"_s), {u"Codex"_s, u"Claude"_s, u"Cursor"_s}},
        {u"skill-creator"_s, u"Skill Creator"_s, u"openai"_s, u"skills"_s,
            u"Turn your workflows and specialist knowledge into reusable agent skills."_s, u"Development"_s,
            u"square.stack.3d.up.fill"_s, A::rgb(0.98, 0.72, 0.49), {u"Codex"_s}},
        {u"find-skills"_s, u"Find Skills"_s, u"vercel-labs"_s, u"skills"_s,
            u"Discover helpful capabilities from the growing open skill ecosystem."_s, u"Productivity"_s,
            u"safari.fill"_s, A::rgb(0.63, 0.78, 1.0), {u"Claude"_s, u"Cursor"_s, u"Codex"_s}},
        {u"liquid-glass"_s, u"Apple Liquid Glass"_s, u"heyparsadev"_s, u"liquid-glass-skill"_s,
            u"Build elegant SwiftUI experiences with real glass materials and transitions."_s, u"Design"_s,
            u"circle.dotted.circle.fill"_s, A::rgb(0.62, 0.81, 1.0), {u"Claude"_s}},
        {u"agent-browser"_s, u"Agent Browser"_s, u"vercel-labs"_s, u"agent-browser"_s,
            u"A practical workflow for browser automation, verification, and visual testing."_s, u"Automation"_s,
            u"globe.americas.fill"_s, A::rgb(0.51, 0.90, 0.72), {u"Claude"_s, u"Codex"_s}},
        {u"design"_s, u"Apple Design Skills"_s, u"rshankras"_s, u"claude-code-apple-skills"_s,
            u"Design with native typography, animation, SF Symbols, and Liquid Glass."_s, u"Design"_s,
            u"wand.and.stars"_s, A::rgb(0.97, 0.60, 0.78), {u"Claude"_s}},
    };
    // Callers get a reference to the static list itself, so it stays valid after the call and
    // repeated calls yield the same list.
    return items;
}

const QList<ShowcaseApp> &ShowcaseApp::picks(AppPlatform platform)
{
    // Rows are filled in the order id, title, repository, tagline, icon, accent. Both platforms'
    // lists are built on the first call, whichever platform it asks for.
    static const QList<ShowcaseApp> linuxApps{
        {u"localsend"_s, u"LocalSend"_s, u"localsend/localsend"_s,
            u"Share files with nearby devices over your own network, no account needed."_s, u"LocalSend"_s,
            CatalogAccent::rgb(0.33, 0.75, 0.91)},
        {u"keepassxc"_s, u"KeePassXC"_s, u"keepassxreboot/keepassxc"_s,
            u"A password manager that keeps your vault offline and yours."_s, u"KeePassXC"_s,
            CatalogAccent::rgb(0.51, 0.90, 0.72)},
        {u"flameshot"_s, u"Flameshot"_s, u"flameshot-org/flameshot"_s,
            u"Take screenshots and annotate them in a few clicks."_s, u"Flameshot"_s,
            CatalogAccent::rgb(0.98, 0.72, 0.49)},
    };
    static const QList<ShowcaseApp> macApps{
        {u"maccy"_s, u"Maccy"_s, u"p0deje/Maccy"_s, u"Lightning-fast clipboard history for macOS."_s, u"Maccy"_s,
            CatalogAccent::rgb(0.49, 0.59, 0.91)},
        {u"rectangle"_s, u"Rectangle"_s, u"rxhanson/Rectangle"_s, u"Effortless window snapping, without the fuss."_s,
            u"Rectangle"_s, CatalogAccent::rgb(0.33, 0.75, 0.91)},
        {u"ice"_s, u"Ice"_s, u"jordanbaird/Ice"_s, u"A more organized and customizable menu bar."_s, u"Ice"_s,
            CatalogAccent::rgb(0.47, 0.69, 0.97)},
    };
    // MacOS is the only platform tested for; any other value gets the Linux list.
    return platform == AppPlatform::MacOS ? macApps : linuxApps;
}

QUrl ShowcaseApp::ownerAvatar() const
{
    QUrl url(u"https://avatars.githubusercontent.com"_s);
    // section(0, 0) keeps the text before the first slash, so "flameshot-org/flameshot" gives the
    // path "/flameshot-org".
    url.setPath(u'/' + repository.section(u'/', 0, 0));
    return url;
}

QList<SkillItem> SampleCatalog::featuredSkills()
{
    // The order of these ids decides the result, not the order of skills(): "skill-creator" is the
    // fourth skill there but the third one here.
    static const QStringList ids{u"frontend-design"_s, u"web-design-guidelines"_s, u"skill-creator"_s};
    QList<SkillItem> featured;
    for (const QString &id : ids) {
        // The iterator can be compared with skills().end() below only because both calls return a
        // reference to the same static list; a list returned by value would break this.
        const auto skill = std::ranges::find(skills(), id, &SkillItem::id);
        // An id without a matching skill is left out silently, so after an id is renamed in
        // skills() the result is one item shorter until the list above follows.
        if (skill != skills().end())
            featured.append(*skill);
    }
    return featured;
}

QStringList SampleCatalog::categories()
{
    // Kept by hand beside the rows in skills(): a new category used there needs an entry here as
    // well.
    return {u"All"_s, u"Design"_s, u"Development"_s, u"Automation"_s, u"Productivity"_s};
}
