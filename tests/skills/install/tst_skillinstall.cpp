// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "fakegitrepository.h"
#include "platform/digest.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/install/skillinstallation.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskill.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/projectlock.h"
#include "skills/local/secureskillfs.h"
#include "skills/local/skillintents.h"
#include "skills/local/skillmanifest.h"

#include "testchecks.h"
#include "testfiles.h"
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Host under which overrides are registered on the fake server. Each override is keyed by this
// host and a path, so both must match what the installer requests, or the repository's normal
// answer is served instead.
const QString api = u"api.github.com"_s;
// Prefix of failures that come from a check on the package or its destination. An HTTP 403 and a
// name already in use are reported without it. stageFileRules cuts it off by length, so it has to
// match the installer's wording exactly.
const QString blocked = u"Security check blocked this package: "_s;

// Permission bits of the path itself: lstat does not follow a final link. If the call fails, the
// zeroed struct yields 0, which can equal neither 0700 nor 0600, so a path that isn't there fails
// the comparison.
int modeOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 07777);
}

} // namespace

// Drives the skill installer against a fake GitHub server and a scratch home. Most tests inspect a
// repository, select agents, let the content review fetch the files, acknowledge the risks and
// install, then compare the disk, the manifest and the status text with what is expected. The
// server lives for the whole run, while home, store and controller are new for each test or data
// row. Refusals are proven by taking a snapshot of the whole scratch root before and after. The
// later tests write the state of a killed run by hand and load a new store over it.
class TestSkillInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once, and init and cleanup around each test function and each of
    // its data rows. A row can therefore rely on an empty home, whatever the row before it
    // installed.
    void initTestCase();
    void init();
    void cleanup();

    void installsProvenFilesForEachAgentThenRemovesThem();
    void doesNothingWithoutATarget();
    void installsOneCopyPerFolder_data();
    void installsOneCopyPerFolder();
    void destinationPreview_data();
    void destinationPreview();
    void refusals_data();
    void refusals();
    void firstFailureInTreeOrderIsReported();
    void reviewedFilesAreNotFetchedAgain();
    void destinationAppearingBeforeTheRenameRollsBack();
    void unwritableManifestRollsBackBothFolders();
    void cancellation_data();
    void cancellation();
    void secondInstallForTheSameAgentIsRefused();
    void anOutcomeLastsUntilTheChoiceChanges();
    void aChoiceMadeWhileInstallingIsRefused_data();
    void aChoiceMadeWhileInstallingIsRefused();
    void anInspectionStartedWhileInstallingOwnsTheSheet();

    void removal_data();
    void removal();
    void removalThroughSwappedLinksDeletesNothingElse_data();
    void removalThroughSwappedLinksDeletesNothingElse();
    void removalKeepsFilesWrittenWhileItWaited();
    void killedRemovalIsSettledAtTheNextLoad_data();
    void killedRemovalIsSettledAtTheNextLoad();
    void anotherHomesKilledRunLeavesThisHomesCopyAlone_data();
    void anotherHomesKilledRunLeavesThisHomesCopyAlone();

    void stageFileRules();
    void parentRefusesLinksAndCreatesNothingWhenAsked();
    void digestLimitsAndFormat();
    void namesGitKeepsApartAreInstalledAndVerified();

private:
    // Home and outside folder both lie below the scratch root, so one contentSnapshot of that root
    // covers the files that should change and those that must not.
    [[nodiscard]] QString home() const { return m_root->filePath(u"home"_s); }
    [[nodiscard]] QString outside() const { return m_root->filePath(u"outside"_s); }
    // Where the copy for this target is expected under the scratch home, for example
    // home/.claude/skills/pdf-tools for Claude Code. The folder name is the skill's name from its
    // front matter, pdf-tools, and not the repository folder, which is called pdf.
    [[nodiscard]] QString skillFolder(SkillTarget target) const
    {
        return AgentFolders::place(target, home(), false).path() + u"/pdf-tools"_s;
    }
    // Inspects, selects and, unless `reviewed` is false, runs the content review and acknowledges it;
    // false when the inspection or the review did not succeed.
    [[nodiscard]] bool prepare(const QList<SkillTarget> &targets, bool reviewed = true);
    // A review whose fetch fails leaves the installation refused, with nothing written; false when it
    // does not.
    [[nodiscard]] bool reviewFailsAndNothingInstalls(const QString &error);
    // Blocks until the installation has ended, whether it succeeded or was refused. Callers read
    // the outcome from the controller's status, since nothing is returned here.
    void install() { awaitTask(m_installer->install()); }
    // Installs the skill for Claude Code into a new project folder; true when it is the one record.
    [[nodiscard]] bool installIntoProject(const QString &project);
    // Counts only the blob requests made since the last clearRequests. As prepare ends with that
    // call, a 0 after an installation means that it fetched no file itself.
    [[nodiscard]] qsizetype blobRequests() const;
    // Names of leftover .lumarin- entries beside the agents' skills folders; empty once an
    // installation has tidied up after itself.
    [[nodiscard]] QStringList stagingFolders() const;

    // Shared by all tests. Overrides and recorded requests would leak from one test into the next
    // if init and prepare did not clear them.
    FakeGitHub m_github;
    FakeGitRepository m_repository;
    // Declared before the store and the controller, which work inside this folder. Members are
    // destroyed in reverse order, so the folder goes last.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<InstalledSkillStore> m_store;
    // Holds a plain pointer to the store, so it must be gone before the store is replaced or
    // destroyed.
    std::unique_ptr<SkillInstallController> m_installer;
};

