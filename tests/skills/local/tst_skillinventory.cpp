// SPDX-License-Identifier: MIT
#include "skills/core/agentfolders.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/skillinventory.h"
#include "skills/local/skillmanifest.h"

#include "testchecks.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the smallest SKILL.md the tests need: front matter between two --- lines, then a one-line
// body. Both values are pasted in unquoted, so a line break in either would change the front
// matter itself.
QByteArray skillFile(const QString &name, const QString &description)
{
    return (u"---\nname: "_s + name + u"\ndescription: "_s + description + u"\n---\nBody\n"_s).toUtf8();
}

// Every path under the folder with its size and modification time: proof that nothing was written.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    // Hidden is needed because the agent folders start with a dot, and System because a FIFO is
    // neither a file nor a folder to QDir. Links are listed but not descended into, as
    // FollowSymlinks is not set.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Size and time come from QFileInfo, which looks through a link to its target. Access
        // times are left out, so merely reading a file doesn't change an entry.
        entries.append(info.filePath() + u' ' + QString::number(info.size()) + u' '
            + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    // QDirIterator promises no order, so without the sort two snapshots of the same tree could
    // differ.
    entries.sort();
    return entries;
}

} // namespace

// The skills other tools put into the agent folders, listed without ever being changed, and the notes
// that tell when an agent would load one skill twice.
class TestSkillInventory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // files planted by another.
    void init();
    void listsEverySkillWithoutTouchingIt();
    void damagedLockFileIsIgnoredWithANote();
    void linkedOrHugeAgentFoldersGetANote();
    void installerShowsOnlyWhatItDidNotInstall();
    void othersRecordsNameTheSource_data();
    void othersRecordsNameTheSource();
    void oneCopyPerFolder_data();
    void oneCopyPerFolder();
    void duplicateNotes_data();
    void duplicateNotes();
    void duplicateNotesSpanAProjectAndHome();

private:
    // home() and outside() are siblings under the scratch root, so one snapshot of the root covers
    // both the agent folders and the targets of links that leave the home.
    [[nodiscard]] QString home() const { return m_root->filePath(u"home"_s); }
    [[nodiscard]] QString outside() const { return m_root->filePath(u"outside"_s); }
    // The home folder as other installers leave it; false when a file or link could not be made.
    [[nodiscard]] bool plantSkills();

    std::unique_ptr<QTemporaryDir> m_root;
};

void TestSkillInventory::init()
{
    // Assigning a new directory destroys the previous QTemporaryDir, which removes its tree from
    // disk.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(home()));
    QVERIFY(QDir().mkpath(outside()));
}

