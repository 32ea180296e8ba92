// SPDX-License-Identifier: MIT
#include "github/githubnames.h"
#include "skills/core/skillnames.h"
#include "skills/core/skilltarget.h"
#include "skills/inspect/skillformat.h"
#include "skills/inspect/skillsecurity.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Wraps a header in the two "---" lines and adds a short body. The header needs no final line
// feed, as one is put before the closing line. A header that ends in "\n" therefore leaves a blank
// line there, which the block rows below rely on being dropped.
QString skillFile(const QString &header)
{
    return u"---\n"_s + header + u"\n---\n# Body\n"_s;
}

// Entries differ only in their path, so a row of warnings_data can change the outcome through its
// paths and its sample text alone.
QList<SkillSourceFile> files(const QStringList &paths)
{
    QList<SkillSourceFile> list;
    for (const QString &path : paths)
        list.append({path, QString(40, u'0'), 1});
    return list;
}

// The notes are compared for equality as whole strings, so a change of wording, even of
// punctuation, in the text shown to users has to be made here too.
const QString scriptsNote
    = u"Contains executable scripts. Installed skills may run commands later when invoked by an agent."_s;
const QString codeNote = u"Contains code files. Review their contents before giving an agent permission to run them."_s;
// This note stands alone: the rows expect it only when no other note applies.
const QString fallbackNote = u"No obvious risky patterns found in SKILL.md. This is not a security guarantee."_s;

} // namespace

// Qt Test runs the private slots in the order declared. Before a test it calls the slot of the
// same name ending in _data, then runs the test once for each row that slot added. A renamed test
// therefore loses its rows unless its _data slot is renamed with it.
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
    void frontmatterKeepsEveryField_data();
    void frontmatterKeepsEveryField();
    void formatWarnings_data();
    void formatWarnings();
    void warnings_data();
    void warnings();
    // Has no _data slot, so it runs once with its values written in place.
    void targetsMapAndSort();
};

// The column names and types have to match the QFETCH calls in validRepo, and each row streams its
// values in the order the columns were added.
void TestSkillSecurity::validRepo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("owner/repo") << u"owner/repo"_s << true;
    QTest::newRow("dots, underscores, digits") << u"my.org/skills_v2"_s << true;
    // Both halves sit exactly at the limit, giving 201 characters with the slash. The limit is
    // thus per half, not on the whole text.
    QTest::newRow("100-character halves") << QString(100, u'a') + u'/' + QString(100, u'b') << true;
    // At 103 characters this is shorter than the accepted row above, so only the limit on the
    // owner can refuse it.
    QTest::newRow("101-character owner") << QString(101, u'a') + u"/b"_s << false;
    QTest::newRow("101-character name") << u"a/"_s + QString(101, u'b') << false;
    QTest::newRow("extra segment") << u"owner/repo/extra"_s << false;
    QTest::newRow("empty name") << u"owner/"_s << false;
    QTest::newRow("empty owner") << u"/repo"_s << false;
    // Single dots pass, as in "my.org" above; two in a row are refused even inside a longer name.
    QTest::newRow("two dots") << u"owner/re..po"_s << false;
    QTest::newRow("dot-dot name") << u"owner/.."_s << false;
    QTest::newRow("space") << u"owner/re po"_s << false;
    // In many regular expression engines "$" also matches just before a final line feed. This row
    // fails if the check is anchored that way instead of at the true end.
    QTest::newRow("trailing line feed") << u"owner/repo\n"_s << false;
    QTest::newRow("query") << u"owner/repo?x=1"_s << false;
    // "é" counts as a letter in Unicode, so a check built on QChar::isLetter would wrongly accept
    // this name.
    QTest::newRow("non-ASCII letter") << u"owner/répo"_s << false;
}

void TestSkillSecurity::validRepo()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(GitHubNames::validRepository(text), valid);
}

