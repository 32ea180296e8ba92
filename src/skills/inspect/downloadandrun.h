// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

class PatternSearch;

// Whether one line of a script or of a document's code runs code it downloads: curl or wget piped
// into a shell or an interpreter (also past other pipes, with sudo, env or an absolute path), fed to
// one through process substitution, `-c "$(curl …)"` or eval, or saved and then run; and PowerShell's
// iwr … | iex and iex (New-Object Net.WebClient).DownloadString(…). Every check reads the line a
// bounded number of times, so no line, however long or crafted, makes it slow.
namespace DownloadAndRun {

// `line` is a logical line as the shell reads it: continuation lines already joined. A search the
// engine couldn't finish is left in `search`, which the caller must then not read as clean.
[[nodiscard]] bool shellLine(PatternSearch &search, QByteArrayView line);
[[nodiscard]] bool powerShellLine(PatternSearch &search, QByteArrayView line);
// Whether the line downloads into a file, which a following line may then run.
[[nodiscard]] bool savesFile(QByteArrayView line);

} // namespace DownloadAndRun