// Plants one case of each kind the listing has to tell apart. Seven of them are expected as rows
// in listsEverySkillWithoutTouchingIt(), and six in installerShowsOnlyWhatItDidNotInstall(), so a
// skill added here changes both tests.
bool TestSkillInventory::plantSkills()
{
    HELPER_VERIFY(
        writeFile(home() + u"/.agents/skills/mine/SKILL.md"_s, skillFile(u"mine"_s, u"Installed by Lumarin"_s)));
    HELPER_VERIFY(writeFile(home() + u"/.claude/skills/notes/SKILL.md"_s, skillFile(u"notes"_s, u"Take notes"_s)));
    // This copy sits in shared, not in a skills folder, so it gets no row of its own. It shows up
    // only through the link made in Cursor's folder below.
    HELPER_VERIFY(writeFile(
        home() + u"/.agents/shared/frontend-design/SKILL.md"_s, skillFile(u"frontend-design"_s, u"Shared copy"_s)));
    // QFile::link() creates no parent folders, so the folder that will hold the link has to exist
    // first.
    HELPER_VERIFY(QDir().mkpath(home() + u"/.cursor/skills"_s));
    HELPER_VERIFY(
        QFile::link(home() + u"/.agents/shared/frontend-design"_s, home() + u"/.cursor/skills/frontend-design"_s));
    // The folder is called far but the front matter says far-away. The expected row shows
    // far-away, which pins down that a readable skill is named by its front matter.
    HELPER_VERIFY(writeFile(outside() + u"/far/SKILL.md"_s, skillFile(u"far-away"_s, u"Lives outside the home"_s)));
    HELPER_VERIFY(QFile::link(outside() + u"/far"_s, home() + u"/.claude/skills/far"_s));
    // A folder without a SKILL.md is no skill: it must yield neither a row nor an unreadable
    // entry.
    HELPER_VERIFY(QDir().mkpath(home() + u"/.claude/skills/no-skill-file"_s));
    // The bytes FF and FE can't occur in valid UTF-8. The skill must still be listed, as
    // unreadable and under its folder name, rather than dropped.
    HELPER_VERIFY(writeFile(home() + u"/.cursor/skills/broken/SKILL.md"_s, "\xff\xfe not a skill"));
    // The file is well formed on purpose. If the linked SKILL.md were followed, the row would show
    // the name secret instead of linked-file and unreadable.
    HELPER_VERIFY(writeFile(outside() + u"/secret.md"_s, skillFile(u"secret"_s, u"Must not be read through a link"_s)));
    HELPER_VERIFY(QDir().mkpath(home() + u"/.cursor/skills/linked-file"_s));
    HELPER_VERIFY(QFile::link(outside() + u"/secret.md"_s, home() + u"/.cursor/skills/linked-file/SKILL.md"_s));
    HELPER_VERIFY(QDir().mkpath(home() + u"/.cursor/skills/fifo"_s));
    // Opening a FIFO for reading normally blocks until a writer appears, so a listing that opened
    // this one like a plain file would hang the test.
    HELPER_COMPARE(::mkfifo(QFile::encodeName(home() + u"/.cursor/skills/fifo/SKILL.md"_s).constData(), 0600), 0);
    // An empty folder with a leading dot inside a skills folder, which must not turn into a row
    // either.
    HELPER_VERIFY(QDir().mkpath(home() + u"/.agents/skills/.lumarin-STAGING"_s));
    // Written by other installers: a version this code has not seen, fields it does not know.
    const QJsonObject notes{{u"source"_s, u"octo/notes"_s}, {u"sourceUrl"_s, u"https://github.com/octo/notes"_s},
        {u"skillPath"_s, u"notes/SKILL.md"_s}, {u"skillFolderHash"_s, u"abc"_s},
        {u"installedAt"_s, u"2026-01-01T00:00:00Z"_s}};
    // This record has only a sourceUrl, so the expected source is the whole URL. The notes record
    // above has both fields, and there the shorter source value, octo/notes, is the one shown.
    const QJsonObject shared{{u"sourceUrl"_s, u"https://github.com/anthropics/skills"_s}};
    const QJsonObject lock{{u"version"_s, 7}, {u"future"_s, true},
        {u"skills"_s, QJsonObject{{u"notes"_s, notes}, {u"frontend-design"_s, shared}}}};
    HELPER_VERIFY(writeFile(home() + u"/.agents/.skill-lock.json"_s, QJsonDocument(lock).toJson()));
    return true;
}