void TestSkillInstall::initTestCase()
{
    QVERIFY(m_github.start());
    // These tests follow the files one blob at a time; the archive's own are with the transport's.
    m_github.setArchivesAvailable(false);
    // The skill's name differs from its folder, which lets the tests tell the two apart. The body
    // mentions sudo, yet the content review is expected to report only one finding in this
    // package, for docs/a.md.
    m_repository.addFile(
        u"skills/pdf/SKILL.md"_s, "---\nname: pdf-tools\ndescription: Read PDFs\n---\nUse sudo carefully.\n");
    // The installed copy of this script is expected with mode 0600 like the other files, so it
    // can't be started directly.
    m_repository.addFile(u"skills/pdf/scripts/run.sh"_s, "#!/bin/sh\necho run\n", true);
    // 69,997 letters and the three UTF-8 bytes of a zero-width space make exactly 70,000 bytes.
    // The tests that swap the content send 70,000 other bytes, so the size still fits and only the
    // hash can give them away. The invisible character is what the content review must find.
    m_repository.addFile(u"skills/pdf/docs/a.md"_s, QByteArray(69'997, 'a') + "\xe2\x80\x8b");
    // An empty file with a hidden name: both are easy to lose when listing or fetching. It counts
    // as one of the four files in the record and in the blob requests.
    m_repository.addFile(u"skills/pdf/.hidden"_s, "");
    m_repository.commit();
    m_github.serveRepository(u"octo/pdf"_s, m_repository);
}

void TestSkillInstall::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    // The skills folders exist before anything is installed. A snapshot taken before a refused or
    // rolled-back installation can then match the one after it, without allowing for newly made
    // parent folders.
    for (SkillTarget target : SkillTargets::all)
        QVERIFY(QDir().mkpath(AgentFolders::place(target, home(), false).path()));
    // A file outside the home that must survive. Tests aim links and altered records at this
    // folder and then check that the file still says the same.
    QVERIFY(writeFile(outside() + u"/precious.txt"_s, "keep me"));
    m_store = std::make_unique<InstalledSkillStore>(home());
    // The new store is already in place here. The controller of the previous test was destroyed in
    // cleanup, so none is left pointing at the store that was just replaced.
    m_installer = std::make_unique<SkillInstallController>(m_store.get());
    m_github.clearOverrides();
}

void TestSkillInstall::cleanup()
{
    // Without this, the next init would replace the store while the old controller still pointed
    // at it.
    m_installer.reset();
}

bool TestSkillInstall::prepare(const QList<SkillTarget> &targets, bool reviewed)
{
    // Inspecting comes first because targets, review and acknowledgement all refer to the scan it
    // produces. A failed inspection leaves no scan, and the helper then returns false with the
    // status error as its message.
    awaitTask(m_installer->inspect(u"octo/pdf"_s));
    HELPER_VERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    // Sets every target, the unwanted ones to false, so the result does not depend on what the
    // controller selects by default.
    for (SkillTarget target : SkillTargets::all)
        m_installer->setTargetSelected(target, targets.contains(target));
    // Nothing installs before the content review has read every file; its proven bytes stay.
    if (reviewed) {
        // Must come before the acknowledgement below. This package has a finding, and a review
        // with findings withdraws an acknowledgement given earlier.
        awaitTask(m_installer->reviewSelected());
        HELPER_VERIFY2(
            m_installer->contentReview()->finished(), qPrintable(m_installer->contentReview()->status()->error()));
    }
    // Also given when the review is skipped. The tests that do so then see a refusal because of
    // the unfinished review, and not because of the missing acknowledgement.
    m_installer->setApprovedRisk(true);
    // Forgets the requests of the inspection and the review, so that later counts start from 0.
    m_github.clearRequests();
    return true;
}

bool TestSkillInstall::reviewFailsAndNothingInstalls(const QString &error)
{
    // Taken after the caller has set up its failure and before anything is fetched, so the
    // snapshot below also covers what the review itself might write.
    const QStringList before = contentSnapshot(m_root->path());
    awaitTask(m_installer->reviewSelected());
    // The review puts its own sentence in front of the cause, so for a tampered file the text
    // reads: The files couldn't be reviewed: Security check blocked this package: GitHub blob SHA
    // mismatch: docs/a.md.
    HELPER_COMPARE(m_installer->contentReview()->status()->error(), u"The files couldn't be reviewed: "_s + error);
    // With the risks acknowledged, the failed review is the remaining reason to refuse, which is
    // the message checked next.
    m_installer->setApprovedRisk(true);
    install();
    HELPER_COMPARE(m_installer->status()->error(),
        blocked + u"The content review of these files hasn't finished. Nothing is written before it has."_s);
    HELPER_COMPARE(contentSnapshot(m_root->path()), before);
    // A refused installation must not even create an empty manifest.
    HELPER_VERIFY(!QFileInfo::exists(m_store->manifestPath()));
    return true;
}

bool TestSkillInstall::installIntoProject(const QString &project)
{
    if (!QDir().mkpath(project))
        return false;
    // The destination is set before prepare, so the inspection, the review and the acknowledgement
    // are all made with the project already chosen.
    m_installer->setDestination(project);
    if (!prepare({SkillTarget::Claude}))
        return false;
    install();
    // Assumes that the store was empty before. With an earlier record in it, a successful
    // installation would give 2 and the helper would return false.
    return m_store->installed().size() == 1;
}

qsizetype TestSkillInstall::blobRequests() const
{
    return std::count_if(m_github.requests().begin(), m_github.requests().end(),
        [](const FakeRequest &r) { return r.path.contains(u"/git/blobs/"_s); });
}

QStringList TestSkillInstall::stagingFolders() const
{
    QStringList found;
    for (SkillTarget target : SkillTargets::all) {
        // beside the agent's skills folder, where no agent loads them
        const QDir folder(QFileInfo(AgentFolders::place(target, home(), false).path()).path());
        // The names begin with a dot, so the Hidden filter is needed to see them. If two targets
        // had the same parent folder, an entry there would be listed once for each of them.
        found += folder.entryList({u".lumarin-*"_s}, QDir::AllEntries | QDir::Hidden);
    }
    return found;
}

void TestSkillInstall::installsProvenFilesForEachAgentThenRemovesThem()
{
    // Selected as Cursor, then Claude Code, but the note and the manifest below name Claude Code
    // first. The order comes from the installer and not from the selection.
    QVERIFY(prepare({SkillTarget::Cursor, SkillTarget::Claude}));
    install();
    QCOMPARE(m_installer->status()->error(), QString());
    QCOMPARE(m_installer->status()->note(),
        u"Installed pdf-tools for Claude Code, Cursor. No downloaded code was executed."_s);
    QVERIFY(!m_installer->status()->busy());

    for (SkillTarget target : {SkillTarget::Claude, SkillTarget::Cursor}) {
        const QString folder = skillFolder(target);
        // Owner-only access for the skill folder and for the folders made inside it; the files
        // below get 0600.
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + u"/scripts"_s), 0700);
        for (const QString &file : {u"SKILL.md"_s, u"scripts/run.sh"_s, u"docs/a.md"_s, u".hidden"_s}) {
            const QString path = folder + u'/' + file;
            // The expected bytes come straight from git, not from the fake server's reply, so a
            // mistake in encoding or decoding the blob can't cancel itself out.
            QCOMPARE(readFile(path),
                m_repository.git({u"cat-file"_s, u"blob"_s, m_repository.blobSha(u"skills/pdf/"_s + file)}));
            QCOMPARE(modeOf(path), 0600);
            // Checks the beginning and the end of the attribute only. The part between them is
            // left open.
            QVERIFY(xattr(path, "user.com.apple.quarantine").startsWith("0083;"));
            QVERIFY(xattr(path, "user.com.apple.quarantine").endsWith(";Lumarin;"));
            QCOMPARE(xattr(path, "user.xdg.publisher"), QByteArray("Lumarin"));
            // The origin is the address of this file's own blob, so it differs from file to file
            // within one skill.
            QCOMPARE(xattr(path, "user.xdg.origin.url"),
                "https://api.github.com/repos/octo/pdf/git/blobs/"
                    + m_repository.blobSha(u"skills/pdf/"_s + file).toLatin1());
        }
    }
    QVERIFY(!QFileInfo::exists(skillFolder(SkillTarget::Codex)));
    QVERIFY(stagingFolders().isEmpty());

    // Reads the manifest from disk instead of asking the store. Comparing both shows that what the
    // store holds in memory is also what was saved.
    const Expected<QList<ManagedSkill>, QString> read = SkillManifest::read(m_store->manifestPath());
    QVERIFY2(read, failureText(read).constData());
    const QList<ManagedSkill> records = *read;
    QCOMPARE(records, m_store->installed());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].target, u"Claude Code"_s);
    QCOMPARE(records[1].target, u"Cursor"_s);
    QCOMPARE(records[0].directory, skillFolder(SkillTarget::Claude));
    QCOMPARE(records[0].revision, m_repository.head());
    QCOMPARE(records[0].skillPath, u"skills/pdf"_s);
    QCOMPARE(records[0].fileCount, 4);
    // Computed again from the written folder. Removal later compares the folder with this digest,
    // so a wrong value here would make every later removal refuse.
    QCOMPARE(records[0].digest, DirectoryDigest::of(skillFolder(SkillTarget::Claude)));
    // The digest uses paths relative to the skill folder, so two copies of one version agree
    // although they lie in different places.
    QCOMPARE(records[0].digest, records[1].digest);
    // A round trip through QUuid: text that is no UUID parses to the null UUID and prints as
    // zeros, which differs from the id. Lower case or added braces would fail as well.
    QVERIFY(QUuid::fromString(records[0].id).toString(QUuid::WithoutBraces).toUpper() == records[0].id);

    // remove returns the failure, so an empty result means success. The records were copied out of
    // the store, so the second stays usable after the first has been removed.
    QVERIFY(!m_store->remove(records[0]));
    QCOMPARE(InstalledSkillStore::removedNote(records[0]), u"Removed pdf-tools from Claude Code."_s);
    QVERIFY(!m_store->remove(records[1]));
    QVERIFY(!QFileInfo::exists(skillFolder(SkillTarget::Claude)));
    QVERIFY(!QFileInfo::exists(skillFolder(SkillTarget::Cursor)));
    // After the last removal the manifest stays, holding an empty array.
    QCOMPARE(readFile(m_store->manifestPath()), QByteArray("[]"));
    QCOMPARE(readFile(outside() + u"/precious.txt"_s), QByteArray("keep me"));
}

void TestSkillInstall::doesNothingWithoutATarget()
{
    QVERIFY(prepare({}));
    // Created after prepare, so the busy changes of the inspection and the review are not counted.
    // Without a target the installation must not turn busy even for a moment.
    QSignalSpy busy(m_installer->status(), &OperationStatus::busyChanged);
    install();
    QCOMPARE(busy.count(), 0);
    QCOMPARE(blobRequests(), 0);
}

