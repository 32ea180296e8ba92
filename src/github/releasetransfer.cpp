// SPDX-License-Identifier: MIT
#include "releasetransfer.h"

#include "github/filehop.h"
#include "github/githubreleaseredirects.h"
#include "github/githubrequests.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Downloads one release asset into a temporary file and follows redirects by hand. The session
// does not follow them itself, so fetch() sees each 3xx, resolves its Location and asks
// GitHubReleaseRedirects before going on. Each hop uses a new request from hop() and a new file in
// temporaryFolder(), which also clears old leftovers. The caller gets the file only when the last
// status is 200.
QNetworkAccessManager &session()
{
    static QNetworkAccessManager *const manager = GitHubRequests::createSession();
    return *manager;
}

// A fresh GET for every hop: no Authorization, no Accept, and no compression, so the bytes hashed
// are exactly the bytes GitHub serves.
QNetworkRequest hop(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(120'000);
    request.setRawHeader("User-Agent", "Lumarin/0.3");
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QString ReleaseTransfer::temporaryFolder()
{
    const QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Lumarin"_s;
    const QString folder = parent + u"/downloads"_s;
    QDir().mkpath(folder);
    // Checked before the permissions and the clean-up, because both would otherwise act on the
    // link's target.
    if (QFileInfo(parent).isSymLink() || QFileInfo(folder).isSymLink())
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    const QStringList leftovers{u"download-*"_s, u"archive-*"_s};
    for (const QFileInfo &left : QDir(folder).entryInfoList(leftovers, QDir::Files | QDir::Hidden)) {
        // The day of grace spares files that another running process may still be filling.
        if (!left.isSymLink() && left.lastModified() < dayAgo)
            QFile::remove(left.filePath());
    }
    return folder;
}

QCoro::Task<ReleaseTransfer> ReleaseTransfer::fetch(QUrl url, qint64 advertisedSize)
{
    ReleaseTransfer transfer;
    // hops counts the redirects already followed, so at most maxHops + 1 requests are sent; a
    // redirect after that is returned as the final status.
    for (int hops = 0;; ++hops) {
        const QString folder = temporaryFolder();
        if (folder.isEmpty()) {
            transfer.transportError = u"The folder for downloads in progress is a symbolic link."_s;
            co_return transfer;
        }
        // A new file per hop keeps a redirect's body out of the asset; the old one is deleted when
        // its pointer goes out of scope.
        auto file = std::make_unique<QTemporaryFile>(folder + u"/download-XXXXXX"_s);
        if (!file->open()) {
            transfer.transportError = file->errorString();
            co_return transfer;
        }
        const FileHop answer = co_await FileHop::get(session(), hop(url), file.get(), advertisedSize);
        if (answer.exceeded) {
            // The status has not been copied from the answer yet, so it is set here. The partial
            // file is not handed over and is deleted.
            transfer.status = 200;
            transfer.exceededSize = true;
            co_return transfer;
        }
        if (answer.transportError) {
            transfer.transportError = answer.transportError;
            co_return transfer;
        }
        transfer.status = answer.status;
        if (isRedirect(transfer.status) && hops < GitHubReleaseRedirects::maxHops) {
            const QUrl next = url.resolved(QUrl(QString::fromUtf8(answer.location), QUrl::StrictMode));
            if (GitHubReleaseRedirects::allows(next)) {
                url = next;
                continue;
            }
        }
        if (transfer.status == 200)
            transfer.file = std::move(file);
        co_return transfer;
    }
}