// The accepted form is exactly 40 hexadecimal digits in lower case. Each refused row breaks the
// length, the case or the alphabet.
void TestSkillSecurity::gitObjectId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("40 hex digits") << u"0123456789abcdef0123456789abcdef01234567"_s << true;
    // The same 40 digits as the accepted row with six letters raised, so case is the only reason
    // to refuse it.
    QTest::newRow("upper case") << u"0123456789ABCDEF0123456789abcdef01234567"_s << false;
    QTest::newRow("39 digits") << QString(39, u'a') << false;
    QTest::newRow("41 digits") << QString(41, u'a') << false;
    // Git's SHA-256 object ids have this length, yet only the 40-digit form is accepted.
    QTest::newRow("64 digits") << QString(64, u'a') << false;
    // The path part has 16 characters and the padding 24, which makes 40. The length is right, so
    // the refusal has to come from the dots, slashes and letters beyond "f".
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

// Names are lower-case letters and digits with single hyphens between them, at most 64 characters.
// Both sides of that limit have a row.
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

// Paths are judged as text, segment by segment. Nothing here creates the files, so the result
// can't depend on what exists on disk.
void TestSkillSecurity::safeRelative_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain file") << u"SKILL.md"_s << true;
    QTest::newRow("nested") << u"scripts/run.sh"_s << true;
    QTest::newRow("hidden folders") << u".github/workflows/ci.yml"_s << true;
    // Shares its first four characters with ".git" but is accepted, while the ".git" rows at the
    // end are refused. The check has to compare whole segments, not prefixes.
    QTest::newRow("name starting with .git") << u".gitignore"_s << true;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("absolute") << u"/etc/passwd"_s << false;
    QTest::newRow("doubled slash") << u"a//b"_s << false;
    QTest::newRow("trailing slash") << u"a/"_s << false;
    QTest::newRow("dot segment") << u"./a"_s << false;
    QTest::newRow("dot-dot segment") << u"a/../b"_s << false;
    QTest::newRow("only dot-dot") << u".."_s << false;
    // Windows treats a backslash as a separator, so it is refused everywhere rather than taken as
    // part of a file name.
    QTest::newRow("backslash") << u"a\\b"_s << false;
    QTest::newRow("backslash escape") << u"..\\..\\x"_s << false;
    // The _s literal takes its length from the compiler, so the string keeps all three characters.
    // Built from a plain pointer it would end at the NUL and test only "a".
    QTest::newRow("NUL") << QString(u"a\0b"_s) << false;
    // The bytes after "a" are the terminal sequence that clears the screen, which a path printed
    // to a console would trigger.
    QTest::newRow("escape") << u"a\x1b[2Jb.md"_s << false;
    // U+202E makes the text after it display from right to left, so this shell script would be
    // shown as "invoicehs.pdf".
    QTest::newRow("right-to-left override") << u"invoice\u202Efdp.sh"_s << false;
    // The extra character has no width, so the path looks the same as "SKILL.md" while naming a
    // different file.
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

