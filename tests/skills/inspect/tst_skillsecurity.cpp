// SPDX-License-Identifier: MIT
#include "github/githubnames.h"
#include "skills/core/skillnames.h"
#include "skills/core/skilltarget.h"
#include "skills/inspect/skillsecurity.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString skillFile(const QString &header)
{
    return u"---\n"_s + header + u"\n---\n# Body\n"_s;
}

QList<SkillSourceFile> files(const QStringList &paths)
{
    QList<SkillSourceFile> list;
    for (const QString &path : paths)
        list.append({path, QString(40, u'0'), 1});
    return list;
}

const QString scriptsNote
    = u"Contains executable scripts. Installed skills may run commands later when invoked by an agent."_s;
const QString codeNote = u"Contains code files. Review their contents before giving an agent permission to run them."_s;
const QString fallbackNote = u"No obvious risky patterns found in SKILL.md. This is not a security guarantee."_s;

} // namespace

class TestSkillSecurity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validRepo_data();
    void validRepo();
    void gitObjectId_data();
    void gitObjectId();
    void safeName_data();
    void safeName();
    void safeRelative_data();
    void safeRelative();
    void frontmatter_data();
    void frontmatter();
    void warnings_data();
    void warnings();
    void targetsMapAndSort();
};

void TestSkillSecurity::validRepo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("owner/repo") << u"owner/repo"_s << true;
    QTest::newRow("dots, underscores, digits") << u"my.org/skills_v2"_s << true;
    QTest::newRow("100-character halves") << QString(100, u'a') + u'/' + QString(100, u'b') << true;
    QTest::newRow("101-character owner") << QString(101, u'a') + u"/b"_s << false;
    QTest::newRow("101-character name") << u"a/"_s + QString(101, u'b') << false;
    QTest::newRow("extra segment") << u"owner/repo/extra"_s << false;
    QTest::newRow("empty name") << u"owner/"_s << false;
    QTest::newRow("empty owner") << u"/repo"_s << false;
    QTest::newRow("two dots") << u"owner/re..po"_s << false;
    QTest::newRow("dot-dot name") << u"owner/.."_s << false;
    QTest::newRow("space") << u"owner/re po"_s << false;
    QTest::newRow("trailing line feed") << u"owner/repo\n"_s << false;
    QTest::newRow("query") << u"owner/repo?x=1"_s << false;
    QTest::newRow("non-ASCII letter") << u"owner/répo"_s << false;
}

void TestSkillSecurity::validRepo()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(GitHubNames::validRepository(text), valid);
}

void TestSkillSecurity::gitObjectId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("40 hex digits") << u"0123456789abcdef0123456789abcdef01234567"_s << true;
    QTest::newRow("upper case") << u"0123456789ABCDEF0123456789abcdef01234567"_s << false;
    QTest::newRow("39 digits") << QString(39, u'a') << false;
    QTest::newRow("41 digits") << QString(41, u'a') << false;
    QTest::newRow("64 digits") << QString(64, u'a') << false;
    QTest::newRow("a path") << u"../../../../user"_s + QString(24, u'a') << false;
    QTest::newRow("trailing line feed") << QString(40, u'a') + u'\n' << false;
    QTest::newRow("a branch name") << u"main"_s << false;
}

void TestSkillSecurity::gitObjectId()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(GitHubNames::gitObjectId(text), valid);
}

void TestSkillSecurity::safeName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");
    QTest::newRow("pdf-tools") << u"pdf-tools"_s << true;
    QTest::newRow("digits") << u"v2"_s << true;
    QTest::newRow("64 characters") << QString(64, u'a') << true;
    QTest::newRow("65 characters") << QString(65, u'a') << false;
    QTest::newRow("capitals") << u"PDF-tools"_s << false;
    QTest::newRow("leading hyphen") << u"-pdf"_s << false;
    QTest::newRow("trailing hyphen") << u"pdf-"_s << false;
    QTest::newRow("doubled hyphen") << u"pdf--tools"_s << false;
    QTest::newRow("underscore") << u"pdf_tools"_s << false;
    QTest::newRow("dot-dot") << u".."_s << false;
    QTest::newRow("slash") << u"a/b"_s << false;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("trailing line feed") << u"pdf\n"_s << false;
}

