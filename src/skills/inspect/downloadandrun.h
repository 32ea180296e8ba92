// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

class BytePattern;
class PatternSearch;

// Whether a line of a script or of a document's code runs code it downloads. It is read by what the
// download reaches, not by a list of runners: a downloader (curl, wget, wget2, fetch, aria2c, an
// interpreter told to fetch a URL) whose output is piped into anything but a file or a known harmless
// filter (jq, grep, head, sha256sum, tar…) runs it; so does a downloader inside a command
// substitution that is not a plain variable's value or a printer's argument, one inside a `-c`/`-e`
// program, and a downloaded file that a later command (on the line, or on one of the next lines)
// runs; and PowerShell's iwr … | iex and iex (New-Object Net.WebClient).DownloadString(…). A false
// alarm costs a look; a miss costs a user's computer, so every doubt counts as running. Every check
// reads the line a bounded number of times, so no line, however long or crafted, makes it slow.
namespace DownloadAndRun {

struct Command; // one command of a line, between its separators

// Reads a file's logical lines in order, remembering what earlier lines saved, for a few lines.
class Reader
{
public:
    // `line` is a logical line as the shell reads it: continuation lines already joined. True when it
    // runs a download, or runs a file an earlier line downloaded (`runsEarlier` then tells which
    // line's index, as passed in `index`).
    // `mayDownload` says whether the line names a downloader at all, as the function of that name does.
    // In a table's row, where a bar also ends a cell, only a pipe into a shell, an interpreter or a
    // command that runs the next one (sudo, xargs) runs the download (`cellBars`).
    [[nodiscard]] bool runs(
        QByteArrayView line, qsizetype index, qsizetype *runsEarlier, bool mayDownload, bool cellBars = false);
    // Whether a file an earlier line downloaded may still be run: only then does a line without a
    // downloader need reading.
    [[nodiscard]] bool remembers() const { return !m_saved.isEmpty() || !m_held.isEmpty() || !m_aliases.isEmpty(); }

private:
    bool runsCommands(const std::vector<Command> &commands, bool reads, bool cellBars, QList<QByteArray> &savedHere,
        qsizetype *runsEarlier) const;
    static bool runsHeld(QByteArrayView line, const QList<QByteArray> &held);

    QList<QByteArray> m_saved; // names of files downloaded by recent lines
    qsizetype m_savedAt = -1;
    QList<QByteArray> m_held; // names of variables that hold a download's text
    qsizetype m_heldAt = -1;
    QList<std::pair<QByteArray, QByteArray>> m_aliases; // variables named after a downloader: c=curl
    int m_linesSinceSaved = 0;
};

// Whether a line is worth reading at all: it names a downloader or a fetching call.
[[nodiscard]] bool mayDownload(QByteArrayView line);
// The same words, found in a whole text in one pass.
[[nodiscard]] const BytePattern &downloadWords();
// A single command line read alone, as a code span or a table cell holds it.
[[nodiscard]] bool shellLine(QByteArrayView line);
[[nodiscard]] bool powerShellLine(PatternSearch &search, QByteArrayView line);

} // namespace DownloadAndRun
