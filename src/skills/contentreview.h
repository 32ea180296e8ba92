#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A second look at a skill before it is installed: every file an agent would read, searched for what
// hides from a person reading it (invisible characters, comments Markdown viewers hide, long encoded
// runs) and for lines that download and run code or read credentials. Pure: verified bytes in,
// findings out; nothing is sent anywhere.
namespace ContentReview {

inline constexpr qint64 maxBytes = 4'000'000;
inline constexpr qsizetype maxFiles = 300;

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
    QList<Finding> findings;    // by file in the order given, then by line
    QStringList binaryFiles;    // listed as "can't be reviewed here"
    bool skillFileOnly = false; // the skill was too large; only SKILL.md was read
    bool operator==(const Result &) const = default;
};

// Whether a skill of these files is reviewed whole, or SKILL.md alone.
[[nodiscard]] bool reviewsWhole(qsizetype fileCount, qint64 totalBytes);
// The findings over `files`; `skillFileOnly` records that the caller gave SKILL.md alone.
[[nodiscard]] Result review(const QList<File> &files, bool skillFileOnly);
// The lines around `line` (1-based) of a text file, numbered, with invisible characters written out
// as "⟨U+202E⟩" so they can be seen.
[[nodiscard]] QString excerpt(const QByteArray &bytes, int line, int context = 6);

} // namespace ContentReview