void TestSkillInventory::listsEverySkillWithoutTouchingIt()
{
    QVERIFY(plantSkills());
    // Taken after planting and before listing, so any difference found at the end was caused by
    // the listing alone.
    const QStringList before = snapshot(m_root->path());
    // The record carries the path of the planted mine folder. The 40 and 64 character values are
    // one repeated letter, not computed from the planted file, and the row is still expected to be
    // managed.
    const ManagedSkill mine{u"ID"_s, u"octo/mine"_s, u"mine"_s, u"mine"_s, QString(40, u'a'), u"Codex"_s,
        home() + u"/.agents/skills/mine"_s, QString(64, u'b'), 1, 1.0, std::nullopt, {}};

    const SkillInventory::Listing listing = SkillInventory::list(home(), {mine});
    // An empty note shows that the unfamiliar version 7 and the unknown future field in the lock
    // file are accepted without complaint.
    QCOMPARE(listing.note, QString());
    QStringList seen;
    // Each skill is flattened into one string, so a failed comparison prints the whole row. The
    // managed mark takes the place of the source text, and a skill that is not a link ends in an
    // empty last column.
    for (const InventorySkill &skill : listing.skills)
        seen.append(skill.agent() + u" | "_s + skill.name + u" | "_s + skill.description
            + (skill.readable ? QString() : u" (unreadable)"_s) + u" | "_s
            + (skill.managed ? u"managed"_s : skill.sourceText()) + u" | "_s + skill.linkTarget);
    // The order counts: rows are grouped by their agent list and sorted by name within a group. A
    // copy gets a single row naming all the agents that read its folder, which is why Cursor
    // appears in every row, also for skills in the .agents and .claude folders.
    const QStringList expected{
        u"Codex, Cursor, Gemini CLI, GitHub Copilot, OpenCode | mine | Installed by Lumarin | managed | "_s,
        u"Claude Code, Cursor, GitHub Copilot, OpenCode, Goose | far-away | Lives outside the home | Unknown source | "_s
            + outside() + u"/far"_s,
        u"Claude Code, Cursor, GitHub Copilot, OpenCode, Goose | notes | Take notes | octo/notes | "_s,
        u"Cursor | broken | Unreadable SKILL.md (unreadable) | Unknown source | "_s,
        u"Cursor | fifo | Unreadable SKILL.md (unreadable) | Unknown source | "_s,
        u"Cursor | frontend-design | Shared copy | https://github.com/anthropics/skills | "_s + home()
            + u"/.agents/shared/frontend-design"_s,
        u"Cursor | linked-file | Unreadable SKILL.md (unreadable) | Unknown source | "_s,
    };
    QCOMPARE(seen, expected);
    QCOMPARE(snapshot(m_root->path()), before);
}

void TestSkillInventory::damagedLockFileIsIgnoredWithANote()
{
    QVERIFY(writeFile(home() + u"/.claude/skills/notes/SKILL.md"_s, skillFile(u"notes"_s, u"Take notes"_s)));
    // Broken JSON: the array is never closed and holds a bare word, so parsing fails as a whole
    // and no record can be taken from it.
    QVERIFY(writeFile(home() + u"/.agents/.skill-lock.json"_s, "{\"skills\": [broken"));
    const SkillInventory::Listing listing = SkillInventory::list(home(), {});
    // The skill is still listed, and only its source is lost. A bad lock file costs information,
    // not rows.
    QCOMPARE(listing.skills.size(), 1);
    QCOMPARE(listing.skills.first().sourceText(), u"Unknown source"_s);
    QVERIFY2(listing.note.contains(u"couldn't be read"_s), qPrintable(listing.note));
    // The damaged file must keep its exact bytes: listing neither repairs nor replaces another
    // tool's record.
    QCOMPARE(readFile(home() + u"/.agents/.skill-lock.json"_s), QByteArray("{\"skills\": [broken"));
}