// Rows cover both ways a header is read: as YAML, and key by key when YAML refuses the whole. A
// row that expects no result gives a null name and a null description.
void TestSkillSecurity::frontmatter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name"); // null: no front matter
    QTest::addColumn<QString>("description");

    QTest::newRow("plain") << skillFile(u"name: pdf-tools\ndescription: Work with PDFs"_s) << u"pdf-tools"_s
                           << u"Work with PDFs"_s;
    // Written out in full because skillFile joins with bare line feeds. No "\r" may be left at the
    // end of a value.
    QTest::newRow("CR LF line endings") << u"---\r\nname: pdf-tools\r\ndescription: Work with PDFs\r\n---\r\nBody"_s
                                        << u"pdf-tools"_s << u"Work with PDFs"_s;
    QTest::newRow("single-quoted name") << skillFile(u"name: 'pdf-tools'\ndescription: x"_s) << u"pdf-tools"_s
                                        << u"x"_s;
    QTest::newRow("double-quoted description")
        << skillFile(u"name: a\ndescription: \"Quoted: yes\""_s) << u"a"_s << u"Quoted: yes"_s;
    // Quotes come off only as a matching pair. This value opens with a double quote and ends with
    // a single one, so both stay as text.
    QTest::newRow("mismatched quotes kept") << skillFile(u"name: a\ndescription: \"x'"_s) << u"a"_s << u"\"x'"_s;
    // YAML doesn't allow ": " inside an unquoted value, so the line is split at its first colon
    // and the rest is kept whole.
    QTest::newRow("second colon kept") << skillFile(u"name: a\ndescription: Use: carefully"_s) << u"a"_s
                                       << u"Use: carefully"_s;
    // YAML needs a space after the colon to see a key in "description:x"; reading by line has to
    // manage without it.
    QTest::newRow("spaces and tabs around key") << skillFile(u" \tname\t : a\ndescription:x"_s) << u"a"_s << u"x"_s;
    QTest::newRow("later name wins") << skillFile(u"name: first\nname: second\ndescription: x"_s) << u"second"_s
                                     << u"x"_s;
    QTest::newRow("other keys ignored") << skillFile(
        u"license: MIT\nname: a\n\nnot a pair\ndescription: x\nallowed-tools: Bash"_s)
                                        << u"a"_s << u"x"_s;
    QTest::newRow("1024-character description")
        << skillFile(u"name: a\ndescription: "_s + QString(1024, u'd')) << u"a"_s << QString(1024, u'd');
    // One character over the limit loses the whole result, name included; the description is not
    // cut to fit.
    QTest::newRow("1025-character description")
        << skillFile(u"name: a\ndescription: "_s + QString(1025, u'd')) << QString() << QString();
    QTest::newRow("name with a space") << skillFile(u"name: pdf tools\ndescription: x"_s) << QString() << QString();
    QTest::newRow("no description") << skillFile(u"name: a"_s) << QString() << QString();
    QTest::newRow("empty description") << skillFile(u"name: a\ndescription:   "_s) << QString() << QString();
    QTest::newRow("no closing delimiter") << u"---\nname: a\ndescription: x\n"_s << QString() << QString();
    // The closing "---" counts only with a line feed after it, so a text that ends right at the
    // delimiter has no front matter.
    QTest::newRow("closing delimiter without line feed")
        << u"---\nname: a\ndescription: x\n---"_s << QString() << QString();
    // The opening "---" has to be the very first thing in the text.
    QTest::newRow("blank line before the header")
        << u"\n"_s + skillFile(u"name: a\ndescription: x"_s) << QString() << QString();
    QTest::newRow("empty text") << u""_s << QString() << QString();

    // As skill authors write YAML, read as a YAML reader reads it.
    QTest::newRow("folded, stripped (>-)")
        << skillFile(u"name: deck-builder\ndescription: >-\n  Builds slide decks from an outline.\n  Use when the user "
                     u"asks for a deck,\n  slides or a presentation.\nlicense: Apache-2.0"_s)
        << u"deck-builder"_s
        << u"Builds slide decks from an outline. Use when the user asks for a deck, slides or a presentation."_s;
    // Folding turns a single line break into a space and a blank line into one line feed. Plain
    // ">" also keeps one line feed at the end, where ">-" keeps none.
    QTest::newRow("folded (>) keeps one line end")
        << skillFile(u"name: a\ndescription: >\n  Reviews pull requests\n  for style.\n\n  Never merges.\n"_s) << u"a"_s
        << u"Reviews pull requests for style.\nNever merges.\n"_s;
    QTest::newRow("literal (|)") << skillFile(u"name: a\ndescription: |\n  First line.\n  Second line.\n"_s) << u"a"_s
                                 << u"First line.\nSecond line.\n"_s;
    // The first line sets the indentation to two spaces, and only that much is removed. The list
    // items, indented by four, keep two.
    QTest::newRow("literal, stripped (|-)")
        << skillFile(u"name: a\ndescription: |-\n  Use for:\n    - invoices\n    - receipts"_s) << u"a"_s
        << u"Use for:\n  - invoices\n  - receipts"_s;
    QTest::newRow("double-quoted with escapes") << skillFile(
        u"name: pptx\ndescription: \"Use when the user says \\\"deck,\\\" \\\"slides\\\" or \\u201cpitch\\u201d.\""_s)
                                                << u"pptx"_s
                                                << u"Use when the user says \"deck,\" \"slides\" or \u201cpitch\u201d."_s;
    QTest::newRow("single-quoted with a doubled quote")
        << skillFile(u"name: a\ndescription: 'It''s for: PDFs'"_s) << u"a"_s << u"It's for: PDFs"_s;
    QTest::newRow("plain, continued on indented lines")
        << skillFile(u"name: a\ndescription: Analyses CSV files and\n  draws charts from them.\nallowed-tools: Read"_s)
        << u"a"_s << u"Analyses CSV files and draws charts from them."_s;
    QTest::newRow("plain, on the next line")
        << skillFile(u"name: a\ndescription:\n  Writes release notes."_s) << u"a"_s << u"Writes release notes."_s;
    // A "#" after a space starts a comment, and the apostrophe in it must not be taken for an
    // opening quote.
    QTest::newRow("comment after a plain name")
        << skillFile(u"name: pdf-tools # the folder's name\ndescription: x"_s) << u"pdf-tools"_s << u"x"_s;
    // The limit applies to the decoded text of a block just as it does to a value on one line.
    QTest::newRow("1,068 characters in a literal block are over the limit")
        << skillFile(u"name: a\ndescription: |-\n  "_s + QString(1068, u'd')) << QString() << QString();
    // YAML reads a bare "~" as null, which counts as no description, not as a text of one
    // character.
    QTest::newRow("null description") << skillFile(u"name: a\ndescription: ~"_s) << QString() << QString();
    // Without the tag the value would be text as well; the tag itself must not end up in the
    // description.
    QTest::newRow("text by its tag") << skillFile(u"name: a\ndescription: !!str 2024 release notes"_s) << u"a"_s
                                     << u"2024 release notes"_s;
    QTest::newRow("a binary is no description")
        << skillFile(u"name: a\ndescription: !!binary RmlsbHMgUERGIGZvcm1z"_s) << QString() << QString();
    // The words after the tag aren't used as a description either: a tag that names something
    // other than text rules the value out.
    QTest::newRow("a Python object is no description")
        << skillFile(u"name: a\ndescription: !!python/object/apply:os.system Fills PDF forms"_s) << QString()
        << QString();
    QTest::newRow("a list is no description")
        << skillFile(u"name: a\ndescription:\n  - one\n  - two"_s) << QString() << QString();
    // Only keys at the top level count, so the nested name leaves the header without one.
    QTest::newRow("a name only inside metadata is no name")
        << skillFile(u"description: x\nmetadata:\n  name: a"_s) << QString() << QString();

    // Headers YAML refuses, read key by key as before.
    QTest::newRow("unquoted second colon beside a folded block")
        << skillFile(u"name: a\ndescription: Use when: the user asks\nmetadata:\n  short-description: >-\n    Ask"_s)
        << u"a"_s << u"Use when: the user asks"_s;
    // The second colon in argument-hint makes YAML refuse the header as a whole. The description
    // is still read as a block; taken as the rest of its line it would be ">-".
    QTest::newRow("another key refused, the folded block still YAML")
        << skillFile(u"name: a\ndescription: >-\n  Folded\n  text.\nargument-hint: <file>: the file to read"_s)
        << u"a"_s << u"Folded text."_s;
    QTest::newRow("tab-indented metadata")
        << skillFile(u"name: a\ndescription: x\nmetadata:\n\tauthor: someone"_s) << u"a"_s << u"x"_s;
    // The anchor is dropped from the name, but "*n" stays as two characters of text and isn't
    // replaced by "a".
    QTest::newRow("an alias is never expanded") << skillFile(u"name: &n a\ndescription: *n"_s) << u"a"_s << u"*n"_s;
    // A block YAML refuses has no value a reader could give: its indicator is not its text.
    QTest::newRow("folded block indented with tabs")
        << skillFile(u"name: a\ndescription: >-\n\tBuilds slide decks\n\tfrom an outline."_s) << QString() << QString();
    QTest::newRow("literal block indented with tabs")
        << skillFile(u"name: a\ndescription: |\n\tFirst line.\n\tSecond line.\nlicense: MIT"_s) << QString()
        << QString();
    // The first line sets the indentation to three spaces, so the second, with two, falls outside
    // the block and YAML refuses it. The comment after ">" must not hide that a block starts here.
    QTest::newRow("folded block whose second line is less indented")
        << skillFile(u"name: a\ndescription: > # keep short\n   Reviews pull requests\n  for style."_s) << QString()
        << QString();
    // The hooks value alone has 70,000 characters, more than the 65,536 of 64 KiB. Name and
    // description are still found, and the folded block is still folded.
    QTest::newRow("header over 64 KiB") << skillFile(
        u"name: a\ndescription: >-\n  Big\n  header.\nhooks: \""_s + QString(70'000, u'h') + u'"')
                                        << u"a"_s << u"Big header."_s;
}

// Handles both kinds of row: those with a name compare the parsed values, those with a null name
// only check that nothing came back.
void TestSkillSecurity::frontmatter()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const auto parsed = SkillSecurity::frontmatter(text);
    // Testing for null keeps "no result expected" apart from an expected empty name. A failed
    // QCOMPARE returns at once, so the values below are compared only when both sides agree.
    QCOMPARE(parsed.has_value(), !name.isNull());
    if (parsed) {
        QCOMPARE(parsed->name, name);
        QCOMPARE(parsed->description, description);
    }
}