void TestSkillInstall::installsOneCopyPerFolder_data()
{
    using T = SkillTarget;
    QTest::addColumn<QList<SkillTarget>>("agents");
    // The home is the user's real one, with CLAUDE_CONFIG_DIR set to this folder below the scratch root
    // (none when empty), and that folder a link to `linkedTo` when one is given.
    QTest::addColumn<QString>("claudeConfig");
    QTest::addColumn<QString>("linkedTo");
    // The agents named in the manifest, which can be fewer than those chosen: agents that read the
    // same folder share one record under one name.
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("folders"); // below the scratch root
    // Both agents read .agents/skills, so two choices give one copy and one record, which is filed
    // under Codex.
    QTest::newRow("Codex and Gemini CLI") << QList{T::Codex, T::Gemini} << QString() << QString()
                                          << QStringList{u"Codex"_s} << QStringList{u"home/.agents/skills/pdf-tools"_s};
    QTest::newRow("Copilot and OpenCode") << QList{T::Copilot, T::OpenCode} << QString() << QString()
                                          << QStringList{u"Codex"_s} << QStringList{u"home/.agents/skills/pdf-tools"_s};
    QTest::newRow("Amp and Goose") << QList{T::Amp, T::Goose} << QString() << QString() << QStringList{u"Amp"_s}
                                   << QStringList{u"home/.config/agents/skills/pdf-tools"_s};
    // The counterexample: each of these agents has its own folder, so two copies and two records
    // are right.
    QTest::newRow("Kiro and Roo Code") << QList{T::Kiro, T::Roo} << QString() << QString()
                                       << QStringList{u"Kiro"_s, u"Roo Code"_s}
                                       << QStringList{
                                              u"home/.kiro/skills/pdf-tools"_s, u"home/.roo/skills/pdf-tools"_s};
    QTest::newRow("Claude Code, moved") << QList{T::Claude} << u"claude-config"_s << QString()
                                        << QStringList{u"Claude Code"_s}
                                        << QStringList{u"claude-config/skills/pdf-tools"_s};
    // Claude Code's folder moved onto the one Codex reads: one copy serves both.
    QTest::newRow("Claude Code moved onto ~/.agents, with Codex")
        << QList{T::Claude, T::Codex} << u"home/.agents"_s << QString() << QStringList{u"Codex"_s}
        << QStringList{u"home/.agents/skills/pdf-tools"_s};
    // The path goes through claude-link, but the record must name the real folder, home/.agents.
    // Only then is it recognised as the one Gemini CLI reads and written once.
    QTest::newRow("Claude Code moved to a link to ~/.agents, with Gemini CLI")
        << QList{T::Claude, T::Gemini} << u"claude-link"_s << u"home/.agents"_s << QStringList{u"Codex"_s}
        << QStringList{u"home/.agents/skills/pdf-tools"_s};
    // Here the shared copy is filed under Claude Code, while in the two rows above it is filed
    // under Codex. The expected name therefore has to be stated for each row.
    QTest::newRow("Claude Code moved onto ~/.cursor, with Cursor")
        << QList{T::Claude, T::Cursor} << u"home/.cursor"_s << QString() << QStringList{u"Claude Code"_s}
        << QStringList{u"home/.cursor/skills/pdf-tools"_s};
}

void TestSkillInstall::installsOneCopyPerFolder()
{
    QFETCH(QList<SkillTarget>, agents);
    QFETCH(QString, claudeConfig);
    QFETCH(QString, linkedTo);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, folders);
    const QByteArray savedHome = qgetenv("HOME");
    // The environment belongs to the whole process, and a failing QVERIFY leaves the function
    // early. The guard puts it back in either case, so that later rows don't write into a folder
    // of this one.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qunsetenv("CLAUDE_CONFIG_DIR");
    });
    if (!claudeConfig.isEmpty()) {
        // The configured folder is created as a real folder, or as a link to one that init has
        // already made. The two cases test plain and resolved paths.
        if (linkedTo.isEmpty())
            QVERIFY(QDir().mkpath(m_root->filePath(claudeConfig)));
        else
            QVERIFY(QFile::link(m_root->filePath(linkedTo), m_root->filePath(claudeConfig)));
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(m_root->filePath(claudeConfig)));
    }
    QVERIFY(prepare(agents));
    install();
    QCOMPARE(m_installer->status()->error(), QString());
    QStringList written;
    QStringList directories;
    for (const ManagedSkill &record : m_store->installed()) {
        written.append(record.target);
        // Made relative to the scratch root because its name is different in each run, while the
        // expected folders are fixed text.
        directories.append(QDir(m_root->path()).relativeFilePath(record.directory));
    }
    QCOMPARE(written, targets);
    QCOMPARE(directories, folders);
    // All copies must have the digest of the first record, since they hold the same version.
    for (const QString &folder : folders)
        QCOMPARE(DirectoryDigest::of(m_root->filePath(folder)), m_store->installed().first().digest);
    // Nothing went into a folder the chosen agents don't need: no second copy anywhere.
    QDirIterator copies(m_root->path(), {u"SKILL.md"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The iterator does not enter symbolic links, so the copy that can also be reached through
    // claude-link is counted once.
    qsizetype count = 0;
    while (copies.hasNext()) {
        copies.next();
        ++count;
    }
    QCOMPARE(count, folders.size());
    // With the folder moved, the default .claude folder must stay without the skill, even though
    // init created it.
    if (!claudeConfig.isEmpty())
        QVERIFY(!QFileInfo::exists(home() + u"/.claude/skills/pdf-tools"_s));
}

void TestSkillInstall::destinationPreview_data()
{
    QTest::addColumn<QList<SkillTarget>>("targets");
    QTest::addColumn<QString>("preview");
    QTest::newRow("none") << QList<SkillTarget>{} << QString();
    // Given as Cursor, Codex and shown as Codex, Cursor. The row with all three shows that this
    // isn't alphabetical either: .claude comes before .agents.
    QTest::newRow("Cursor and Codex, in install order") << QList<SkillTarget>{
        SkillTarget::Cursor, SkillTarget::Codex} << u"~/.agents/skills/pdf-tools  •  ~/.cursor/skills/pdf-tools"_s;
    QTest::newRow("all three")
        << QList<SkillTarget>{SkillTarget::Codex, SkillTarget::Cursor, SkillTarget::Claude}
        << u"~/.claude/skills/pdf-tools  •  ~/.agents/skills/pdf-tools  •  ~/.cursor/skills/pdf-tools"_s;
}

void TestSkillInstall::destinationPreview()
{
    QFETCH(QList<SkillTarget>, targets);
    QFETCH(QString, preview);
    QVERIFY(prepare(targets));
    QCOMPARE(m_installer->destinationPreview(), preview);
    // No candidate has this path, so there is no skill name to build a destination from, and the
    // preview must be empty instead of keeping the old text.
    m_installer->setSelectedPath(u"no/such/skill"_s);
    QCOMPARE(m_installer->destinationPreview(), QString());
}

void TestSkillInstall::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");

    // Qt calls the data function before init, so the home of the row is not known yet. HOME stands
    // for it in the messages, and the test replaces it with the real path.
    const QString claudeSkill = u"/.claude/skills/pdf-tools"_s;
    QTest::newRow(".claude is a link") << u"claude-link"_s
                                       << u"The destination goes through a link at HOME/.claude. Lumarin writes "
                                          u"only into real folders."_s;
    QTest::newRow(".claude/skills is a link")
        << u"skills-link"_s
        << u"The destination goes through a link at HOME/.claude/skills. Lumarin writes only into real folders."_s;
    for (const QString &kind : {u"folder"_s, u"file"_s, u"dangling link"_s})
        QTest::newRow(qPrintable(u"name taken by a "_s + kind))
            << kind
            << u"A skill already exists at HOME"_s + claudeSkill + u". Lumarin won't overwrite existing work."_s;
    // gh skill keeps its record in the copy's front matter; the refusal names it.
    QTest::newRow("name taken by gh skill's copy") << u"gh copy"_s
                                                   << u"A skill already exists at HOME"_s + claudeSkill
            + u". Lumarin won't overwrite existing work. Another installer records it as from anthropics/pdf at v1.2.0."_s;
    QTest::newRow("risks not acknowledged")
        << u"unapproved"_s << blocked + u"Review the source and acknowledge the risks first."_s;
    QTest::newRow("tampered blob") << u"tampered"_s << blocked + u"GitHub blob SHA mismatch: docs/a.md"_s;
    QTest::newRow("blob of the wrong size")
        << u"wrong size"_s << blocked + u"Blob size or encoding mismatch: docs/a.md"_s;
    QTest::newRow("blob not base64") << u"not base64"_s << blocked + u"Blob size or encoding mismatch: docs/a.md"_s;
    // Without the prefix: a refused request says nothing about the package, unlike the three rows
    // above.
    QTest::newRow("blob rate-limited") << u"rate limited"_s
                                       << u"GitHub returned HTTP 403. Try again, or sign in if rate limited."_s;
}

