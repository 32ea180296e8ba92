// SPDX-License-Identifier: MIT
#include "agentfolders.h"

#include "platform/homepath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace AgentFolders {

namespace {

// Bit n of a set built by folders() stands for the AgentFolder whose enum value is n, so {Agents,
// Gemini} is 1 + 16 = 17 and Cursor, bit 3, tests false in it. The sets have 32 bits, which limits
// the enum to values 0 to 31.
bool reads(std::uint32_t bits, AgentFolder folder)
{
    return (bits & (1U << unsigned(folder))) != 0;
}

// An agent's setting counts only as an absolute path, as the agents themselves read it.
QString absoluteSetting(const char *name)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    // An unset, blank or relative value such as "~/x" becomes an empty string, which under() takes
    // as "not moved".
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// The base folder and the pieces below it that lead to `path` under a base.
Place under(Base base, const QString &root, QStringView path, const Environment &environment)
{
    // At most one of two prefixes applies. With CODEX_HOME=/opt/cx, "skills" gives base /opt/cx
    // and the piece "skills"; without it, the base is the root and the pieces are ".codex",
    // "skills". A moved base therefore never gets the usual folder name added.
    QString moved;
    QString usual;
    switch (base) {
    case Base::Home:
        break;
    case Base::ClaudeConfig:
        moved = environment.claudeConfig;
        usual = u".claude"_s;
        break;
    case Base::CodexHome:
        moved = environment.codexHome;
        usual = u".codex"_s;
        break;
    case Base::XdgConfig:
        moved = environment.xdgConfig;
        usual = u".config"_s;
        break;
    }
    // Skipping empty parts makes an empty path yield no pieces rather than one empty piece, which
    // presenceFolder() relies on.
    QStringList pieces = path.toString().split(u'/', Qt::SkipEmptyParts);
    if (!moved.isEmpty())
        return {moved, pieces};
    if (!usual.isEmpty())
        pieces.prepend(usual);
    return {root, pieces};
}

// Folders in the order their owners' names sort (Claude Code, Codex, Cursor…), as notes list them.
QList<AgentFolder> inNoteOrder(QList<AgentFolder> list)
{
    const auto order = [](AgentFolder each) {
        // The other agents' name for Claude Code's folder sorts with it.
        const std::optional<SkillTarget> owner
            = folder(each == AgentFolder::ClaudeHome ? AgentFolder::Claude : each).owner;
        // A folder without an owner sorts last, since "~" comes after every ASCII letter. For
        // Cursor in the home folder the order is .claude, .agents, .cursor, .codex.
        return owner ? SkillTargets::rawValue(*owner) : u"~"_s;
    };
    std::ranges::sort(list, {}, order);
    return list;
}

} // namespace

// Every SkillTarget needs a row in kAgents before it is passed here: the assertion is the only
// check, and release builds normally leave it out. The reference points into the constant table,
// so it stays valid.
const AgentInfo &agent(SkillTarget agent)
{
    const auto found = std::ranges::find(kAgents, agent, &AgentInfo::agent);
    Q_ASSERT(found != kAgents.end());
    return *found;
}

const FolderInfo &folder(AgentFolder folder)
{
    const auto found = std::ranges::find(kFolders, folder, &FolderInfo::folder);
    Q_ASSERT(found != kFolders.end());
    return *found;
}

// Ownership names records and is not the same as where an agent's installs go: Gemini owns
// .gemini/skills, while its copies go into .agents/skills, owned by Codex. Owners must stay unique
// in kFolders, because the first match wins.
AgentFolder ownedBy(SkillTarget owner)
{
    const auto found = std::ranges::find(kFolders, std::optional(owner), &FolderInfo::owner);
    Q_ASSERT(found != kFolders.end());
    return found->folder;
}

Environment Environment::forRoot(const QString &root)
{
    // Both sides are cleaned so a trailing slash doesn't matter, but links aren't resolved: a root
    // that reaches the home folder through a link gets no settings.
    if (QDir::cleanPath(root) != QDir::cleanPath(QDir::homePath()))
        return {};
    return {absoluteSetting("CLAUDE_CONFIG_DIR"), absoluteSetting("CODEX_HOME"), absoluteSetting("XDG_CONFIG_HOME")};
}

