// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>

namespace rt {

QString program_folder() { return QCoreApplication::applicationDirPath(); }

QString SingleInstance::lock_folder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QFile::decodeName(runtime);
    // No runtime folder: a folder of the user's own, never the shared temporary one.
    QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/nifo");
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

SingleInstance::SingleInstance(const QString &lock_name) : path_(lock_folder() + QLatin1Char('/') + lock_name) {
    // A lock file that cannot be opened (no folder, no rights, something else
    // in its place) must not keep the game from starting; only a live copy
    // holding the lock counts.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        another_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // For a person who looks: which process holds it.
    const QByteArray who = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(fd_, 0) == 0) {
        const ssize_t written = ::pwrite(fd_, who.constData(), static_cast<size_t>(who.size()), 0);
        (void)written;  // only informative
    }
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace rt