void TestSkillInstall::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    // A file GitHub answers wrongly fails the content review, which fetches every file first.
    const bool fetchFails
        = QStringList{u"tampered"_s, u"wrong size"_s, u"not base64"_s, u"rate limited"_s}.contains(setup);
    // The setup comes after this call on purpose. For rows with a bad reply the review must not
    // have run yet, since it would already have fetched the good file; for the other rows the disk
    // changes between the review and the installation.
    QVERIFY(prepare({SkillTarget::Claude, SkillTarget::Cursor}, !fetchFails));

    const QString claude = home() + u"/.claude"_s;
    const QString blobPath = u"/repos/octo/pdf/git/blobs/"_s + m_repository.blobSha(u"skills/pdf/docs/a.md"_s);
    // Starts from the genuine reply, so each row spoils one field and the rest stays right.
    const std::optional<QJsonObject> served = m_repository.blobJson(m_repository.blobSha(u"skills/pdf/docs/a.md"_s));
    QVERIFY2(served, qPrintable(blobPath));
    QJsonObject blob = *served;
    if (setup == u"claude-link"_s) {
        // The folder from init has to go first, because a link can't be created under a name in
        // use. Its new target is a real, writable folder, so only the link itself can be the
        // reason to refuse.
        QVERIFY(QDir(claude).removeRecursively());
        QVERIFY(QFile::link(outside(), claude));
    } else if (setup == u"skills-link"_s) {
        QVERIFY(QDir(claude + u"/skills"_s).removeRecursively());
        QVERIFY(QFile::link(outside(), claude + u"/skills"_s));
    } else if (setup == u"folder"_s) {
        QVERIFY(QDir().mkpath(skillFolder(SkillTarget::Claude)));
    } else if (setup == u"file"_s) {
        QVERIFY(writeFile(skillFolder(SkillTarget::Claude), "mine"));
    } else if (setup == u"dangling link"_s) {
        // The link's target does not exist, so a plain existence check, which follows links, would
        // call the name free. It must still count as taken.
        QVERIFY(QFile::link(outside() + u"/nothing"_s, skillFolder(SkillTarget::Claude)));
    } else if (setup == u"gh copy"_s) {
        // The message is built from this front matter: the tag is shortened from refs/tags/v1.2.0
        // to v1.2.0, and the repository address to its owner and name.
        QVERIFY(writeFile(skillFolder(SkillTarget::Claude) + u"/SKILL.md"_s,
            "---\ndescription: Read PDFs\nmetadata:\n    github-path: skills/pdf-tools\n"
            "    github-ref: refs/tags/v1.2.0\n    github-repo: https://github.com/anthropics/pdf\n"
            "    github-tree-sha: a5557d99bb3ba22a388583404ddf84b04e732880\nname: pdf-tools\n---\n# PDF tools\n"));
    } else if (setup == u"unapproved"_s) {
        m_installer->setApprovedRisk(false);
    } else if (setup == u"tampered"_s) {
        // 70,000 bytes again, as in the genuine file. The size check passes and only the blob SHA
        // differs.
        blob[u"content"_s] = FakeGitRepository::githubBase64(QByteArray(70'000, 'b'));
        m_github.override(api, blobPath, FakeReply::json(blob));
    } else if (setup == u"wrong size"_s) {
        // The content still decodes to 70,000 bytes, one more than the reply now claims.
        blob[u"size"_s] = 69'999;
        m_github.override(api, blobPath, FakeReply::json(blob));
    } else if (setup == u"not base64"_s) {
        // Exclamation marks are not in the base64 alphabet. Four characters replace four, so the
        // text keeps its length and a lenient decoder that skips them would yield too few bytes.
        blob[u"content"_s] = blob[u"content"_s].toString().replace(0, 4, u"!!!!"_s);
        m_github.override(api, blobPath, FakeReply::json(blob));
    } else if (setup == u"rate limited"_s) {
        m_github.override(api, blobPath, FakeReply::rateLimited(403));
    }
    if (fetchFails) {
        QVERIFY(reviewFailsAndNothingInstalls(error));
        return;
    }
    // Taken after the setup, so the links and files placed above belong to the expected state.
    const QStringList before = contentSnapshot(m_root->path());

    install();
    QCOMPARE(m_installer->status()->error(), QString(error).replace(u"HOME"_s, home()));
    QCOMPARE(m_installer->status()->note(), QString());
    QVERIFY(!m_installer->status()->busy());
    QCOMPARE(contentSnapshot(m_root->path()), before);
    QVERIFY(m_store->installed().isEmpty());
    QVERIFY(!QFileInfo::exists(m_store->manifestPath()));
    // These refusals are decided without asking GitHub for a file.
    QCOMPARE(blobRequests(), 0);
}

// The content review fetches and proves every file; the installation proves those bytes again and
// asks GitHub for none of them. A review with findings withdraws the acknowledgement.
void TestSkillInstall::reviewedFilesAreNotFetchedAgain()
{
    // The review is left to the test, so its requests can be counted; prepare would have cleared
    // them afterwards.
    QVERIFY(prepare({SkillTarget::Claude}, false));
    awaitTask(m_installer->reviewSelected());
    const SkillContentReview *review = m_installer->contentReview();
    QVERIFY(review->done());
    // One request for each of the four files, the empty one included.
    QCOMPARE(blobRequests(), 4);
    // docs/a.md ends in a zero-width space: the acknowledgement waits for the user.
    QCOMPARE(review->result()->findings.size(), 1);
    QCOMPARE(review->result()->findings.first().text,
        u"Contains invisible characters that can hide instructions: docs/a.md:1"_s);
    // prepare had set this to true before the review ran, so false here shows that the finding
    // withdrew it.
    QVERIFY(!m_installer->approvedRisk());

    m_installer->setApprovedRisk(true);
    m_github.clearRequests();
    install();
    QCOMPARE(m_installer->status()->error(), QString());
    QCOMPARE(blobRequests(), 0);
    QCOMPARE(readFile(skillFolder(SkillTarget::Claude) + u"/docs/a.md"_s), QByteArray(69'997, 'a') + "\xe2\x80\x8b");
}

// Requests overlap, but outcomes are judged in tree order: a slow tampered file reports before a later
// file that failed sooner, and nothing is written.
void TestSkillInstall::firstFailureInTreeOrderIsReported()
{
    using namespace std::chrono_literals;
    QVERIFY(prepare({SkillTarget::Claude}, false));
    const QString tampered = m_repository.blobSha(u"skills/pdf/docs/a.md"_s);
    const std::optional<QJsonObject> served = m_repository.blobJson(tampered);
    QVERIFY2(served, qPrintable(u"no blob "_s + tampered));
    QJsonObject blob = *served;
    blob[u"content"_s] = FakeGitRepository::githubBase64(QByteArray(70'000, 'b'));
    // The delay makes the 403 for scripts/run.sh arrive first. If the first failure to arrive were
    // reported, the error would be the HTTP one and the check below would fail.
    m_github.override(api, u"/repos/octo/pdf/git/blobs/"_s + tampered, FakeReply::json(blob).slow(400ms));
    m_github.override(api, u"/repos/octo/pdf/git/blobs/"_s + m_repository.blobSha(u"skills/pdf/scripts/run.sh"_s),
        FakeReply::rateLimited(403));
    QVERIFY(reviewFailsAndNothingInstalls(blocked + u"GitHub blob SHA mismatch: docs/a.md"_s));
    QCOMPARE(blobRequests(), 4); // all four were in flight together
}

void TestSkillInstall::destinationAppearingBeforeTheRenameRollsBack()
{
    QVERIFY(prepare({SkillTarget::Claude, SkillTarget::Cursor}));
    const std::optional<SkillCandidate> candidate = m_installer->selectedCandidate();
    QVERIFY(candidate);
    // Drives the steps of an installation one by one, because the controller offers no point
    // between staging and moving at which the test could step in.
    SkillInstallation run(SkillScope::user(), home(), m_store->manifestPath(), *m_installer->scan(), *candidate,
        {SkillTarget::Cursor, SkillTarget::Claude});
    QCOMPARE(run.checkDestinations({}), std::nullopt);
    QCOMPARE(awaitTask(run.fetchAndVerify({}, CancellationToken::create(), InFlight::maxRequests, {})), std::nullopt);
    QCOMPARE(run.stage(CancellationToken::create()), std::nullopt);
    // Creates the destination folder after checkDestinations found it free. Only the move itself
    // can notice this.
    QVERIFY(writeFile(skillFolder(SkillTarget::Cursor) + u"/theirs.txt"_s, "someone else's work"));

    const std::optional<SkillFailure> failure = run.moveIntoPlace();
    QVERIFY(failure);
    QCOMPARE(failure->description(), u"Destination changed during installation. No existing skill was overwritten."_s);
    // The run was given Cursor first, yet Claude Code is already in place, so there is something
    // to roll back.
    QVERIFY(QFileInfo::exists(skillFolder(SkillTarget::Claude))); // moved before Cursor failed
    // Rolling back removes what this run moved, and not the folder that someone else made under
    // the same name.
    run.rollBack();
    QVERIFY(!QFileInfo::exists(skillFolder(SkillTarget::Claude)));
    QCOMPARE(readFile(skillFolder(SkillTarget::Cursor) + u"/theirs.txt"_s), QByteArray("someone else's work"));
    QCOMPARE(stagingFolders().size(), 1); // Cursor's, until the run ends
}

void TestSkillInstall::unwritableManifestRollsBackBothFolders()
{
    QVERIFY(prepare({SkillTarget::Claude, SkillTarget::Codex}));
    // A file where the manifest's folder belongs makes the write fail, even for root.
    QVERIFY(writeFile(home() + u"/.local/share/Lumarin"_s, "in the way"));
    // The blocking file is part of the expected state, so the comparison below asks for exactly
    // this tree: no copies, no staging folders and the file unharmed.
    const QStringList before = contentSnapshot(m_root->path());
    install();
    // Only some message is required, since its wording is not what this test is about.
    QVERIFY(!m_installer->status()->error().isEmpty());
    QVERIFY(m_store->installed().isEmpty());
    QCOMPARE(contentSnapshot(m_root->path()), before);
}

void TestSkillInstall::cancellation_data()
{
    QTest::addColumn<int>("cancelAtBlob");
    QTest::newRow("at the first file") << 1;
    QTest::newRow("at the last file") << 4;
}

void TestSkillInstall::cancellation()
{
    using namespace std::chrono_literals;
    QFETCH(int, cancelAtBlob);
    // The cancellation hits the content review, as this is where files are fetched; hence no
    // review here.
    QVERIFY(prepare({SkillTarget::Claude, SkillTarget::Cursor}, false));
    // Slow replies: the request in flight is aborted, not waited for.
    for (const QString &path : {u"SKILL.md"_s, u"docs/a.md"_s, u"scripts/run.sh"_s, u".hidden"_s}) {
        const QString sha = m_repository.blobSha(u"skills/pdf/"_s + path);
        const std::optional<QJsonObject> blob = m_repository.blobJson(sha);
        QVERIFY2(blob, qPrintable(path));
        // Ten seconds is far above the limit checked below, so waiting for even one reply would
        // fail the test.
        m_github.override(api, u"/repos/octo/pdf/git/blobs/"_s + sha, FakeReply::json(*blob).slow(10s));
    }
    // Counts the requests as they arrive and cancels shortly after the chosen one. The 100 ms let
    // that request get under way, so that a running transfer is aborted. The controller is the
    // timer's context, so the call is dropped if the controller is gone by then.
    const auto connection = connect(&m_github, &FakeGitHub::requestReceived, this, [&] {
        if (blobRequests() == cancelAtBlob)
            QTimer::singleShot(100ms, m_installer.get(), &SkillInstallController::cancel);
    });
    // Also when a check below ends the test early: the handler must not outlive what it refers to.
    const auto disconnectAtEnd = qScopeGuard([&connection] { disconnect(connection); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(reviewFailsAndNothingInstalls(u"Operation canceled"_s));
    QVERIFY2(clock.elapsed() < 5'000, "the slow reply was waited for");
    // Not an exact count: requests overlap, so more may have arrived before the cancellation took
    // effect.
    QVERIFY(blobRequests() >= cancelAtBlob);
}

// The sheet's story: once installed it is done, and a new choice of agents starts a new one, with
// neither the old note nor an old error left describing it.
void TestSkillInstall::anOutcomeLastsUntilTheChoiceChanges()
{
    QVERIFY(prepare({SkillTarget::Claude}));
    install();
    QVERIFY(m_installer->installed());
    QVERIFY(m_installer->status()->note().startsWith(u"Installed pdf-tools"_s));
    // Adds a second agent without taking the first away. Changing the choice alone must end the
    // installed state and clear the note.
    m_installer->setTargetSelected(SkillTarget::Codex, true);
    QVERIFY(!m_installer->installed());
    QCOMPARE(m_installer->status()->note(), QString());

    install(); // Claude Code has it already
    QVERIFY(m_installer->status()->error().startsWith(u"A skill already exists at "_s));
    QVERIFY(!m_installer->installed());
    // Leaves only Codex selected. The next installation needs neither a new review nor a new
    // acknowledgement, so changing agents keeps both.
    m_installer->setTargetSelected(SkillTarget::Claude, false);
    QCOMPARE(m_installer->status()->error(), QString());
    install();
    QVERIFY(m_installer->installed());
    QVERIFY(QFileInfo::exists(skillFolder(SkillTarget::Codex) + u"/SKILL.md"_s));
}

// While an installation runs the skill, the agents and the destination stay as they were when it began,
// so its outcome, once there, describes the choice on screen.
void TestSkillInstall::aChoiceMadeWhileInstallingIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the other skill") << u"skill"_s;
    QTest::newRow("another agent") << u"agent"_s;
    QTest::newRow("a project") << u"project"_s;
}

void TestSkillInstall::aChoiceMadeWhileInstallingIsRefused()
{
    QFETCH(QString, change);
    // A repository with two skills, since changing the selected skill needs another one to change
    // to.
    FakeGitRepository pair;
    pair.addFile(u"skills/pdf/SKILL.md"_s, "---\nname: pdf-tools\ndescription: Read PDFs\n---\nRead them.\n");
    pair.addFile(u"skills/csv/SKILL.md"_s, "---\nname: csv-tools\ndescription: Read tables\n---\nRead them.\n");
    pair.commit();
    m_github.serveRepository(u"octo/pair"_s, pair);
    awaitTask(m_installer->inspect(u"octo/pair"_s));
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    QString pdf;
    QString csv;
    // Picks the variable by name and assigns the path to it, so the order of the candidates
    // doesn't matter. Both are checked below, because an empty path would weaken the test
    // unnoticed.
    for (const SkillCandidate &candidate : m_installer->scan()->candidates)
        (candidate.name == u"pdf-tools"_s ? pdf : csv) = candidate.path;
    QVERIFY(!pdf.isEmpty() && !csv.isEmpty());
    m_installer->setSelectedPath(pdf);
    for (SkillTarget target : SkillTargets::all)
        m_installer->setTargetSelected(target, target == SkillTarget::Claude);
    awaitTask(m_installer->reviewSelected());
    QVERIFY(m_installer->contentReview()->finished());
    m_installer->setApprovedRisk(true);
    const QString project = m_root->filePath(u"project"_s);
    QVERIFY(QDir().mkpath(project));

    // The task starts running as soon as it is created, so the controller is busy before anything
    // is awaited. The change below therefore falls into the running installation.
    QCoro::Task<> installing = m_installer->install();
    QVERIFY(m_installer->status()->busy());
    // One change per row. Each is attempted through the same setter the test uses when idle, and
    // must be ignored without an error.
    if (change == u"skill"_s)
        m_installer->setSelectedPath(csv);
    else if (change == u"agent"_s)
        m_installer->setTargetSelected(SkillTarget::Codex, true);
    else
        m_installer->setDestination(project);
    awaitTask(std::move(installing));

    QVERIFY(!m_installer->status()->busy());
    QCOMPARE(m_installer->status()->note(), u"Installed pdf-tools for Claude Code. No downloaded code was executed."_s);
    QVERIFY(m_installer->installed());
    QCOMPARE(m_installer->selectedCandidate().value_or(SkillCandidate()).name, u"pdf-tools"_s);
    QCOMPARE(m_installer->selectedTargets(), QSet<SkillTarget>{SkillTarget::Claude});
    // An empty destination means the user's own folders; the project must not have been taken
    // over.
    QCOMPARE(m_installer->destination(), QString());
    // Once it has finished, the choice is the user's again.
    m_installer->setSelectedPath(csv);
    // The same call that was ignored during the installation now works, and it ends the installed
    // state as a new choice should.
    QCOMPARE(m_installer->selectedCandidate().value_or(SkillCandidate()).name, u"csv-tools"_s);
    QVERIFY(!m_installer->installed());
}

// The inspector closed during an installation and another inspection started from a card: the sheet is
// busy until that inspection has finished, and the installation's note does not show on it.
void TestSkillInstall::anInspectionStartedWhileInstallingOwnsTheSheet()
{
    QVERIFY(prepare({SkillTarget::Claude}));
    QCoro::Task<> installing = m_installer->install();
    QVERIFY(m_installer->status()->busy());
    // Started while the installation is still running, so both operations are open at once and
    // share one status.
    QCoro::Task<> inspecting = m_installer->inspect(u"octo/pdf"_s);
    bool idleWithoutScan = false;
    // Remembers whether the status was ever idle without a scan to show. Checking at the end would
    // miss a short gap between the end of the installation and that of the inspection.
    const auto watch = connect(m_installer->status(), &OperationStatus::busyChanged, this,
        [&] { idleWithoutScan = idleWithoutScan || (!m_installer->status()->busy() && !m_installer->scan()); });
    const auto disconnectAtEnd = qScopeGuard([&watch] { disconnect(watch); });
    awaitTask(std::move(installing));
    awaitTask(std::move(inspecting));

    QVERIFY(!idleWithoutScan);
    QVERIFY(!m_installer->status()->busy());
    QVERIFY(m_installer->scan());
    // The installation has succeeded, as the file checked last proves, but its note belongs to a
    // sheet that is no longer shown.
    QCOMPARE(m_installer->status()->note(), QString());
    QCOMPARE(m_installer->status()->error(), QString());
    QVERIFY(QFileInfo::exists(skillFolder(SkillTarget::Claude) + u"/SKILL.md"_s)); // it did install
}

void TestSkillInstall::secondInstallForTheSameAgentIsRefused()
{
    QVERIFY(prepare({SkillTarget::Claude}));
    install();
    QCOMPARE(m_installer->status()->error(), QString());
    // With the folder gone the name is free again, so the record in the manifest is the one
    // remaining obstacle. With the folder still there, the message would be about the existing
    // skill.
    QVERIFY(QDir(skillFolder(SkillTarget::Claude)).removeRecursively());
    install();
    QCOMPARE(m_installer->status()->error(), u"Already managed for Claude Code. Remove the old install first."_s);
}

void TestSkillInstall::removal_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error"); // empty: removed

    const QString changed
        = u"Files have changed since installation. Lumarin won't delete edited files. Review the folder manually."_s;
    QTest::newRow("untouched") << u"none"_s << QString();
    // The digest covers paths and contents, not times, so a touched file still counts as
    // unchanged.
    QTest::newRow("modification time only") << u"touch"_s << QString();
    QTest::newRow("a file edited") << u"edit"_s << changed;
    // Empty additions leave the contents of all other files as they were. They are noticed because
    // the digest lists each entry, folders included.
    QTest::newRow("an empty file added") << u"add file"_s << changed;
    QTest::newRow("an empty folder added") << u"add folder"_s << changed;
    QTest::newRow("a file replaced by a link") << u"link"_s << changed;
    QTest::newRow("record pointing elsewhere")
        << u"elsewhere"_s << blocked + u"Install location differs from its recorded path."_s;
    // The test writes the name in lower case, so target names are matched exactly.
    QTest::newRow("unknown target") << u"target"_s << blocked + u"Unknown install target."_s;
    QTest::newRow("unsafe name") << u"name"_s
                                 << blocked + u"Recorded skill location is invalid or contains a directory link."_s;
    QTest::newRow("record rewritten by another process since")
        << u"rewritten"_s << u"The installed skills changed since this list was shown. Nothing was removed."_s;
    // Nothing is left that could be deleted wrongly, so removing the record is a success.
    QTest::newRow("folder deleted by hand: only the record is left to remove") << u"deleted"_s << QString();
    // The copy is still where it was written; its absence from the moved folder doesn't make it gone.
    QTest::newRow("Claude Code's folder moved by CLAUDE_CONFIG_DIR since")
        << u"moved"_s << blocked + u"Install location differs from its recorded path."_s;
}

void TestSkillInstall::removal()
{
    QFETCH(QString, change);
    QFETCH(QString, error);
    const QByteArray savedHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qunsetenv("CLAUDE_CONFIG_DIR");
    });
    QVERIFY(prepare({SkillTarget::Claude}));
    install();
    QVERIFY2(!m_store->installed().isEmpty(), qPrintable(m_installer->status()->error()));
    // A copy on purpose: some rows change it to play a damaged record, while the store still holds
    // the genuine one.
    ManagedSkill record = m_store->installed().first();
    const QString folder = skillFolder(SkillTarget::Claude);

    if (change == u"touch"_s) {
        QFile file(folder + u"/SKILL.md"_s);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    } else if (change == u"edit"_s) {
        QVERIFY(writeFile(folder + u"/docs/a.md"_s, "edited"));
    } else if (change == u"add file"_s) {
        QVERIFY(writeFile(folder + u"/new.txt"_s, ""));
    } else if (change == u"add folder"_s) {
        QVERIFY(QDir(folder).mkdir(u"extra"_s));
    } else if (change == u"link"_s) {
        QVERIFY(QFile::remove(folder + u"/docs/a.md"_s));
        // The name is still there but now leads to a file outside. The removal must refuse, and
        // the file behind the link must survive.
        QVERIFY(QFile::link(outside() + u"/precious.txt"_s, folder + u"/docs/a.md"_s));
    } else if (change == u"elsewhere"_s) {
        record.directory = outside();
    } else if (change == u"target"_s) {
        record.target = u"claude code"_s;
    } else if (change == u"name"_s) {
        // Joined to a skills folder this name would climb out of it, so it has to be rejected
        // before a path is made from it.
        record.skillName = u"../../outside"_s;
    } else if (change == u"deleted"_s) {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (change == u"moved"_s) {
        QVERIFY(QDir().mkpath(m_root->filePath(u"claude-config/skills"_s)));
        // HOME is set along with the variable because CLAUDE_CONFIG_DIR applies only when the
        // store's home is the user's real one.
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(m_root->filePath(u"claude-config"_s)));
    } else if (change == u"rewritten"_s) { // an update in a terminal, say
        // Only the file is rewritten and the store is not reloaded. The record passed to remove
        // then matches the list in memory but no longer the one on disk.
        ManagedSkill newer = record;
        newer.revision = QString(40, u'c');
        QCOMPARE(SkillManifest::write(m_store->manifestPath(), {newer}), std::nullopt);
    }
    if (change != u"rewritten"_s
        && record != m_store->installed().first()) { // a damaged record, as the manifest holds it
        // The damaged record has to be in the manifest and in the store too. Otherwise the removal
        // would stop because the list had changed, before it came to judge the record.
        QCOMPARE(SkillManifest::write(m_store->manifestPath(), {record}), std::nullopt);
        m_store->reload();
    }
    // Taken after all preparation, so a refusal must leave the manifest and the edited copy
    // exactly as they are here.
    const QStringList before = contentSnapshot(m_root->path());

    const std::optional<SkillFailure> failure = m_store->remove(record);
    QCOMPARE(failure ? failure->description() : QString(), error);
    QCOMPARE(readFile(outside() + u"/precious.txt"_s), QByteArray("keep me"));
    if (error.isEmpty()) {
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(m_store->installed().isEmpty());
    } else {
        QCOMPARE(contentSnapshot(m_root->path()), before);
        QCOMPARE(m_store->installed().size(), 1);
    }
}

void TestSkillInstall::removalThroughSwappedLinksDeletesNothingElse_data()
{
    QTest::addColumn<QString>("swapped");
    QTest::addColumn<QString>("error");
    QTest::newRow("skill folder swapped for a link")
        << u"skill"_s << blocked + u"Recorded skill is missing or is a symbolic link."_s;
    QTest::newRow(".claude swapped for a link")
        << u"agent"_s << blocked + u"Recorded skill location is invalid or contains a directory link."_s;
}

void TestSkillInstall::removalThroughSwappedLinksDeletesNothingElse()
{
    QFETCH(QString, swapped);
    QFETCH(QString, error);
    QVERIFY(prepare({SkillTarget::Claude}));
    install();
    QVERIFY2(!m_store->installed().isEmpty(), qPrintable(m_installer->status()->error()));
    const ManagedSkill record = m_store->installed().first();

    // The attacker moves the genuine skill elsewhere and points the recorded name at other files.
    const QString moved = outside() + u"/pdf-tools"_s;
    if (swapped == u"skill"_s) {
        // The genuine copy is moved, not changed, so its digest would still match if it were read
        // through the link. The refusal has to come from the link.
        QVERIFY(QDir().rename(skillFolder(SkillTarget::Claude), moved));
        QVERIFY(QFile::link(moved, skillFolder(SkillTarget::Claude)));
    } else {
        // Here the link is one level higher. The skill folder seen through it is real, so checking
        // the last part of the path alone would not be enough.
        QVERIFY(QDir().rename(home() + u"/.claude"_s, outside() + u"/claude"_s));
        QVERIFY(QFile::link(outside() + u"/claude"_s, home() + u"/.claude"_s));
    }
    const QStringList before = contentSnapshot(m_root->path());
    const std::optional<SkillFailure> failure = m_store->remove(record);
    QCOMPARE(failure ? failure->description() : QString(), error);
    QCOMPARE(contentSnapshot(m_root->path()), before);
}

// A removal in a project waits its turn for the project's lock after checking the copy; a file written
// into the copy meanwhile keeps the copy, its record and its lock entry.
void TestSkillInstall::removalKeepsFilesWrittenWhileItWaited()
{
    const QString project = m_root->filePath(u"project"_s);
    QVERIFY(installIntoProject(project));
    const ManagedSkill record = m_store->installed().first();
    const QString copy = project + u"/.claude/skills/pdf-tools"_s;
    // Kept as bytes, to show later that the entry was left alone or put back without any change to
    // the file.
    const QByteArray locked = readFile(project + u"/lumarin.lock.json"_s);

    // Another program holds the project folder's lock, and writes into the copy before it lets go.
    const Fd held(::open(QFile::encodeName(project).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The lock is taken before the removal starts, so the removal is certain to meet it.
    QCOMPARE(::flock(held.get(), LOCK_EX), 0);
    // Writes and unlocks from another thread, since remove blocks this one. The 300 ms give the
    // removal time to check the copy and begin to wait. Writing comes before unlocking, so the
    // file is there once the removal goes on.
    QFuture<bool> writer = QtConcurrent::run([&held, copy] {
        QThread::msleep(300);
        const bool written = writeFile(copy + u"/my-notes.md"_s, "mine\n");
        ::flock(held.get(), LOCK_UN);
        return written;
    });
    const std::optional<SkillFailure> failure = m_store->remove(record);
    // Waits for the thread, which uses the descriptor held here, and shows that the file was
    // really written.
    QVERIFY(writer.result());
    QVERIFY(failure);
    QCOMPARE(failure->description(),
        u"Files have changed since installation. Lumarin won't delete edited files. Review the folder manually."_s);
    QCOMPARE(readFile(copy + u"/my-notes.md"_s), QByteArray("mine\n"));
    QCOMPARE(m_store->installed().size(), 1);
    QCOMPARE(readFile(project + u"/lumarin.lock.json"_s), locked);
    // Only the skills folder may be left. A copy moved aside and not put back would show up here
    // as a hidden folder.
    QCOMPARE(QDir(project + u"/.claude"_s).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{u"skills"_s});
}

// The points at which a removal can be killed, in the order of its steps: intent, project lock,
// manifest, move, delete. The last value is no death at all but a removal that another process is
// still working on.
enum class RemovalKilled {
    BeforeItsIntentWasWritten,
    AfterTheLock,
    AfterTheRecords,
    AfterTheMove,
    WhileDeleting,
    StillGoing
};

void TestSkillInstall::killedRemovalIsSettledAtTheNextLoad_data()
{
    QTest::addColumn<RemovalKilled>("killed");
    // The move is the turning point. Before it the copy is whole and the removal is undone; after
    // it the removal is carried through.
    QTest::addColumn<bool>("removed"); // the copy, its record and its lock entry are gone
    QTest::newRow("between making its intent and writing it") << RemovalKilled::BeforeItsIntentWasWritten << false;
    QTest::newRow("after the lock, before the manifest") << RemovalKilled::AfterTheLock << false;
    QTest::newRow("after the records, before the move") << RemovalKilled::AfterTheRecords << false;
    QTest::newRow("after the move, before deleting") << RemovalKilled::AfterTheMove << true;
    QTest::newRow("half-way through deleting") << RemovalKilled::WhileDeleting << true;
    QTest::newRow("a removal that is still going") << RemovalKilled::StillGoing << false;
}

// A removal in a project killed at each point between its intent and its end: the next load leaves the
// copy, its record and the project's lock in agreement, and no half-deleted copy in the project.
void TestSkillInstall::killedRemovalIsSettledAtTheNextLoad()
{
    QFETCH(RemovalKilled, killed);
    QFETCH(bool, removed);
    const QString project = m_root->filePath(u"project"_s);
    QVERIFY(installIntoProject(project));
    const ManagedSkill record = m_store->installed().first();
    const QString copy = project + u"/.claude/skills/pdf-tools"_s;
    const QString aside = project + u"/.claude/.lumarin-removed-KILLED"_s;
    const QByteArray lockedText = readFile(project + u"/lumarin.lock.json"_s);

    // Whether the removal had changed anything yet. In the two excluded cases the lock, the
    // manifest and the copy are still as installed.
    const bool started = killed != RemovalKilled::StillGoing && killed != RemovalKilled::BeforeItsIntentWasWritten;
    if (started)
        QCOMPARE(ProjectLock::change(project, {record}, {}), std::nullopt); // the lock goes first
    // From here each condition includes all later points, so the state builds up step by step.
    // AfterTheRecords gets the lock and manifest changes, AfterTheMove also the rename.
    if (started && killed != RemovalKilled::AfterTheLock)
        QCOMPARE(SkillManifest::write(m_store->manifestPath(), {}), std::nullopt);
    if (killed == RemovalKilled::AfterTheMove || killed == RemovalKilled::WhileDeleting)
        QVERIFY(QDir().rename(copy, aside));
    // Part of the copy is gone, so it no longer matches its digest. Settling must finish the
    // deletion anyway and not treat the folder as edited.
    if (killed == RemovalKilled::WhileDeleting)
        QVERIFY(QDir(aside + u"/docs"_s).removeRecursively());
    // The run writes down how far it got: its records written, then its copy aside.
    const bool moved = killed == RemovalKilled::AfterTheMove || killed == RemovalKilled::WhileDeleting;
    // The flags say whether the records were written, that this is a removal, and whether the copy
    // is aside. AfterTheLock gives false, true, false; AfterTheRecords gives true, true, false;
    // WhileDeleting gives true, true, true.
    const SkillIntent intent{u"KILLED"_s, {{u".lumarin-removed-KILLED"_s, record, record.digest}},
        started && killed != RemovalKilled::AfterTheLock, true, moved};
    const QString intents = QFileInfo(m_store->manifestPath()).path() + u"/intents"_s;
    // An empty file stands for a run killed between creating its intent and filling it. It names
    // no copy, so nothing can be undone from it, and it must simply be cleared away.
    QVERIFY(writeFile(intents + u"/KILLED.json"_s,
        killed == RemovalKilled::BeforeItsIntentWasWritten ? QByteArray() : QJsonDocument(intent.toJson()).toJson()));
    QFile live(intents + u"/KILLED.json"_s);
    if (killed == RemovalKilled::StillGoing) {
        // A running removal is recognised by the lock on its intent. The file object lives to the
        // end of the test, so the lock is still held while the next store loads. Such a lock also
        // excludes other openings of the file within the same process.
        QVERIFY(live.open(QIODevice::ReadWrite));
        QCOMPARE(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
    }

    // Loading happens in the constructor, and with it the settling of runs that were cut short.
    InstalledSkillStore next(home());
    QCOMPARE(next.installed().size(), removed ? 0 : 1);
    QCOMPARE(QFileInfo::exists(copy), !removed);
    QVERIFY(!QFileInfo::exists(aside));
    const auto lock = ProjectLock::decode(readFile(project + u"/lumarin.lock.json"_s));
    QVERIFY(lock);
    QCOMPARE(lock->size(), removed ? 0 : 1);
    if (!removed) {
        QCOMPARE(InstalledSkill::state(next.installed().first(), home()), InstalledSkill::State::Intact);
        // Compared byte by byte: when the entry had already been taken out, putting it back must
        // restore the very same file.
        QCOMPARE(readFile(project + u"/lumarin.lock.json"_s), lockedText);
    }
    // A settled intent is deleted, or it would be handled again at each load. The intent of a live
    // run must stay, because that run still needs it.
    QCOMPARE(QFileInfo::exists(intents + u"/KILLED.json"_s), killed == RemovalKilled::StillGoing);
}

// The two runs leave similar traces, a whole copy in a hidden folder, but ask for different care:
// one could wrongly take out a lock entry, the other wrongly add a record.
enum class OtherHomeKilled { RemovalAfterTheMove, InstallationBeforeTheMove };

void TestSkillInstall::anotherHomesKilledRunLeavesThisHomesCopyAlone_data()
{
    QTest::addColumn<OtherHomeKilled>("killed");
    QTest::newRow("a removal killed once its copy was aside") << OtherHomeKilled::RemovalAfterTheMove;
    QTest::newRow("an installation killed before its move") << OtherHomeKilled::InstallationBeforeTheMove;
}

// Two homes share one project. The other home's run was killed; before that home loads again, this
// home installs the same version for the same agent. Settling the other home's run must neither take
// this copy's entry off the project's lock nor give the other home a record of a copy it never placed.
void TestSkillInstall::anotherHomesKilledRunLeavesThisHomesCopyAlone()
{
    QFETCH(OtherHomeKilled, killed);
    const QString project = m_root->filePath(u"project"_s);
    QVERIFY(installIntoProject(project));
    const ManagedSkill mine = m_store->installed().first();
    const QString copy = project + u"/.claude/skills/pdf-tools"_s;
    const QString lockPath = project + u"/lumarin.lock.json"_s;
    const QByteArray lockedText = readFile(lockPath);

    // What the other home's killed run left: its intent, and beside the agent's skills folder either the
    // copy it had moved aside or the copy it had staged, both exactly this version.
    const QString otherHome = m_root->filePath(u"other-home"_s);
    // Created before the intent is written, so it has nothing to settle. It is used to learn where
    // the other home keeps its manifest.
    InstalledSkillStore other(otherHome);
    ManagedSkill theirs = mine;
    // Same project, agent and version, and only the id differs. It is what tells the two homes'
    // records apart, in the upper-case form that installed records have.
    theirs.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString aside = u".lumarin-removed-KILLED"_s;
    QVERIFY(QDir().mkpath(project + u"/.claude/"_s + aside));
    // Copies the contents of all four files, so this folder has the same digest as the installed
    // copy and can't be told from it by its contents.
    for (const QString &file : {u"SKILL.md"_s, u"scripts/run.sh"_s, u"docs/a.md"_s, u".hidden"_s})
        QVERIFY(writeFile(project + u"/.claude/"_s + aside + u'/' + file, readFile(copy + u'/' + file)));
    const bool removal = killed == OtherHomeKilled::RemovalAfterTheMove;
    // The records were not written, in either case. A removal carries the digest of its copy,
    // while an installation leaves it empty. The intent is what decides how the same folder is
    // understood.
    const SkillIntent intent{u"KILLED"_s, {{aside, theirs, removal ? theirs.digest : QString()}}, false, removal};
    const QString intents = QFileInfo(other.manifestPath()).path() + u"/intents"_s;
    QVERIFY(QDir().mkpath(intents));
    QVERIFY(writeFile(intents + u"/KILLED.json"_s, QJsonDocument(intent.toJson()).toJson()));

    InstalledSkillStore next(otherHome);
    // The leftover folder belongs to the killed run and is cleared, while the copy in place
    // belongs to this home and stays.
    QVERIFY(!QFileInfo::exists(project + u"/.claude/"_s + aside));
    QCOMPARE(InstalledSkill::state(mine, home()), InstalledSkill::State::Intact);
    // The lock lists this version and the copy exists, yet the other home did not place it and
    // must not claim it.
    QCOMPARE(next.installed().size(), 0);
    QCOMPARE(readFile(lockPath), lockedText);
}

void TestSkillInstall::stageFileRules()
{
    QTemporaryDir stage;
    const Fd fd(::open(QFile::encodeName(stage.path()).constData(), O_RDONLY | O_DIRECTORY));
    const QString origin = u"https://api.github.com/repos/o/n/git/blobs/x"_s;
    // Stages a file and returns the failure without its prefix, or an empty string on success. The
    // prefix is cut by length and not compared.
    const auto failureOf = [&](const QString &path) {
        const auto failure = SecureSkillFS::stageFile(path, "data", fd.get(), origin);
        return failure ? failure->description().mid(blocked.size()) : QString();
    };

    // The folder scripts does not exist yet, so staging creates it on the way, with the private
    // mode checked next.
    QCOMPARE(failureOf(u"scripts/run.sh"_s), QString());
    QCOMPARE(modeOf(stage.filePath(u"scripts"_s)), 0700);
    QCOMPARE(modeOf(stage.filePath(u"scripts/run.sh"_s)), 0600);
    // The same path and bytes a second time. Even an identical file is refused, so each staged
    // path is written once.
    QCOMPARE(failureOf(u"scripts/run.sh"_s), u"Refusing to replace a staged file."_s);

    // The link lies inside the staging folder and leads out of it. Following it would create the
    // file b in the outside folder, which is checked as well.
    QVERIFY(QFile::link(outside(), stage.filePath(u"a"_s)));
    QCOMPARE(failureOf(u"a/b"_s), u"Refusing to follow a directory link."_s);
    QVERIFY(!QFileInfo::exists(outside() + u"/b"_s));
    // An absolute path, a step upwards and a file under .git. All three must be rejected as paths,
    // before any folder is created for them.
    for (const QString &path : {u"/abs"_s, u"x/../y"_s, u".git/config"_s})
        QCOMPARE(failureOf(path), u"Invalid internal file path."_s);
}

void TestSkillInstall::parentRefusesLinksAndCreatesNothingWhenAsked()
{
    // A home without any agent folder, unlike the one from init, so it shows whether parent
    // creates them.
    QTemporaryDir fresh;
    QVERIFY(!SecureSkillFS::parent(AgentFolders::place(SkillTarget::Claude, fresh.path(), false), false));
    QVERIFY(!QFileInfo::exists(fresh.filePath(u".claude"_s)));
    // The same call with creating allowed makes both levels, .claude and .claude/skills, and each
    // gets mode 0700.
    QVERIFY(SecureSkillFS::parent(AgentFolders::place(SkillTarget::Claude, fresh.path(), false), true));
    QCOMPARE(modeOf(fresh.filePath(u".claude"_s)), 0700);
    QCOMPARE(modeOf(fresh.filePath(u".claude/skills"_s)), 0700);

    // Even with creating allowed, parent must not make the skills folder behind the link.
    QVERIFY(QFile::link(outside(), fresh.filePath(u".cursor"_s)));
    QVERIFY(!SecureSkillFS::parent(AgentFolders::place(SkillTarget::Cursor, fresh.path(), false), true));
    QVERIFY(!QFileInfo::exists(outside() + u"/skills"_s));

    // A link occupies its name, so a new folder can't be put there.
    QVERIFY(!SecureSkillFS::isVacant(u".cursor"_s, ::open(QFile::encodeName(fresh.path()).constData(), O_RDONLY)));
}

// git keeps an NFC and an NFD spelling of one name as two files, and names with colons: both digests,
// of the proven bytes and of the written folder, must order them the same way.
void TestSkillInstall::namesGitKeepsApartAreInstalledAndVerified()
{
    // One code point for the accented letter, the bytes c3 a9 in UTF-8. The name below uses a
    // plain e followed by a combining accent, the bytes 65 cc 81. They look the same but git
    // stores two entries.
    const QString composed = u"caf\u00e9.md"_s;
    const QString decomposed = u"cafe\u0301.md"_s;
    FakeGitRepository twins;
    twins.addFile(
        u"skills/notes/SKILL.md"_s, "---\nname: notes\ndescription: Notes in two spellings\n---\nRead both.\n");
    // Added out of order and with folders in both spellings. An ordering that treats the spellings
    // as equal, or sorts the colon differently, would make the two digests disagree.
    for (const QString &name :
        {decomposed, composed, u"a:b.md"_s, u"a.md"_s, u"caf\u00e9/x.md"_s, u"cafe\u0301/x.md"_s})
        twins.addFile(u"skills/notes/"_s + name, name.toUtf8() + '\n');
    twins.commit();
    m_github.serveRepository(u"octo/twins"_s, twins);

    // Goes through the steps by hand because prepare always inspects octo/pdf.
    awaitTask(m_installer->inspect(u"octo/twins"_s));
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    for (SkillTarget target : SkillTargets::all)
        m_installer->setTargetSelected(target, target == SkillTarget::Claude);
    awaitTask(m_installer->reviewSelected());
    m_installer->setApprovedRisk(true);
    install();
    QVERIFY2(m_installer->status()->error().isEmpty(), qPrintable(m_installer->status()->error()));
    const QString copy = home() + u"/.claude/skills/notes/"_s;
    // Each file contains its own name, so if the two spellings fell together or were swapped, at
    // least one of these comparisons would fail.
    QCOMPARE(readFile(copy + composed), composed.toUtf8() + '\n');
    QCOMPARE(readFile(copy + decomposed), decomposed.toUtf8() + '\n');
    // Intact means that the digest of the folder on disk equals the recorded one, which depends on
    // both using the same order.
    QCOMPARE(InstalledSkill::state(m_store->installed().first(), home()), InstalledSkill::State::Intact);
}

void TestSkillInstall::digestLimitsAndFormat()
{
    QTemporaryDir folder;
    const auto sha
        = [](const QByteArray &bytes) { return QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, bytes)); };
    // An empty folder is valid, and its digest is the hash of no text at all. It is not the same
    // as the null result for a folder that can't be accepted.
    QCOMPARE(DirectoryDigest::of(folder.path()), sha(""));

    QVERIFY(writeFile(folder.filePath(u"SKILL.md"_s), "skill"));
    QVERIFY(writeFile(folder.filePath(u"scripts/run.sh"_s), "run"));
    // The hashed text has one line per entry, joined by line breaks without one at the end.
    // Folders have a marker in place of a hash, and SKILL.md sorts before scripts because capitals
    // come first in byte order.
    const QString text = u"SKILL.md:"_s + sha("skill") + u"\nscripts:<directory>\nscripts/run.sh:"_s + sha("run");
    QCOMPARE(DirectoryDigest::of(folder.path()), sha(text.toUtf8()));

    // The size limit is inclusive: 2,000,000 bytes are accepted and one byte more gives no digest
    // at all, not a partial one.
    QVERIFY(writeFile(folder.filePath(u"big"_s), QByteArray(2'000'000, 'x')));
    QVERIFY(DirectoryDigest::of(folder.path()));
    QVERIFY(writeFile(folder.filePath(u"big"_s), QByteArray(2'000'001, 'x')));
    QCOMPARE(DirectoryDigest::of(folder.path()), std::nullopt);
    // The oversized file has to go, or the count checks below would fail because of its size.
    QVERIFY(QFile::remove(folder.filePath(u"big"_s)));

    for (int i = 0; i < 197; ++i) // with SKILL.md, scripts and run.sh: 200 entries
        QVERIFY(writeFile(folder.filePath(u"f%1"_s.arg(i)), ""));
    QVERIFY(DirectoryDigest::of(folder.path()));
    // The entry limit is inclusive too: 200 are accepted, and this is number 201. Folders count as
    // entries, as scripts does here.
    QVERIFY(writeFile(folder.filePath(u"f197"_s), ""));
    QCOMPARE(DirectoryDigest::of(folder.path()), std::nullopt);

    QTemporaryDir linked;
    // A link anywhere in the folder leaves it without a digest, since the link's target could
    // change without the folder changing.
    QVERIFY(QFile::link(outside(), linked.filePath(u"l"_s)));
    QCOMPARE(DirectoryDigest::of(linked.path()), std::nullopt);
    QVERIFY(QFile::link(folder.path(), linked.filePath(u"whole"_s)));
    QCOMPARE(DirectoryDigest::of(linked.filePath(u"whole"_s)), std::nullopt);
}

// Runs the tests under a QCoreApplication, which provides the event loop for the network and the
// timers without needing a display. The moc include follows because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSkillInstall)
#include "tst_skillinstall.moc"