// Neither a linked agent folder nor one of thousands of entries is passed over in silence.
void TestSkillInventory::linkedOrHugeAgentFoldersGetANote()
{
    // The linked folder holds a valid skill, so the empty listing checked below shows that the
    // link was not followed.
    QVERIFY(writeFile(outside() + u"/skills/theirs/SKILL.md"_s, skillFile(u"theirs"_s, u"Elsewhere"_s)));
    // Only the parent is created, because skills itself has to be the link.
    QVERIFY(QDir().mkpath(home() + u"/.claude"_s));
    QVERIFY(QFile::link(outside() + u"/skills"_s, home() + u"/.claude/skills"_s));
    // The <= makes one folder more than maxEntries, the smallest count over the limit. With the
    // 2,000 named in the expected note, i runs from 0 to 2000 and 2001 folders are made.
    for (qsizetype i = 0; i <= SkillInventory::maxEntries; ++i)
        QVERIFY(QDir().mkpath(home() + u"/.agents/skills/empty-"_s + QString::number(i)));
    const QStringList before = snapshot(m_root->path());

    const SkillInventory::Listing listing = SkillInventory::list(home(), {});
    QVERIFY(listing.skills.isEmpty());
    // Both messages end up in the same note, so each is looked for with contains() instead of
    // comparing the whole text.
    QVERIFY2(listing.note.contains(u"~/.claude/skills is a link, so the skills in ~/.claude/skills aren't listed."_s),
        qPrintable(listing.note));
    QVERIFY2(listing.note.contains(u"~/.agents/skills holds more than 2,000 entries"_s), qPrintable(listing.note));
    QCOMPARE(snapshot(m_root->path()), before);
}

void TestSkillInventory::installerShowsOnlyWhatItDidNotInstall()
{
    QVERIFY(plantSkills());
    InstalledSkillStore store(home());
    // The manifest is written straight to the path the store reports. SkillManifest::write()
    // returns an optional error, so nullopt means it succeeded.
    QCOMPARE(SkillManifest::write(store.manifestPath(),
                 {{u"ID"_s, u"octo/mine"_s, u"mine"_s, u"mine"_s, QString(40, u'a'), u"Codex"_s,
                     home() + u"/.agents/skills/mine"_s, QString(64, u'b'), 1, 1.0, std::nullopt, {}}}),
        std::nullopt);
    // The store already existed when the manifest was written, so it has to read it again before
    // mine counts as installed by it.
    store.reload();
    // plantSkills() leaves seven listable skills; without the managed mine, six remain.
    QCOMPARE(store.otherSkills().size(), 6);
    for (const InventorySkill &skill : store.otherSkills())
        QVERIFY(!skill.managed && skill.name != u"mine"_s);
}

