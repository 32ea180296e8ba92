// SPDX-License-Identifier: MIT
#include "apppackagesecurity.h"

#include "platform/digest.h"
#include "platform/graphemes.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AppPackageSecurity {

namespace {

// Characters a listing shows as nothing, or exactly like a plain space: controls, format characters
// (the right-to-left override can disguise an extension, a zero-width space hides between letters),
// line and paragraph separators, every space but U+0020 (a no-break space looks like one), and the
// fillers that draw nothing.
bool hasHiddenCharacter(const QString &name)
{
    static constexpr std::array blankLetters{U'\u115F', U'\u1160', U'\u2800', U'\u3164', U'\uFFA0'};
    for (const char32_t scalar : name.toUcs4()) {
        switch (QChar::category(scalar)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        case QChar::Separator_Space:
            if (scalar != U' ')
                return true;
            break;
        default:
            if (std::ranges::find(blankLetters, scalar) != blankLetters.end())
                return true;
        }
    }
    return false;
}

// For a download folder on another file system than the temporary file, or a temporary file that
// can't carry the marks: an unnamed file inside the folder receives the bytes and the marks, and
// appears under its name only once complete, and never over another.
Saved copyIntoFolder(const QString &from, const QByteArray &name, int directoryFd, const Marker &mark)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const Fd source(::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    if (!source || ::fstat(source.get(), &info) != 0)
        return Saved::Failed;
    // Having no name, the file vanishes when its descriptor closes, so each early return below
    // leaves nothing behind in the folder.
    const Fd target(::openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!target)
        return Saved::Failed;
    // sendfile may copy less than asked and moves `offset` on by itself, hence the loop. A result
    // of 0 before st_size is reached means the source has become shorter, which counts as a
    // failure and not as a finished copy.
    for (off_t offset = 0; offset < info.st_size;) {
        if (::sendfile(target.get(), source.get(), &offset, size_t(info.st_size - offset)) <= 0)
            return Saved::Failed;
    }
    // Marking comes before fsync, so the flush covers the marks too, and before linkat, so no
    // unmarked file shows up under the name.
    if (!mark(target.get()))
        return Saved::NotMarked;
    if (::fsync(target.get()) != 0)
        return Saved::Failed;
    // The entry in /proc is a symbolic link to the open file; AT_SYMLINK_FOLLOW makes linkat link
    // that file and not the entry. linkat refuses an existing name, which settles a race for it.
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(target.get());
    if (::linkat(AT_FDCWD, procPath.constData(), directoryFd, name.constData(), AT_SYMLINK_FOLLOW) != 0)
        return errno == EEXIST ? Saved::NameTaken : Saved::Failed;
    // The source goes last, when the copy already has its name. A failed removal leaves a spare
    // temporary file but doesn't turn the save into a failure.
    QFile::remove(from);
    return Saved::Done;
}

} // namespace

bool safeFileName(const QString &name)
{
    // The file system counts bytes: the name, and the alternate name a clash gives it, must fit.
    if (Graphemes::count(name) > maxNameLength || QFile::encodeName(name).size() > maxNameBytes)
        return false;
    // A leading "-" makes the name an option to every command later run on the file, a leading "."
    // hides it, and a space at either end can't be seen in a listing.
    if (name.isEmpty() || name.startsWith(u'.') || name.startsWith(u'-') || name.startsWith(u' ')
        || name.endsWith(u' '))
        return false;
    for (const QString &forbidden : {u"/"_s, u"\\"_s, u".."_s, u":"_s}) {
        if (name.contains(forbidden))
            return false;
    }
    return !hasHiddenCharacter(name);
}

