#include "atomicfile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AtomicFile {

bool writeNew(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() % u"/."_s % target.fileName() % u".XXXXXX"_s);
    if (!temporary.open())
        return false;
    if (temporary.write(bytes) != bytes.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0)
        return false;

    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

} // namespace AtomicFile