// Each row plants one skill the way another installer leaves it, with that installer's record, in the
// user's real home (so the agents' own settings apply) or in a project.
void TestSkillInventory::othersRecordsNameTheSource_data()
{
    // Selects both the folder the skill is planted under and the project argument given to the
    // listing: the project folder when true, the scratch home when false.
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("skillFile"); // relative to the home folder or the project
    QTest::addColumn<QString>("frontMatterExtra");
    QTest::addColumn<QString>("lockFile"); // relative to the scratch root; empty for none
    QTest::addColumn<QByteArray>("lock");
    // The expected agent() text, names joined by a comma and a space in the listing's own order.
    QTest::addColumn<QString>("agents");
    QTest::addColumn<QString>("source");
    // The skills CLI's global lock, version 3, moved by XDG_STATE_HOME.
    QTest::newRow("skills CLI, global lock under XDG_STATE_HOME")
        << false << u".agents/skills/pdf/SKILL.md"_s << QString() << u"state/skills/.skill-lock.json"_s
        << QByteArray(R"({"version": 3, "skills": {"pdf": {"source": "anthropics/skills", "sourceType": "github",
            "sourceUrl": "https://github.com/anthropics/skills.git", "skillPath": "skills/pdf/SKILL.md",
            "skillFolderHash": "a5557d99bb3ba22a388583404ddf84b04e732880", "installedAt": "2026-02-01T10:00:00.000Z",
            "updatedAt": "2026-02-01T10:00:00.000Z"}}, "dismissed": {"findSkillsPrompt": true},
            "lastSelectedAgents": ["claude-code", "codex"]})")
        << u"Codex, Cursor, Gemini CLI, GitHub Copilot, OpenCode"_s << u"anthropics/skills"_s;
    // Claude Code's folder moved by CLAUDE_CONFIG_DIR is walked, not ~/.claude.
    QTest::newRow("CLAUDE_CONFIG_DIR honoured") << false << u"../claude-config/skills/pdf/SKILL.md"_s << QString()
                                                << QString() << QByteArray() << u"Claude Code"_s << u"Unknown source"_s;
    // The same .agents/skills folder is read by eight agents in a project but by five in the home
    // folder, as the first row shows: Windsurf, Amp and Goose are added. This lock has no
    // sourceUrl, so the source field alone must be enough.
    QTest::newRow("skills CLI, project lock")
        << true << u".agents/skills/pdf/SKILL.md"_s << QString() << u"project/skills-lock.json"_s << QByteArray(R"({
  "version": 1,
  "skills": {
    "pdf": {
      "source": "anthropics/skills",
      "sourceType": "github",
      "computedHash": "4f1b2cbb0d0b4d8e9c2f5a6a0c3c7d1e2f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c"
    }
  }
}
)") << u"Codex, Cursor, Gemini CLI, GitHub Copilot, OpenCode, Windsurf, Amp, Goose"_s
        << u"anthropics/skills"_s;
    // gh skill keeps its record in the copy's own front matter.
    QTest::newRow("gh skill, front matter")
        << true << u".github/skills/pdf/SKILL.md"_s
        << u"metadata:\n    github-path: skills/pdf\n    github-ref: refs/tags/v1.2.0\n"
           u"    github-repo: https://github.com/anthropics/skills\n"
           u"    github-tree-sha: cb3ddbeacbff154ee76eece31640f3715fdbf8a3\n"_s
        << QString() << QByteArray() << u"GitHub Copilot"_s << u"anthropics/skills at v1.2.0"_s;
    // Here the ref is a bare commit and is shown in full, while the refs/tags/ prefix in the row
    // above is cut to leave v1.2.0. In both rows the repository URL is shortened to owner and
    // name.
    QTest::newRow("gh skill, pinned") << false << u".copilot/skills/pdf/SKILL.md"_s
                                      << u"metadata:\n    github-pinned: 0d0b9462c8f51532253af6e20458d934b24c8bf7\n"
                                         u"    github-ref: 0d0b9462c8f51532253af6e20458d934b24c8bf7\n"
                                         u"    github-repo: https://github.com/po4yka/rust-skills\n"_s
                                      << QString() << QByteArray() << u"GitHub Copilot"_s
                                      << u"po4yka/rust-skills at 0d0b9462c8f51532253af6e20458d934b24c8bf7"_s;
}

void TestSkillInventory::othersRecordsNameTheSource()
{
    QFETCH(bool, project);
    // This local hides the skillFile() helper above, so the file's text is put together by hand
    // below.
    QFETCH(QString, skillFile);
    QFETCH(QString, frontMatterExtra);
    QFETCH(QString, lockFile);
    QFETCH(QByteArray, lock);
    QFETCH(QString, agents);
    QFETCH(QString, source);
    // init() doesn't create this folder; it comes into being only when a row writes a file below
    // it.
    const QString projectPath = m_root->filePath(u"project"_s);
    const QString base = project ? projectPath : home();
    // The extra lines go in just before the closing ---, so a row that has any must end them with
    // a line break, or the delimiter would be joined to the last field.
    const QByteArray text = "---\nname: pdf\ndescription: Work with PDF files\nlicense: Proprietary\n"
        + frontMatterExtra.toUtf8() + "---\n# PDF\n";
    QVERIFY(writeFile(base + u'/' + skillFile, text));
    if (!lockFile.isEmpty())
        QVERIFY(writeFile(m_root->filePath(lockFile), lock));
    // The user's real home, with the agents' settings pointing into the scratch root.
    const QByteArray savedHome = qgetenv("HOME");
    // HOME has to name the same folder that is listed, since the agents' environment settings
    // count only for the user's real home.
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_root->filePath(u"state"_s)));
    // Set for all rows, not just the one that uses it. That row's path, ../claude-config, climbs
    // out of the home folder to reach this same place.
    qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(m_root->filePath(u"claude-config"_s)));
    // A failing QCOMPARE returns from the function at once, so the cleanup sits in a scope guard.
    // Otherwise the changed environment would leak into the tests that follow.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("CLAUDE_CONFIG_DIR");
    });
    const SkillInventory::Listing listing = SkillInventory::list(base, {}, project);
    // Exactly one skill: the planted copy is found, and it is not reported a second time for the
    // several agents that read it.
    QCOMPARE(listing.skills.size(), 1);
    QCOMPARE(listing.skills.first().agent(), agents);
    QCOMPARE(listing.skills.first().sourceText(), source);
}