void TestSkillSecurity::safeName()
{
    QFETCH(QString, text);
    QFETCH(bool, safe);
    QCOMPARE(SkillNames::safeName(text), safe);
}

void TestSkillSecurity::safeRelative_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain file") << u"SKILL.md"_s << true;
    QTest::newRow("nested") << u"scripts/run.sh"_s << true;
    QTest::newRow("hidden folders") << u".github/workflows/ci.yml"_s << true;
    QTest::newRow("name starting with .git") << u".gitignore"_s << true;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("absolute") << u"/etc/passwd"_s << false;
    QTest::newRow("doubled slash") << u"a//b"_s << false;
    QTest::newRow("trailing slash") << u"a/"_s << false;
    QTest::newRow("dot segment") << u"./a"_s << false;
    QTest::newRow("dot-dot segment") << u"a/../b"_s << false;
    QTest::newRow("only dot-dot") << u".."_s << false;
    QTest::newRow("backslash") << u"a\\b"_s << false;
    QTest::newRow("backslash escape") << u"..\\..\\x"_s << false;
    QTest::newRow("NUL") << QString(u"a\0b"_s) << false;
    QTest::newRow("escape") << u"a\x1b[2Jb.md"_s << false;
    QTest::newRow("right-to-left override") << u"invoice\u202Efdp.sh"_s << false;
    QTest::newRow("zero-width space") << u"SKILL\u200B.md"_s << false;
    QTest::newRow("line separator") << u"a\u2028b"_s << false;
    QTest::newRow("accented letters are fine") << u"docs/café.md"_s << true;
    QTest::newRow("git folder") << u".git/config"_s << false;
    QTest::newRow("nested git folder") << u"sub/.git"_s << false;
}

void TestSkillSecurity::safeRelative()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(SkillNames::safeRelative(path), safe);
}

void TestSkillSecurity::frontmatter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name"); // null: no front matter
    QTest::addColumn<QString>("description");

    QTest::newRow("plain") << skillFile(u"name: pdf-tools\ndescription: Work with PDFs"_s) << u"pdf-tools"_s
                           << u"Work with PDFs"_s;
    QTest::newRow("CR LF line endings") << u"---\r\nname: pdf-tools\r\ndescription: Work with PDFs\r\n---\r\nBody"_s
                                        << u"pdf-tools"_s << u"Work with PDFs"_s;
    QTest::newRow("single-quoted name") << skillFile(u"name: 'pdf-tools'\ndescription: x"_s) << u"pdf-tools"_s
                                        << u"x"_s;
    QTest::newRow("double-quoted description")
        << skillFile(u"name: a\ndescription: \"Quoted: yes\""_s) << u"a"_s << u"Quoted: yes"_s;
    QTest::newRow("mismatched quotes kept") << skillFile(u"name: a\ndescription: \"x'"_s) << u"a"_s << u"\"x'"_s;
    QTest::newRow("second colon kept") << skillFile(u"name: a\ndescription: Use: carefully"_s) << u"a"_s
                                       << u"Use: carefully"_s;
    QTest::newRow("spaces and tabs around key") << skillFile(u" \tname\t : a\ndescription:x"_s) << u"a"_s << u"x"_s;
    QTest::newRow("later name wins") << skillFile(u"name: first\nname: second\ndescription: x"_s) << u"second"_s
                                     << u"x"_s;
    QTest::newRow("other keys ignored") << skillFile(
        u"license: MIT\nname: a\n\nnot a pair\ndescription: x\nallowed-tools: Bash"_s)
                                        << u"a"_s << u"x"_s;
    QTest::newRow("1024-character description")
        << skillFile(u"name: a\ndescription: "_s + QString(1024, u'd')) << u"a"_s << QString(1024, u'd');
    QTest::newRow("1025-character description")
        << skillFile(u"name: a\ndescription: "_s + QString(1025, u'd')) << QString() << QString();
    QTest::newRow("name with a space") << skillFile(u"name: pdf tools\ndescription: x"_s) << QString() << QString();
    QTest::newRow("no description") << skillFile(u"name: a"_s) << QString() << QString();
    QTest::newRow("empty description") << skillFile(u"name: a\ndescription:   "_s) << QString() << QString();
    QTest::newRow("no closing delimiter") << u"---\nname: a\ndescription: x\n"_s << QString() << QString();
    QTest::newRow("closing delimiter without line feed")
        << u"---\nname: a\ndescription: x\n---"_s << QString() << QString();
    QTest::newRow("blank line before the header")
        << u"\n"_s + skillFile(u"name: a\ndescription: x"_s) << QString() << QString();
    QTest::newRow("empty text") << u""_s << QString() << QString();
}

