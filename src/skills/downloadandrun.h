#pragma once

#include <QByteArrayView>

#include <cstdint>

// Whether one line of a script or of a document's code runs code it downloads: curl or wget piped
// into a shell or an interpreter (also past other pipes, with sudo, env or an absolute path), fed to
// one through process substitution, `-c "$(curl …)"` or eval, or saved and then run; and PowerShell's
// iwr … | iex and iex (New-Object Net.WebClient).DownloadString(…). Every check reads the line a
// bounded number of times, so no line, however long or crafted, makes it slow.
namespace DownloadAndRun {

enum class Verdict { Runs, Clean, Unfinished }; // Unfinished: the engine gave up; never read as clean

// `line` is a logical line as the shell reads it: continuation lines already joined.
[[nodiscard]] Verdict shellLine(QByteArrayView line, uint32_t stepsPerSearch);
[[nodiscard]] Verdict powerShellLine(QByteArrayView line, uint32_t stepsPerSearch);
// Whether the line downloads into a file, which a following line may then run.
[[nodiscard]] bool savesFile(QByteArrayView line);

} // namespace DownloadAndRun