// Besides the values, the rows check readByLine, which lists the keys whose value was taken as the
// rest of the line because YAML refused it.
void TestSkillSecurity::frontmatterKeepsEveryField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QStringList>("readByLine");

    // Mixes plain text, a nested map, a quoted number and lists of maps. The colon in "git:*" has
    // no space after it, so the whole header is still valid YAML.
    const QString header
        = u"name: pdf-tools\ndescription: Fills PDF forms\nlicense: Complete terms in LICENSE.txt\n"
          u"allowed-tools: Read Grep Bash(git:*)\nmetadata:\n  author: example-org\n  version: \"1.0\"\n"
          u"compatibility: Needs poppler-utils\nhooks:\n  PreToolUse:\n    - matcher: Bash\n"
          u"      hooks:\n        - type: command\n          command: ./check.sh\n"
          u"context: fork\nagent: general-purpose\nuser-invocable: false"_s;
    // Lists become QVariantList and maps QVariantMap at each depth, matching the nesting of the
    // hooks key above.
    const QVariantMap hooks{{u"PreToolUse"_s,
        QVariantList{QVariantMap{{u"matcher"_s, u"Bash"_s},
            {u"hooks"_s, QVariantList{QVariantMap{{u"type"_s, u"command"_s}, {u"command"_s, u"./check.sh"_s}}}}}}}};
    // Scalars stay text: "false" and "1.0" are expected as strings, not as a bool and a number.
    const QVariantMap every{{u"name"_s, u"pdf-tools"_s}, {u"description"_s, u"Fills PDF forms"_s},
        {u"license"_s, u"Complete terms in LICENSE.txt"_s}, {u"allowed-tools"_s, u"Read Grep Bash(git:*)"_s},
        {u"metadata"_s, QVariantMap{{u"author"_s, u"example-org"_s}, {u"version"_s, u"1.0"_s}}},
        {u"compatibility"_s, u"Needs poppler-utils"_s}, {u"hooks"_s, hooks}, {u"context"_s, u"fork"_s},
        {u"agent"_s, u"general-purpose"_s}, {u"user-invocable"_s, u"false"_s}};
    QTest::newRow("YAML") << skillFile(header) << every << QStringList();

    QVariantMap lineRead = every;
    // The value keeps its second colon. Just this key is read by line; metadata and hooks must
    // still come back nested.
    lineRead.insert(u"argument-hint"_s, u"<form>: the form to fill"_s);
    QTest::newRow("one key refused") << skillFile(header + u"\nargument-hint: <form>: the form to fill"_s) << lineRead
                                     << QStringList{u"argument-hint"_s};
    // YAML lets list items start in the same column as their key. With the description forcing the
    // key-by-key reading, "- Read" and "- Grep" must still be gathered under allowed-tools.
    QTest::newRow("a list at its key's indentation")
        << skillFile(u"name: a\ndescription: Use when: asked\nallowed-tools:\n- Read\n- Grep"_s)
        << QVariantMap{{u"name"_s, u"a"_s}, {u"description"_s, u"Use when: asked"_s},
               {u"allowed-tools"_s, QVariantList{u"Read"_s, u"Grep"_s}}}
        << QStringList{u"description"_s};
    QVariantMap deep{{u"name"_s, u"a"_s}, {u"description"_s, u"x"_s},
        {u"metadata"_s, QString(QString(17, u'[') + QString(17, u']'))}};
    // With 17 opening brackets the value is one level too deep, so it comes back as its 34
    // characters of text and the key is listed as read by line.
    QTest::newRow("nested deeper than 16")
        << skillFile(u"name: a\ndescription: x\nmetadata: "_s + QString(17, u'[') + QString(17, u']')) << deep
        << QStringList{u"metadata"_s};
    // The anchored list is read as a list, while the value that refers to it stays as written,
    // brackets included. Nested aliases can therefore not multiply into a huge value.
    QVariantMap laughs{{u"name"_s, u"a"_s}, {u"description"_s, u"x"_s}, {u"a"_s, QVariantList{u"lol"_s, u"lol"_s}},
        {u"b"_s, u"[*a,*a,*a]"_s}};
    QTest::newRow("aliases refused, never expanded")
        << skillFile(u"name: a\ndescription: x\na: &a [\"lol\",\"lol\"]\nb: [*a,*a,*a]"_s) << laughs
        << QStringList{u"b"_s};
    // The last value given for a key counts even when it can't be read, so "Linux" must not come
    // back in its place. The key is missing from the fields, and from readByLine too.
    QTest::newRow("a block YAML refuses has no value")
        << skillFile(u"name: a\ndescription: x\ncompatibility: Linux\ncompatibility: |\n\tNeeds poppler-utils"_s)
        << QVariantMap{{u"name"_s, u"a"_s}, {u"description"_s, u"x"_s}} << QStringList();
}