void TestSkillSecurity::frontmatter()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const auto parsed = SkillSecurity::frontmatter(text);
    QCOMPARE(parsed.has_value(), !name.isNull());
    if (parsed) {
        QCOMPARE(parsed->name, name);
        QCOMPARE(parsed->description, description);
    }
}

void TestSkillSecurity::warnings_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("scripts, code and sudo, in that order") << QStringList{u"SKILL.md"_s, u"scripts/a.txt"_s,
        u"b.py"_s} << u"Run SUDO make"_s << QStringList{scriptsNote, codeNote, u"Mentions administrator privileges"_s};
    QTest::newRow("neutral skill") << QStringList{u"SKILL.md"_s} << u"Write clear prose."_s
                                   << QStringList{fallbackNote};
    QTest::newRow("curl at the very end") << QStringList{u"SKILL.md"_s} << u"then curl"_s << QStringList{fallbackNote};
    QTest::newRow("json is not code") << QStringList{u"notes.json"_s} << u""_s << QStringList{fallbackNote};
    QTest::newRow("capitalised extension is not code")
        << QStringList{u"RUN.SH"_s} << u""_s << QStringList{fallbackNote};
    QTest::newRow("a file called scripts.md is no scripts folder")
        << QStringList{u"scripts.md"_s} << u""_s << QStringList{fallbackNote};
    QTest::newRow("every table row in table order")
        << QStringList{u"SKILL.md"_s} << u"pip install x; npm install y; API_KEY; sudo rm; rm -rf /; curl https://x"_s
        << QStringList{u"Downloads commands or content from the internet"_s,
               u"Contains potentially destructive file-removal instructions"_s, u"Mentions administrator privileges"_s,
               u"Mentions API keys or credentials"_s, u"May install additional software dependencies"_s,
               u"May install Python dependencies"_s};
}

void TestSkillSecurity::warnings()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, sample);
    QFETCH(QStringList, notes);
    QCOMPARE(SkillSecurity::warnings(files(paths), sample), notes);
}

void TestSkillSecurity::targetsMapAndSort()
{
    QCOMPARE(SkillTargets::fromRawValue(u"Claude Code"_s), SkillTarget::Claude);
    QCOMPARE(SkillTargets::fromRawValue(u"claude code"_s), std::nullopt);
    QCOMPARE(SkillTargets::pathComponent(SkillTarget::Codex), u".agents/skills"_s);
    QCOMPARE(SkillTargets::sortedByRawValue({SkillTarget::Cursor, SkillTarget::Codex, SkillTarget::Claude}),
        (QList<SkillTarget>{SkillTarget::Claude, SkillTarget::Codex, SkillTarget::Cursor}));
}

QTEST_GUILESS_MAIN(TestSkillSecurity)
#include "tst_skillsecurity.moc"