Place place(AgentFolder which, const QString &root, bool project, const Environment &environment)
{
    const FolderInfo &info = folder(which);
    if (project) {
        // ClaudeHome and ConfigAgents have no project path and come back as an invalid Place, so
        // callers must check isValid() before using path() on an arbitrary folder.
        if (info.projectPath.isEmpty())
            return {};
        return {root, info.projectPath.toString().split(u'/')};
    }
    return under(info.userBase, root, info.userPath, environment);
}

Place place(AgentFolder which, const QString &root, bool project)
{
    return place(which, root, project, project ? Environment{} : Environment::forRoot(root));
}

Place place(SkillTarget owner, const QString &root, bool project)
{
    return place(ownedBy(owner), root, project);
}

QList<AgentFolder> readBy(SkillTarget which, bool project)
{
    const AgentInfo &info = agent(which);
    QList<AgentFolder> list;
    for (const FolderInfo &folder : kFolders) {
        if (reads(project ? info.projectReads : info.userReads, folder.folder))
            list.append(folder.folder);
    }
    return list;
}

QList<SkillTarget> readersOf(AgentFolder folder, bool project)
{
    QList<SkillTarget> list;
    for (const AgentInfo &info : kAgents) {
        if (reads(project ? info.projectReads : info.userReads, folder))
            list.append(info.agent);
    }
    return list;
}

// Walking the folder table rather than `agents` gives each folder at most once and in table order,
// however the agents are listed: Gemini, Cursor and Codex for the user give Agents, then Cursor.
QList<AgentFolder> installFolders(const QList<SkillTarget> &agents, bool project)
{
    QList<AgentFolder> list;
    for (const FolderInfo &folder : kFolders) {
        const bool chosen = std::ranges::any_of(agents, [&](SkillTarget which) {
            const AgentInfo &info = agent(which);
            return (project ? info.projectInstall : info.userInstall) == folder.folder;
        });
        if (chosen)
            list.append(folder.folder);
    }
    return list;
}

QList<SkillTarget> installTargets(const QList<SkillTarget> &agents, bool project)
{
    QList<SkillTarget> targets;
    // The dereference needs every install folder named in kAgents to have an owner in kFolders.
    // The result names owners, not the agents asked for: Gemini alone gives Codex.
    for (AgentFolder each : installFolders(agents, project))
        targets.append(*folder(each).owner);
    return targets;
}

QList<SkillTarget> installTargets(const QList<SkillTarget> &agents, const QString &root, bool project)
{
    QList<SkillTarget> targets;
    QStringList seen;
    for (AgentFolder each : installFolders(agents, project)) {
        const Place where = place(each, root, project);
        // Told apart by the folder the base leads to, so a setting naming a link to another agent's
        // folder is one place with it too.
        const QString base = QFileInfo(where.base).canonicalFilePath();
        // canonicalFilePath() is empty for a base that doesn't exist, so the cleaned path stands
        // in. Joining base and pieces lets different splits match: /home/u/.agents with "skills"
        // and /home/u with ".agents/skills" give the same key.
        const QString key = (base.isEmpty() ? QDir::cleanPath(where.base) : base) + u'/' + where.pieces.join(u'/');
        if (seen.contains(key))
            continue;
        seen.append(key);
        targets.append(*folder(each).owner);
    }
    return targets;
}

QString namesText(const QList<SkillTarget> &agents)
{
    QStringList names;
    for (SkillTarget each : agents)
        names.append(SkillTargets::rawValue(each));
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(u", "_s) + u" and "_s + last;
}

QString shownPath(const Place &where, const QString &root, const QString &rootLabel)
{
    // A base moved by a setting differs from the root, so the label would be wrong for it and the
    // whole path is shown instead.
    if (QDir::cleanPath(where.base) == QDir::cleanPath(root))
        return rootLabel + u'/' + where.pieces.join(u'/');
    return homeRelativePath(where.path());
}