// QVERIFY leaves the test when there is no result, which keeps the dereferences below it valid.
void TestSkillSecurity::frontmatterKeepsEveryField()
{
    QFETCH(QString, text);
    QFETCH(QVariantMap, fields);
    QFETCH(QStringList, readByLine);
    const auto parsed = SkillSecurity::frontmatter(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->fields, fields);
    QCOMPARE(parsed->readByLine, readByLine);
}

// Each header goes through frontmatter first, so it has to hold a name and description that are
// accepted there. The notes are the complete expected list, and an extra one fails the row.
void TestSkillSecurity::formatWarnings_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("the format's own fields")
        << u"name: pdf\ndescription: x\nlicense: MIT\ncompatibility: Linux\nmetadata:\n  a: b\nallowed-tools: Read"_s
        << u"pdf"_s << QStringList();
    // The undefined fields share one note and are sorted by name: the header starts with
    // user-invocable, which the note puts last.
    QTest::newRow("Claude Code's fields")
        << u"name: pdf\ndescription: x\nuser-invocable: false\ncontext: fork\n"
           u"hooks:\n  Stop: []\nargument-hint: \"[file]\""_s
        << u"pdf"_s
        << QStringList{u"The front matter has fields the Agent Skills format doesn't "
                       u"define: “argument-hint”, “context”, “hooks” and “user-invocable”."_s};
    QTest::newRow("folder named otherwise")
        << u"name: vercel-react-best-practices\ndescription: x"_s << u"react-best-practices"_s
        << QStringList{
               u"Folder name “react-best-practices” differs from the skill's name “vercel-react-best-practices”."_s};
    // A null folder switches off the comparison with the skill's name.
    QTest::newRow("a root skill has no folder of its own")
        << u"name: pdf\ndescription: x"_s << QString() << QStringList();
    QTest::newRow("500-character compatibility")
        << u"name: pdf\ndescription: x\ncompatibility: "_s + QString(500, u'c') << u"pdf"_s << QStringList();
    QTest::newRow("501-character compatibility")
        << u"name: pdf\ndescription: x\ncompatibility: "_s + QString(501, u'c') << u"pdf"_s
        << QStringList{u"“compatibility” has 501 characters; the Agent Skills format allows 500."_s};
    // A reader sees one character in a consonant with its vowel sign; the format counts code points.
    const QString hindi = QString(u"पीडीएफ़ फ़ॉर्म भरता है और हस्ताक्षर जोड़ता है। "_s).repeated(30).trimmed();
    // Thirty copies of a 47-character sentence, less the trimmed space, make 1409. The front
    // matter is still accepted, as it counts characters as a reader sees them. The numbers go
    // through QLocale so that the digit grouping matches the machine's settings.
    QTest::newRow("a Hindi description within the limit as read, over it as the format counts")
        << u"name: pdf\ndescription: "_s + hindi << u"pdf"_s
        << QStringList{u"“description” has %1 characters; the Agent Skills format allows %2."_s.arg(
               QLocale().toString(1409), QLocale().toString(1024))};
    QTest::newRow("a Hindi compatibility over the limit as the format counts")
        << u"name: pdf\ndescription: x\ncompatibility: "_s + hindi.left(501) << u"pdf"_s
        << QStringList{u"“compatibility” has 501 characters; the Agent Skills format allows 500."_s};
    // Both tab-indented lines go with their key, so they aren't reported a second time as lines
    // that belong to no key.
    QTest::newRow("a block indented with tabs is left out")
        << u"name: pdf\ndescription: Fills PDF forms\ncompatibility: >-\n\tNeeds poppler-utils\n\tand Python 3."_s
        << u"pdf"_s
        << QStringList{u"The front matter isn't valid YAML: the block under “compatibility” can't be read, so it was "
                       u"left out."_s};
    QTest::newRow("a description given twice")
        << u"name: pdf\ndescription: Fills PDF forms.\nlicense: MIT\ndescription: Fills and signs PDF forms."_s
        << u"pdf"_s
        << QStringList{u"The front matter gives “description” more than once; the last is read, and readers that "
                       u"refuse such a header read none."_s};
    // The first description could only be read by line, but the second replaces it. The repetition
    // is therefore the only thing noted.
    QTest::newRow("a description given twice, read by line")
        << u"name: pdf\ndescription: Use: forms\ndescription: >-\n  Fills\n  forms."_s << u"pdf"_s
        << QStringList{u"The front matter gives “description” more than once; the last is read, and readers that "
                       u"refuse such a header read none."_s};
    // Without indentation the second line isn't a continuation, and without a colon it isn't a
    // key, so it is dropped and quoted in the note.
    QTest::newRow("a description wrapped without indenting its next line")
        << u"name: pdf\ndescription: Fills PDF forms\nand signs them.\nlicense: MIT"_s << u"pdf"_s
        << QStringList{u"The front matter isn't valid YAML: the line “and signs them.” belongs to no key, so it was "
                       u"left out."_s};
    // "..." ends a YAML document. That line and the sentence after it make the 2 in the note;
    // "license: MIT" is a key again and isn't counted.
    QTest::newRow("a header of two documents")
        << u"name: pdf\ndescription: Fills PDF forms\n...\nFills and signs PDF forms.\nlicense: MIT"_s << u"pdf"_s
        << QStringList{u"The front matter isn't valid YAML: 2 lines (the first “...”) belong to no key, so they were "
                       u"left out."_s};
    QTest::newRow("two keys read by line, in the order met")
        << u"name: pdf\ndescription: Use: always\nlicense: See: LICENSE"_s << u"pdf"_s
        << QStringList{u"The front matter isn't valid YAML: “description” and “license” were read as the rest of "
                       u"their lines."_s};
}