void TestSkillInventory::oneCopyPerFolder_data()
{
    using T = SkillTarget;
    QTest::addColumn<QList<SkillTarget>>("agents");
    QTest::addColumn<bool>("project");
    QTest::addColumn<QList<SkillTarget>>("targets"); // the records written, one per folder
    QTest::addColumn<QStringList>("lines");
    // Both agents install into ~/.agents/skills, so two choices collapse into one record, kept
    // under Codex.
    QTest::newRow("Codex and Gemini CLI")
        << QList{T::Codex, T::Gemini} << false << QList{T::Codex}
        << QStringList{u"One copy in ~/.agents/skills, read by Codex and Gemini CLI."_s};
    // A line appears only for a folder that at least two chosen agents read. Cursor reads all
    // three folders, so it joins Codex and Claude Code in theirs, while ~/.cursor/skills has
    // Cursor alone and gets no line.
    QTest::newRow("the first three") << QList{T::Codex, T::Claude, T::Cursor} << false
                                     << QList{T::Codex, T::Claude, T::Cursor}
                                     << QStringList{u"One copy in ~/.agents/skills, read by Codex and Cursor."_s,
                                            u"One copy in ~/.claude/skills, read by Claude Code and Cursor."_s};
    // The record is kept under Codex although Codex was not chosen: the target stands for the
    // shared folder, not for a selected agent.
    QTest::newRow("Copilot and OpenCode") << QList{T::Copilot, T::OpenCode} << false << QList{T::Codex}
                                          << QStringList{u"One copy in ~/.agents/skills, read by GitHub Copilot and "
                                                         u"OpenCode."_s};
    QTest::newRow("Amp and Goose share ~/.config/agents")
        << QList{T::Amp, T::Goose} << false << QList{T::Amp}
        << QStringList{u"One copy in ~/.config/agents/skills, read by "
                       u"Amp and Goose."_s};
    // In a project Amp and Goose use .agents/skills, so their target becomes Codex instead of Amp.
    // Windsurf keeps a target of its own yet also reads the shared folder, and it is named first
    // although it was chosen last.
    QTest::newRow("Amp and Goose in a project")
        << QList{T::Amp, T::Goose, T::Windsurf} << true << QList{T::Codex, T::Windsurf}
        << QStringList{u"One copy in /p/.agents/skills, read by Windsurf, Amp and Goose."_s};
    QTest::newRow("Kiro and Roo Code") << QList{T::Kiro, T::Roo} << false << QList{T::Kiro, T::Roo} << QStringList{};
}

void TestSkillInventory::oneCopyPerFolder()
{
    QFETCH(QList<SkillTarget>, agents);
    QFETCH(bool, project);
    QFETCH(QList<SkillTarget>, targets);
    QFETCH(QStringList, lines);
    // Neither path has to exist, since the expected results follow from the choices alone. The
    // project root appears as it is in the line, while the home root is written as ~.
    const QString root = project ? u"/p"_s : u"/nonexistent/home"_s;
    QCOMPARE(AgentFolders::installTargets(agents, project), targets);
    QCOMPARE(AgentFolders::copyLines(agents, root, project), lines);
}