QStringList copyLines(const QList<SkillTarget> &agents, const QString &root, bool project)
{
    QStringList lines;
    const QString label = project ? homeRelativePath(root) : u"~"_s;
    const Environment environment = project ? Environment{} : Environment::forRoot(root);
    // Paths are compared because Claude and ClaudeHome are different enum values for one folder
    // while CLAUDE_CONFIG_DIR is unset. Choosing Claude Code and Cursor then gives a line for
    // ~/.claude/skills, read by both, and none for ~/.cursor/skills, read by Cursor alone.
    const auto pathOf
        = [&](AgentFolder folder) { return QDir::cleanPath(place(folder, root, project, environment).path()); };
    for (AgentFolder each : installFolders(agents, project)) {
        // Every chosen agent reading that place, under whichever name it knows the folder by.
        QList<SkillTarget> served;
        for (const AgentInfo &info : kAgents) {
            const QList<AgentFolder> read = readBy(info.agent, project);
            if (agents.contains(info.agent)
                && std::ranges::any_of(read, [&](AgentFolder folder) { return pathOf(folder) == pathOf(each); }))
                served.append(info.agent);
        }
        if (served.size() < 2)
            continue;
        lines.append(u"One copy in %1, read by %2."_s.arg(
            shownPath(place(each, root, project, environment), root, label), namesText(served)));
    }
    return lines;
}

QString presenceFolder(SkillTarget which, const QString &root)
{
    const AgentInfo &info = agent(which);
    const Place where = under(info.presenceBase, root, info.presencePath, Environment::forRoot(root));
    // Codex and Claude Code have an empty presence path, so a moved configuration folder is the
    // base itself; path() would add a trailing slash to it.
    return where.pieces.isEmpty() ? where.base : where.path();
}

QStringList duplicateNotes(const QString &name, const QList<SkillTarget> &agents, const QList<Root> &roots)
{
    QStringList notes;
    for (SkillTarget which : SkillTargets::sortedByRawValue(agents)) {
        // Copies add up over all roots, so one in a project and one in the home folder together
        // make "twice".
        QStringList copies;
        bool includesNewCopy = false;
        for (const Root &root : roots) {
            const Environment environment = root.project ? Environment{} : Environment::forRoot(root.path);
            // Folders are told apart by where they are: two names for one folder are one copy.
            const auto pathOf = [&](AgentFolder folder) {
                const Place where = place(folder, root.path, root.project, environment);
                return where.isValid() ? QDir::cleanPath(where.path()) : QString();
            };
            QStringList chosen;
            QStringList present;
            for (AgentFolder folder : root.chosen)
                chosen.append(pathOf(folder));
            for (AgentFolder folder : root.present)
                present.append(pathOf(folder));
            QStringList seen;
            for (AgentFolder folder : inNoteOrder(readBy(which, root.project))) {
                const QString path = pathOf(folder);
                // `chosen` and `present` can hold empty strings for invalid places, so an empty
                // path must be skipped before it is looked up in them.
                if (path.isEmpty() || seen.contains(path))
                    continue;
                seen.append(path);
                // A folder both chosen and present counts once, as the new copy goes where the old
                // one is.
                if (chosen.contains(path) || present.contains(path))
                    copies.append(
                        shownPath(place(folder, root.path, root.project, environment), root.path, root.label));
                includesNewCopy = includesNewCopy || chosen.contains(path);
            }
        }
        // Duplicates that exist already, with no new copy among the folders this agent reads, give
        // no note.
        if (copies.size() < 2 || !includesNewCopy)
            continue;
        // The count has to be taken before takeLast() shortens the list. Three copies read "3
        // times: from A, B and C".
        const QString times = copies.size() == 2 ? u"twice"_s : QString::number(copies.size()) + u" times"_s;
        const QString last = copies.takeLast();
        // Passing all values in one arg() call keeps a "%1" inside a skill name or path from being
        // replaced in turn.
        notes.append(u"%1 will load %2 %3: from %4 and %5."_s.arg(
            SkillTargets::rawValue(which), name, times, copies.join(u", "_s), last));
    }
    return notes;
}

} // namespace AgentFolders
