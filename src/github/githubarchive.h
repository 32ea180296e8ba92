// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubfailure.h"
#include "platform/cancellation.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QTemporaryFile>

#include <memory>

// A repository's files at one commit in one request: the API's `tarball` endpoint, which answers with
// exactly one redirect, followed only to codeload.github.com and without the token. The gzip stream
// goes into a private temporary file, never into memory, and stops at `maxBytes`.
namespace GitHubArchive {

// One API request, counted against the allowance; the download from codeload is not. An empty
// `commit` asks for the default branch's newest commit, whichever that is when GitHub answers.
[[nodiscard]] QCoro::Task<Expected<std::unique_ptr<QTemporaryFile>, GitHubFailure>> fetch(
    QString repository, QString commit, QString token, qint64 maxBytes, Cancellation cancellation);
// Whether a redirect may be followed for an archive: https on codeload.github.com's standard port.
[[nodiscard]] bool allowsRedirect(const QUrl &target);

} // namespace GitHubArchive