void TestSkillInventory::duplicateNotes_data()
{
    using T = SkillTarget;
    using F = AgentFolders::AgentFolder;
    // The agents being installed for. Notes are expected only for these, even when another agent
    // would also read two of the folders.
    QTest::addColumn<QList<SkillTarget>>("chosen");
    // Folders that already hold a copy before the installation. They add to the folders the chosen
    // agents install into.
    QTest::addColumn<QList<AgentFolders::AgentFolder>>("present");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("one agent, nothing present") << QList{T::Codex} << QList<F>{} << QStringList{};
    // Cursor reads both folders, but is not being installed for.
    QTest::newRow("Codex and Claude Code") << QList{T::Codex, T::Claude} << QList<F>{} << QStringList{};
    QTest::newRow("Claude Code and Cursor")
        << QList{T::Claude, T::Cursor} << QList<F>{}
        << QStringList{u"Cursor will load pdf twice: from ~/.claude/skills and ~/.cursor/skills."_s};
    QTest::newRow("Codex and Cursor")
        << QList{T::Codex, T::Cursor} << QList<F>{}
        << QStringList{u"Cursor will load pdf twice: from ~/.agents/skills and ~/.cursor/skills."_s};
    // Two copies read as twice, three as 3 times. The folders are named in Cursor's own reading
    // order, not in the order the agents were chosen.
    QTest::newRow("all three") << QList{T::Codex, T::Claude, T::Cursor} << QList<F>{}
                               << QStringList{u"Cursor will load pdf 3 times: from ~/.claude/skills, "
                                              u"~/.agents/skills and ~/.cursor/skills."_s};
    QTest::newRow("Cursor, with a copy in Codex's folder")
        << QList{T::Cursor} << QList{F::Agents}
        << QStringList{u"Cursor will load pdf twice: from ~/.agents/skills and ~/.cursor/skills."_s};
    // Codex doesn't read Claude Code's folder, so the copy there is no duplicate for it. Adding
    // Cursor, as the next row does, makes the same copy count.
    QTest::newRow("Codex, with a copy in Claude's folder") << QList{T::Codex} << QList{F::Claude} << QStringList{};
    QTest::newRow("Cursor too, with a copy in Claude's folder")
        << QList{T::Codex, T::Cursor} << QList{F::Claude}
        << QStringList{
               u"Cursor will load pdf 3 times: from ~/.claude/skills, ~/.agents/skills and ~/.cursor/skills."_s};
    // The folder is both present and about to be written. It still holds one copy afterwards, so
    // it must be counted once.
    QTest::newRow("a copy in the chosen folder itself") << QList{T::Claude} << QList{F::Claude} << QStringList{};
    // One copy in the shared folder serves both: nothing loads it twice.
    QTest::newRow("Codex and Gemini CLI") << QList{T::Codex, T::Gemini} << QList<F>{} << QStringList{};
    QTest::newRow("Gemini CLI, with its own folder holding one")
        << QList{T::Gemini} << QList{F::Gemini}
        << QStringList{u"Gemini CLI will load pdf twice: from ~/.agents/skills and ~/.gemini/skills."_s};
    // Copilot installs into the shared ~/.agents/skills but also reads ~/.claude/skills, so
    // choosing it alone is enough for a duplicate when a copy is there.
    QTest::newRow("Copilot, with a copy in Claude's folder")
        << QList{T::Copilot} << QList{F::Claude}
        << QStringList{u"GitHub Copilot will load pdf twice: from ~/.claude/skills and ~/.agents/skills."_s};
    QTest::newRow("Copilot and Claude Code")
        << QList{T::Copilot, T::Claude} << QList<F>{}
        << QStringList{u"GitHub Copilot will load pdf twice: from ~/.claude/skills and ~/.agents/skills."_s};
    QTest::newRow("Goose and Claude Code")
        << QList{T::Goose, T::Claude} << QList<F>{}
        << QStringList{u"Goose will load pdf twice: from ~/.config/agents/skills and ~/.claude/skills."_s};
    QTest::newRow("Cursor, with a copy in Codex's own home")
        << QList{T::Cursor} << QList{F::CodexHome}
        << QStringList{u"Cursor will load pdf twice: from ~/.cursor/skills and ~/.codex/skills."_s};
    // Neither agent reads the two shared folders, so copies there don't matter to them.
    QTest::newRow("Kiro and Roo Code keep to their own")
        << QList{T::Kiro, T::Roo} << QList{F::Agents, F::Claude} << QStringList{};
}

