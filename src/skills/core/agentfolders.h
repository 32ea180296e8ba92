// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skilltarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

// Which skill folders each agent reads, in the user's home and in a project, and which one Lumarin
// writes into for it. Several agents read the same folder (".agents/skills" above all), so choosing
// agents chooses folders and one copy serves every chosen agent reading it.
namespace AgentFolders {

enum class AgentFolder {
    Agents,       // ~/.agents/skills, .agents/skills
    Claude,       // $CLAUDE_CONFIG_DIR/skills or ~/.claude/skills, .claude/skills: Claude Code's own
    ClaudeHome,   // ~/.claude/skills as the other agents read it, whatever CLAUDE_CONFIG_DIR says
    Cursor,       // ~/.cursor/skills, .cursor/skills
    Gemini,       // ~/.gemini/skills, .gemini/skills
    Copilot,      // ~/.copilot/skills, .github/skills
    OpenCode,     // $XDG_CONFIG_HOME/opencode/skills, .opencode/skills
    Windsurf,     // ~/.codeium/windsurf/skills, .windsurf/skills
    ConfigAgents, // $XDG_CONFIG_HOME/agents/skills; none in a project
    Goose,        // $XDG_CONFIG_HOME/goose/skills, .goose/skills
    Kiro,         // ~/.kiro/skills, .kiro/skills
    Roo,          // ~/.roo/skills, .roo/skills
    CodexHome,    // $CODEX_HOME/skills or ~/.codex/skills, .codex/skills: read, never written
};

// Where a folder's user path starts: the home folder, or a folder an agent lets the user move.
enum class Base { Home, ClaudeConfig, CodexHome, XdgConfig };

struct FolderInfo {
    AgentFolder folder;
    // The agent whose name a record of a copy written here carries (the manifest's "target"), so the
    // three first agents' records read as they always have. None for a folder Lumarin never writes.
    std::optional<SkillTarget> owner;
    Base userBase;
    QStringView userPath;    // below the base
    QStringView projectPath; // below the project; empty when no agent reads it in a project
};

inline constexpr std::array kFolders{
    FolderInfo{AgentFolder::Agents, SkillTarget::Codex, Base::Home, u".agents/skills", u".agents/skills"},
    FolderInfo{AgentFolder::Claude, SkillTarget::Claude, Base::ClaudeConfig, u"skills", u".claude/skills"},
    FolderInfo{AgentFolder::ClaudeHome, std::nullopt, Base::Home, u".claude/skills", u""},
    FolderInfo{AgentFolder::Cursor, SkillTarget::Cursor, Base::Home, u".cursor/skills", u".cursor/skills"},
    FolderInfo{AgentFolder::Gemini, SkillTarget::Gemini, Base::Home, u".gemini/skills", u".gemini/skills"},
    FolderInfo{AgentFolder::Copilot, SkillTarget::Copilot, Base::Home, u".copilot/skills", u".github/skills"},
    FolderInfo{AgentFolder::OpenCode, SkillTarget::OpenCode, Base::XdgConfig, u"opencode/skills", u".opencode/skills"},
    FolderInfo{
        AgentFolder::Windsurf, SkillTarget::Windsurf, Base::Home, u".codeium/windsurf/skills", u".windsurf/skills"},
    FolderInfo{AgentFolder::ConfigAgents, SkillTarget::Amp, Base::XdgConfig, u"agents/skills", u""},
    FolderInfo{AgentFolder::Goose, SkillTarget::Goose, Base::XdgConfig, u"goose/skills", u".goose/skills"},
    FolderInfo{AgentFolder::Kiro, SkillTarget::Kiro, Base::Home, u".kiro/skills", u".kiro/skills"},
    FolderInfo{AgentFolder::Roo, SkillTarget::Roo, Base::Home, u".roo/skills", u".roo/skills"},
    FolderInfo{AgentFolder::CodexHome, std::nullopt, Base::CodexHome, u"skills", u".codex/skills"},
};

// A set of folders, kept as bits so the agent table can be a constant.
[[nodiscard]] constexpr std::uint32_t folders(std::initializer_list<AgentFolder> list)
{
    std::uint32_t bits = 0;
    for (AgentFolder folder : list)
        bits |= 1U << unsigned(folder);
    return bits;
}

struct AgentInfo {
    SkillTarget agent;
    QStringView name;           // display name and manifest value
    QStringView key;            // the short name for --agent and the project lock
    QStringView symbol;         // icon
    AgentFolder userInstall;    // where a copy for the user goes
    AgentFolder projectInstall; // where a copy for a project goes
    std::uint32_t userReads;    // every folder it loads in the home folder
    std::uint32_t projectReads; // every folder it loads in a project
    Base presenceBase;          // its own configuration folder, whose presence shows it is used here
    QStringView presencePath;
};

using enum AgentFolder;
inline constexpr std::array kAgents{
    AgentInfo{SkillTarget::Codex, u"Codex", u"codex", u"circle.hexagongrid", Agents, Agents,
        folders({Agents, CodexHome}), folders({Agents}), Base::CodexHome, u""},
    AgentInfo{SkillTarget::Claude, u"Claude Code", u"claude", u"asterisk", Claude, Claude, folders({Claude}),
        folders({Claude}), Base::ClaudeConfig, u""},
    // Cursor reads the Claude and Codex folders too, through a compatibility setting that is on by default.
    AgentInfo{SkillTarget::Cursor, u"Cursor", u"cursor", u"cursorarrow.rays", Cursor, Cursor,
        folders({Agents, ClaudeHome, Cursor, CodexHome}), folders({Agents, Claude, Cursor, CodexHome}), Base::Home,
        u".cursor"},
    AgentInfo{SkillTarget::Gemini, u"Gemini CLI", u"gemini", u"sparkle", Agents, Agents, folders({Agents, Gemini}),
        folders({Agents, Gemini}), Base::Home, u".gemini"},
    AgentInfo{SkillTarget::Copilot, u"GitHub Copilot", u"copilot", u"chevron.left.forwardslash.chevron.right", Agents,
        Agents, folders({Agents, ClaudeHome, Copilot}), folders({Agents, Claude, Copilot}), Base::Home, u".copilot"},
    AgentInfo{SkillTarget::OpenCode, u"OpenCode", u"opencode", u"app", Agents, Agents,
        folders({Agents, ClaudeHome, OpenCode}), folders({Agents, Claude, OpenCode}), Base::XdgConfig, u"opencode"},
    AgentInfo{SkillTarget::Windsurf, u"Windsurf", u"windsurf", u"paperplane.fill", Windsurf, Windsurf,
        folders({Windsurf}), folders({Agents, Windsurf}), Base::Home, u".codeium/windsurf"},
    AgentInfo{SkillTarget::Amp, u"Amp", u"amp", u"star", ConfigAgents, Agents, folders({ConfigAgents}),
        folders({Agents}), Base::XdgConfig, u"amp"},
    AgentInfo{SkillTarget::Goose, u"Goose", u"goose", u"globe.americas", ConfigAgents, Agents,
        folders({ClaudeHome, ConfigAgents, Goose}), folders({Agents, Claude, Goose}), Base::XdgConfig, u"goose"},
    AgentInfo{SkillTarget::Kiro, u"Kiro", u"kiro", u"shippingbox", Kiro, Kiro, folders({Kiro}), folders({Kiro}),
        Base::Home, u".kiro"},
    AgentInfo{SkillTarget::Roo, u"Roo Code", u"roo", u"wand.and.stars", Roo, Roo, folders({Roo}), folders({Roo}),
        Base::Home, u".roo"},
};

[[nodiscard]] const AgentInfo &agent(SkillTarget agent);
[[nodiscard]] const FolderInfo &folder(AgentFolder folder);
// The folder whose records carry `owner` as their target.
[[nodiscard]] AgentFolder ownedBy(SkillTarget owner);

// The agents' own settings that move their folders. Read only when the root is the user's real home
// folder, so a scratch root (a test's, a preview's) never reaches outside itself.
struct Environment {
    QString claudeConfig; // CLAUDE_CONFIG_DIR
    QString codexHome;    // CODEX_HOME
    QString xdgConfig;    // XDG_CONFIG_HOME
    [[nodiscard]] static Environment forRoot(const QString &root);
    bool operator==(const Environment &) const = default;
};

// One folder as the filesystem sees it: a base opened as it is, then pieces opened one by one without
// following a link.
struct Place {
    QString base;
    QStringList pieces;
    [[nodiscard]] bool isValid() const { return !base.isEmpty() && !pieces.isEmpty(); }
    [[nodiscard]] QString path() const { return base + u'/' + pieces.join(u'/'); }
};
// Where `folder` is under `root` (a home folder, or a project when `project`). Invalid when no agent
// reads that folder in a project.
[[nodiscard]] Place place(AgentFolder folder, const QString &root, bool project, const Environment &environment);
[[nodiscard]] Place place(AgentFolder folder, const QString &root, bool project);
// The same for a record's target.
[[nodiscard]] Place place(SkillTarget owner, const QString &root, bool project);

// The folders `agent` reads, in folder order.
[[nodiscard]] QList<AgentFolder> readBy(SkillTarget agent, bool project);
// The agents reading `folder`, in table order.
[[nodiscard]] QList<SkillTarget> readersOf(AgentFolder folder, bool project);
// The folders one copy each goes into so that every agent of `agents` loads it, and for each the agents
// it serves: one copy in ~/.agents/skills serves Codex, Gemini CLI and GitHub Copilot alike.
[[nodiscard]] QList<AgentFolder> installFolders(const QList<SkillTarget> &agents, bool project);
// The record targets of those folders (each folder's owner), for the install and its records.
[[nodiscard]] QList<SkillTarget> installTargets(const QList<SkillTarget> &agents, bool project);
// The same under `root`, each place once: an agent's setting can move its folder onto another's
// (CLAUDE_CONFIG_DIR=~/.agents), and then one copy there serves both, recorded under the folder first
// in the table.
[[nodiscard]] QList<SkillTarget> installTargets(const QList<SkillTarget> &agents, const QString &root, bool project);
// "One copy in ~/.agents/skills, read by Codex, Gemini CLI and GitHub Copilot.", one line per folder
// that serves more than one of `agents`.
[[nodiscard]] QStringList copyLines(const QList<SkillTarget> &agents, const QString &root, bool project);
// Where the agent's own configuration folder is, whose presence shows it is used on this computer.
[[nodiscard]] QString presenceFolder(SkillTarget agent, const QString &root);
// "Codex, Cursor and Gemini CLI".
[[nodiscard]] QString namesText(const QList<SkillTarget> &agents);
// How a folder is written for people: "~/.agents/skills" or the project's path.
[[nodiscard]] QString shownPath(const Place &place, const QString &root, const QString &rootLabel);

// The agent folders under one root (the home folder or a project) that an agent reads.
struct Root {
    QString label; // how paths under it are shown: "~" or the project's path
    QString path;  // the root itself
    bool project = false;
    QList<AgentFolder> chosen;  // the folders the new copy goes into
    QList<AgentFolder> present; // the folders already holding a skill of that name
};
// Notes for installing a skill named `name` for `agents`: one per chosen agent that would then load it
// from more than one folder across the roots it reads together (a project's folders and the user's),
// e.g. "Cursor will load frontend-design twice: from ~/.claude/skills and ~/.agents/skills."
[[nodiscard]] QStringList duplicateNotes(
    const QString &name, const QList<SkillTarget> &agents, const QList<Root> &roots);

} // namespace AgentFolders
