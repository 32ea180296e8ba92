// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>

// A second look at a skill before it is installed: every file an agent would read, searched for what
// hides from a person reading it (invisible and control characters, comments that rendered pages
// hide, long encoded runs) and for lines that download and run code or read credentials. Pure:
// verified bytes in, findings out; nothing is sent anywhere.
namespace ContentReview {

// Per file and kind; past it one finding says how many more there are.
inline constexpr int maxFindingsPerKind = 20;

struct File {
    QString path; // relative to the skill's folder
    QByteArray bytes;
};

// How much a finding asks of the user.
inline const QString worthALook = QStringLiteral("worth a look");     // what can run, leak or hide
inline const QString forTheRecord = QStringLiteral("for the record"); // ordinary setup, said once

struct Finding {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(QString file MEMBER file FINAL)
    Q_PROPERTY(int line MEMBER line FINAL)
    Q_PROPERTY(QString rule MEMBER rule FINAL)
    Q_PROPERTY(QString level MEMBER level FINAL)

public:
    QString text; // the sentence shown, with FILE:LINE where there is one
    QString file; // empty for a finding about the whole skill
    int line = 0;
    QString rule;  // stable: "download-and-run", "hidden-markdown"…; the same finding keeps it across versions
    QString level; // worthALook or forTheRecord
    bool operator==(const Finding &) const = default;
};

// Each rule once, with what its findings say and how much they ask: for the SARIF log's rule table.
struct Rule {
    QString id;
    QString description;
    QString level;
};
[[nodiscard]] const QList<Rule> &rules();

struct Result {
    QList<Finding> findings;     // those worth a look first, then by file in the order given, then by line
    QStringList binaryFiles;     // images, fonts, programs, dense binary data: listed as "can't be reviewed here"
    QStringList archives;        // their entry names listed in the findings, never unpacked: not reviewed either
    QStringList unfinishedFiles; // text the patterns couldn't read to the end: listed the same way,
                                 // so the review never calls a file clean that it didn't finish
    QStringList links;           // of a folder on disk, never followed: listed as "a link, not followed",
                                 // and, their targets unread, never called clean either
    bool operator==(const Result &) const = default;
    // Every file that was not read to the end, for whatever reason.
    [[nodiscard]] QStringList unreviewed() const { return binaryFiles + archives + unfinishedFiles + links; }
    [[nodiscard]] qsizetype count(const QString &level) const
    {
        return std::count_if(findings.begin(), findings.end(), [&level](const Finding &f) { return f.level == level; });
    }
};

// How much work one pattern may do on one search; tests lower it to show an unfinished search.
struct Limits {
    uint32_t stepsPerSearch = 10'000'000;
};

[[nodiscard]] Result review(const QList<File> &files, const Limits &limits = {});
// The lines around `line` (1-based, counted as an editor counts them) of a text file, numbered,
// with invisible characters written out as "⟨U+202E⟩" so they can be seen.
[[nodiscard]] QString excerpt(const QByteArray &bytes, int line, int context = 6);

} // namespace ContentReview