void TestSkillInventory::duplicateNotes()
{
    QFETCH(QList<SkillTarget>, chosen);
    QFETCH(QList<AgentFolders::AgentFolder>, present);
    QFETCH(QStringList, notes);
    // Not the user's real home: the agents' settings in the environment play no part.
    const QString home = u"/nonexistent/home"_s;
    // A single place is passed in: its label for the notes, its root, whether it is a project, the
    // folders the choice installs into and the folders already holding a copy. The label is what
    // makes the notes say ~ instead of the full path.
    QCOMPARE(AgentFolders::duplicateNotes(
                 u"pdf"_s, chosen, {{u"~"_s, home, false, AgentFolders::installFolders(chosen, false), present}}),
        notes);
}

// A copy in a project and one in the home folder are both loaded by an agent working in the project,
// whichever of the two is installed second.
void TestSkillInventory::duplicateNotesSpanAProjectAndHome()
{
    // This test builds its own tree, and the local home below hides the home() member.
    QTemporaryDir root;
    const QString home = root.filePath(u"home"_s);
    const QString project = root.filePath(u"project"_s);
    // The content has no front matter, yet the copy is expected to count: looking for duplicates
    // doesn't need a readable skill.
    QVERIFY(writeFile(home + u"/.claude/skills/pdf/SKILL.md"_s, "x"));
    QVERIFY(writeFile(project + u"/.agents/skills/pdf/SKILL.md"_s, "x"));
    InstalledSkillStore store(home);
    const SkillScope inProject = SkillScope::ofProject(project);
    // The new copy goes to the project's .claude/skills and meets the one at home. The project's
    // .agents copy is not counted, because Claude Code doesn't read that folder.
    QCOMPARE(store.duplicateNotes(u"pdf"_s, {SkillTarget::Claude}, inProject),
        QStringList{
            u"Claude Code will load pdf twice: from %1/.claude/skills and ~/.claude/skills."_s.arg(inProject.title())});
    // With the default scope and no projects named, the copy in the project isn't considered, and
    // Codex doesn't read the one in ~/.claude/skills, so there is no note.
    QCOMPARE(store.duplicateNotes(u"pdf"_s, {SkillTarget::Codex}), QStringList());
    // The same installation with the project passed along now finds its .agents copy. The
    // project's folder is named before the home folder, although the home copy is the new one.
    QCOMPARE(store.duplicateNotes(u"pdf"_s, {SkillTarget::Codex}, SkillScope::user(), {project}),
        QStringList{
            u"Codex will load pdf twice: from %1/.agents/skills and ~/.agents/skills."_s.arg(inProject.title())});
    // Three copies from two places: the project's .agents copy, the new one in its .cursor folder
    // and the one in the home's .claude folder. The single arg() call fills in both %1 markers.
    QCOMPARE(store.duplicateNotes(u"pdf"_s, {SkillTarget::Cursor}, inProject),
        QStringList{
            u"Cursor will load pdf 3 times: from %1/.agents/skills, %1/.cursor/skills and ~/.claude/skills."_s.arg(
                inProject.title())});
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The .moc include
// after it is required because the class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSkillInventory)
#include "tst_skillinventory.moc"