bool expectedSignature(const QString &path, const QString &type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    const auto startsWith
        = [&head](const char *bytes, qsizetype size) { return head.startsWith(QByteArrayView(bytes, size)); };
    if (type == u"zip"_s)
        return startsWith("PK\x03\x04", 4) || startsWith("PK\x05\x06", 4);
    if (type == u"pkg"_s)
        return startsWith("xar!", 4);
    if (type == u"dmg"_s) {
        const qint64 length = file.size();
        return length >= 512 && file.seek(length - 512) && file.read(4) == "koly";
    }
    // An ELF program carrying the AppImage type-2 mark ("AI" and 2) in its identification bytes.
    if (type == u"appimage"_s)
        return startsWith("\x7F"
                          "ELF",
                   4)
            && head.mid(8, 3) == QByteArrayView("AI\x02", 3);
    // An ar archive whose first member is the package format's version file.
    if (type == u"deb"_s)
        return startsWith("!<arch>\n", 8) && head.mid(8, 13) == "debian-binary";
    if (type == u"rpm"_s)
        return startsWith("\xED\xAB\xEE\xDB", 4);
    if (type == u"tar.gz"_s || type == u"tgz"_s)
        return startsWith("\x1F\x8B", 2);
    if (type == u"tar.xz"_s)
        return startsWith("\xFD"
                          "7zXZ\x00",
            6);
    if (type == u"tar.zst"_s)
        return startsWith("\x28\xB5\x2F\xFD", 4);
    return false;
}

PackageFacts examine(const QString &path, const QString &type, bool wantsHash, bool wantsSha512)
{
    PackageFacts facts;
    if (wantsHash) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            Digest sha256(Digest::Algorithm::Sha256);
            Digest sha512(Digest::Algorithm::Sha512);
            QByteArray buffer(65'536, Qt::Uninitialized);
            for (;;) {
                const qint64 count = file.read(buffer.data(), buffer.size());
                if (count < 0) {
                    facts.readFailed = true;
                    break;
                }
                if (count == 0)
                    break;
                sha256.update(QByteArrayView(buffer.constData(), count));
                if (wantsSha512)
                    sha512.update(QByteArrayView(buffer.constData(), count));
            }
            if (!facts.readFailed)
                facts.sha256 = QString::fromLatin1(sha256.finalHex());
            if (!facts.readFailed && wantsSha512)
                facts.sha512 = QString::fromLatin1(sha512.finalHex());
        }
    }
    facts.signatureMatches = expectedSignature(path, type);
    return facts;
}

Fd secureDirectory(const QString &folder)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString target = QDir::cleanPath(folder);
    // The added slash keeps "/home/user2" from passing as a folder below "/home/user", and also
    // refuses the home folder itself.
    if (!target.startsWith(home + u'/'))
        return {};
    const QStringList pieces = target.mid(home.size() + 1).split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > maxFolderDepth || pieces.contains(u"."_s) || pieces.contains(u".."_s))
        return {};

    Fd current(::open(QFile::encodeName(home).constData(), directoryOpenFlags));
    if (!current)
        return {};
    for (const QString &piece : pieces) {
        const QByteArray name = QFile::encodeName(piece);
        // An existing folder is accepted and keeps its mode; 0700 applies just to those created
        // here.
        if (::mkdirat(current.get(), name.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        // Opening relative to the parent's descriptor ties each step to the folder already opened,
        // even if a path above it is renamed meanwhile. The parent stays open until openat has
        // returned.
        current = Fd(::openat(current.get(), name.constData(), directoryOpenFlags));
        if (!current)
            return {};
    }
    return current;
}

Saved saveExclusively(const QString &from, const QString &name, int directoryFd, const Marker &mark)
{
    const QByteArray target = QFile::encodeName(name);
    const Fd source(::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (source && mark(source.get())) {
        if (::renameat2(
                AT_FDCWD, QFile::encodeName(from).constData(), directoryFd, target.constData(), RENAME_NOREPLACE)
            == 0)
            return Saved::Done;
        if (errno != EXDEV)
            return errno == EEXIST ? Saved::NameTaken : Saved::Failed;
    }
    if (::faccessat(directoryFd, target.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
        return Saved::NameTaken;
    return copyIntoFolder(from, target, directoryFd, mark);
}

} // namespace AppPackageSecurity
