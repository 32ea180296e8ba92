// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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

struct Finding {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(QString file MEMBER file FINAL)
    Q_PROPERTY(int line MEMBER line FINAL)

public:
    QString text; // the sentence shown, with FILE:LINE where there is one
    QString file; // empty for a finding about the whole skill
    int line = 0;
    bool operator==(const Finding &) const = default;
};

struct Result {
    QList<Finding> findings;     // by file in the order given, then by line
    QStringList binaryFiles;     // not UTF-8 text: listed as "can't be reviewed here"
    QStringList unfinishedFiles; // text the patterns couldn't read to the end: listed the same way,
                                 // so the review never calls a file clean that it didn't finish
    QStringList links;           // of a folder on disk, never followed: listed as "a link, not followed",
                                 // and, their targets unread, never called clean either
    bool operator==(const Result &) const = default;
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
