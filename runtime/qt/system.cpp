#include "runtime/qt/system.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace rt {

QString program_folder() { return QCoreApplication::applicationDirPath(); }

SingleInstance::SingleInstance(const QString &lock_name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    lock_ = std::make_unique<QLockFile>(dir + QLatin1Char('/') + lock_name);
    // The default counts a lock older than 30 s as stale even while its copy
    // still runs; only a dead owner may make it stale.
    lock_->setStaleLockTime(0);
    // A lock that cannot be written at all (no runtime folder, no rights) must
    // not keep the game from starting; only a lock held by a live copy counts.
    another_ = !lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError;
}

}  // namespace rt