// The folder is passed in beside the parsed header, since the text of a skill doesn't say where it
// is stored.
void TestSkillSecurity::formatWarnings()
{
    QFETCH(QString, header);
    QFETCH(QString, folder);
    QFETCH(QStringList, notes);
    const auto front = SkillSecurity::frontmatter(skillFile(header));
    QVERIFY(front);
    QCOMPARE(SkillFormat::warnings(*front, folder), notes);
}

void TestSkillSecurity::warnings_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QStringList>("notes");

    // "scripts/a.txt" counts for its folder and "b.py" for its extension. "SUDO" shows that the
    // sample is matched without regard to case.
    QTest::newRow("scripts, code and sudo, in that order") << QStringList{u"SKILL.md"_s, u"scripts/a.txt"_s,
        u"b.py"_s} << u"Run SUDO make"_s << QStringList{scriptsNote, codeNote, u"Mentions administrator privileges"_s};
    QTest::newRow("neutral skill") << QStringList{u"SKILL.md"_s} << u"Write clear prose."_s
                                   << QStringList{fallbackNote};
    QTest::newRow("curl at the very end") << QStringList{u"SKILL.md"_s} << u"then curl"_s << QStringList{fallbackNote};
    // ".json" begins with ".js", so this row fails if extensions are matched by their start.
    QTest::newRow("json is not code") << QStringList{u"notes.json"_s} << u""_s << QStringList{fallbackNote};
    // Extensions are compared with regard to case, unlike the words in the sample.
    QTest::newRow("capitalised extension is not code")
        << QStringList{u"RUN.SH"_s} << u""_s << QStringList{fallbackNote};
    QTest::newRow("a file called scripts.md is no scripts folder")
        << QStringList{u"scripts.md"_s} << u""_s << QStringList{fallbackNote};
    // The sample names its six triggers in exactly the reverse of the expected order, so the notes
    // must follow the table and not the text. With notes found, the fallback is left out.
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

// Raw values match only in their exact case, and an unknown one gives nullopt rather than a
// default target. Sorting goes by the raw value. The expected list is in parentheses because the
// preprocessor would otherwise split the macro's arguments at the commas inside the braces.
void TestSkillSecurity::targetsMapAndSort()
{
    QCOMPARE(SkillTargets::fromRawValue(u"Claude Code"_s), SkillTarget::Claude);
    QCOMPARE(SkillTargets::fromRawValue(u"claude code"_s), std::nullopt);
    QCOMPARE(SkillTargets::sortedByRawValue({SkillTarget::Cursor, SkillTarget::Codex, SkillTarget::Claude}),
        (QList<SkillTarget>{SkillTarget::Claude, SkillTarget::Codex, SkillTarget::Cursor}));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because a Q_OBJECT class defined in a .cpp file needs its generated code compiled in
// the same file.
QTEST_GUILESS_MAIN(TestSkillSecurity)
#include "tst_skillsecurity.moc"
