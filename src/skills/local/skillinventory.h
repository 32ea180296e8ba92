// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/agentfolders.h"
#include "skills/core/skillrecords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One skill folder found directly inside an agent's skills folder, whoever put it there.
struct InventorySkill {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString description MEMBER description FINAL)
    Q_PROPERTY(QString agent READ agent FINAL)
    Q_PROPERTY(QString path MEMBER path FINAL)
    Q_PROPERTY(QString displayPath READ displayPath FINAL)
    Q_PROPERTY(bool isLink MEMBER isLink FINAL)
    Q_PROPERTY(QString linkTarget MEMBER linkTarget FINAL)
    Q_PROPERTY(bool managed MEMBER managed FINAL)
    Q_PROPERTY(bool readable MEMBER readable FINAL)
    Q_PROPERTY(QString source READ sourceText FINAL)

public:
    QString name;        // the front matter's name, or the folder's name when SKILL.md can't be read
    QString description; // "Unreadable SKILL.md" when it can't be read
    AgentFolders::AgentFolder folder = AgentFolders::AgentFolder::Agents; // the agent folder it sits in
    QList<SkillTarget> readers; // every agent that loads it from there, in table order
    QString path;               // absolute path of the entry in the agent folder
    bool isLink = false;
    QString linkTarget; // what the link says, as written
    bool managed = false;
    bool readable = true;          // false: its SKILL.md can't be read or has no valid front matter
    std::optional<QString> source; // what another installer recorded

    // "Codex, Cursor, Gemini CLI": every agent reading the folder it sits in.
    [[nodiscard]] QString agent() const;
    [[nodiscard]] QString displayPath() const;
    [[nodiscard]] QString sourceText() const { return source.value_or(QStringLiteral("Unknown source")); }
    bool operator==(const InventorySkill &) const = default;
};

// A read-only look at the agents' skill folders. Nothing is ever written, and no link is followed out
// of an agent folder except to read the SKILL.md it points to.
namespace SkillInventory {

inline constexpr qint64 skillFileLimit = 256'000;
inline constexpr qint64 lockFileLimit = 2'000'000;
// Entries read from one agent folder; the rest are left unread, with a note.
inline constexpr qsizetype maxEntries = 2'000;

struct Listing {
    QList<InventorySkill> skills; // by agent folder, then by entry name
    QString note;                 // what isn't shown and why: other installers' sources, a linked or very large folder
};

// Every skill directly inside each agent folder under `root` (the home folder, or a project when
// `project`); `managed` marks those whose folder a manifest record names. Sources come from what the
// other installers record: the skills CLI's lock (its global one for the home folder, the project's
// skills-lock.json for a project) and the metadata `gh skill` writes into a SKILL.md's front matter.
[[nodiscard]] Listing list(const QString &root, const QList<ManagedSkill> &managed, bool project = false);
// The folders under `root` that hold an entry called `name` (a folder, file or link).
[[nodiscard]] QList<AgentFolders::AgentFolder> foldersHolding(
    const QString &root, const QString &name, bool project = false);
// Whether the agent's own configuration folder exists in the user's home `rootHome`.
[[nodiscard]] bool seemsPresent(SkillTarget agent, const QString &rootHome);
// Where the skills CLI keeps its global lock: $XDG_STATE_HOME/skills/.skill-lock.json, else
// ~/.agents/.skill-lock.json.
[[nodiscard]] QString globalLockPath(const QString &rootHome);
// What another installer recorded for the skill at `path` (a SKILL.md's front matter from `gh skill`),
// as "owner/repo" with the ref it follows; none when nothing is recorded.
[[nodiscard]] std::optional<QString> frontMatterSource(const QVariantMap &fields);

} // namespace SkillInventory
