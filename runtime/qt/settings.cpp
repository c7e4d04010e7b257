// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/settings.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace rt {

namespace {

QString settings_file(const QString &application) {
    // Looked up afresh rather than through a per-process cache of the user
    // folders, so the folder always follows XDG_CONFIG_HOME.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/nifo/") +
           application + QStringLiteral(".ini");
}

// What reading the store's file gave: its bytes, or why it was not read.
struct FileRead {
    std::optional<QByteArray> bytes;
    const char *problem = nullptr;  // set when the file exists but was not read whole
};

// The whole file, if it is a regular file of a sane size. Opened without
// blocking, so that a FIFO in its place cannot hang the start. A symbolic
// link is followed: the store may live in a folder of dotfiles.
FileRead read_regular_file(const QString &path, qint64 max_size) {
    FileRead result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        // A link to nothing is as good as no file; anything else that is
        // there and cannot be opened is not.
        if (errno != ENOENT || (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode)))
            result.problem = "no se puede abrir";
        return result;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.problem = "no es un archivo común";
    } else if (st.st_size > max_size) {
        result.problem = "es demasiado grande";
    } else {
        QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        char more;
        if (got < bytes.size() || ::read(fd, &more, 1) != 0)
            result.problem = "cambió mientras se leía";
        else
            result.bytes = bytes;
    }
    ::close(fd);
    return result;
}

bool write_all(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Takes the folder's advisory lock, waiting at most the given time. It guards
// the temporary file's fixed name, so that two writers never write into the
// same temporary file; it does not make a read and the write after it one
// step (each write replaces the whole file with what its writer holds). The
// system drops it when its holder ends, however it ends, so no lock is ever
// left behind. A file system without such locks is written unlocked: only one
// copy of the game runs anyway.
bool lock_folder(int dir, int wait_ms) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(dir, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (waited.hasExpired(wait_ms)) return false;
        ::usleep(20'000);
    }
}

// Where a write lands: the file itself, or, for a symbolic link, the file it
// points to (followed a few levels), so that the link stays a link.
QString write_target(const QString &path) {
    QString target = path;
    for (int level = 0; level < 8 && QFileInfo(target).isSymLink(); ++level) target = QFileInfo(target).symLinkTarget();
    return target;
}

// Moves what could not be read out of the way, under a name of its own that
// no earlier one has: nifo.ini.bad-<time>, -2, -3, ...
std::optional<QString> keep_aside(const QString &target) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString aside =
            target + QStringLiteral(".bad-") + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        const int rc = ::renameat2(AT_FDCWD, QFile::encodeName(target).constData(), AT_FDCWD,
                                   QFile::encodeName(aside).constData(), RENAME_NOREPLACE);
        if (rc == 0) return aside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// A new, empty, regular file for the text, in the target's folder: the usual
// temporary name, emptied of whatever lies there first; or, where something
// there cannot be removed, a name of its own.
int fresh_temporary(const QString &folder, const QString &name, QByteArray &temporary) {
    temporary = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".new"));
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    if (::unlink(temporary.constData()) == 0 || errno == ENOENT) fd = ::open(temporary.constData(), flags, 0600);
    if (fd < 0) {
        temporary += ".XXXXXX";
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Replaces the file with the bytes, whole or not at all.
SaveResult replace_file(const QString &path, const QByteArray &bytes, bool keep_old_aside) {
    SaveResult result;
    const QString target = write_target(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) return result.failed(SaveStep::Folder, errno);
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return result.failed(SaveStep::Folder, errno);
    // The lock keeps two writers off the temporary file's name at once.
    if (!lock_folder(dir, IniSettingsStore::kLockWaitMs)) {
        ::close(dir);
        return result.failed(SaveStep::Lock, EWOULDBLOCK);
    }
    QByteArray temporary;
    const int fd = fresh_temporary(folder, QFileInfo(target).fileName(), temporary);
    if (fd < 0) {
        result.failed(SaveStep::Create, errno);
    } else {
        const QByteArray target_name = QFile::encodeName(target);
        // The old file's rights, as long as its owner can still read and
        // write it; none from a file that was not read.
        struct stat old {};
        const mode_t mode = !keep_old_aside && ::stat(target_name.constData(), &old) == 0 && S_ISREG(old.st_mode)
                                ? (old.st_mode & 07777) | S_IRUSR | S_IWUSR
                                : 0600;
        SaveStep step = SaveStep::Create;
        bool ok = ::fchmod(fd, mode) == 0;
        if (ok) {
            step = SaveStep::Write;
            ok = write_all(fd, bytes);
        }
        if (ok) {
            step = SaveStep::SyncFile;
            ok = ::fsync(fd) == 0;
        }
        int error = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        // What was there and could not be read is kept, never replaced.
        if (ok && keep_old_aside) {
            if (const auto aside = keep_aside(target)) {
                result.kept_aside = *aside;
            } else if (errno != ENOENT) {
                ok = false;
                step = SaveStep::KeepAside;
                error = errno;
            }
        }
        if (ok && ::rename(temporary.constData(), target_name.constData()) != 0) {
            ok = false;
            step = SaveStep::Rename;
            error = errno;
        }
        if (!ok) {
            ::unlink(temporary.constData());
            result.failed(step, error);
        } else if (::fsync(dir) != 0) {
            // The rename reaches the disk with the folder; until then a power
            // cut can still bring the old file back.
            result.failed(SaveStep::SyncFolder, errno);
        } else {
            result.ok = true;
        }
    }
    ::close(dir);  // and the lock goes with it
    return result;
}

}  // namespace

IniSettingsStore::IniSettingsStore(const QString &application) : path_(settings_file(application)) {}

std::vector<ini::Entry> &IniSettingsStore::entries() {
    if (loaded_) return entries_;
    loaded_ = true;
    FileRead file = read_regular_file(path_, kMaxFileSize);
    if (file.bytes && !ini::parse(*file.bytes, entries_)) file.problem = "no es texto que se pueda leer entero";
    if (file.problem) {
        unread_ = true;
        entries_.clear();
        std::fprintf(stderr, "nifo: %s %s; se empieza con un ranking vacío y se lo guardará aparte\n",
                     QFile::encodeName(path_).constData(), file.problem);
    }
    return entries_;
}

QString IniSettingsStore::read(const QString &section, const QString &key, const QString &fallback) {
    // The last of several equal keys counts, as in QSettings.
    const std::vector<ini::Entry> &all = entries();
    for (auto e = all.rbegin(); e != all.rend(); ++e)
        if (e->section == section && e->key == key) return ini::decode_value(e->raw_value).value_or(fallback);
    return fallback;
}

void IniSettingsStore::write(const QString &section, const QString &key, const QString &text) {
    std::vector<ini::Entry> &all = entries();
    const QString raw = ini::encode_value(text);
    bool placed = false;
    for (auto e = all.begin(); e != all.end();) {
        if (e->section == section && e->key == key) {
            if (placed) {
                e = all.erase(e);
                continue;
            }
            e->raw_value = raw;
            placed = true;
        }
        ++e;
    }
    if (!placed) all.push_back({section, key, raw});
}

bool IniSettingsStore::commit() {
    last_save_ = replace_file(path_, ini::serialize(entries()), unread_);
    if (last_save_.ok) {
        if (unread_)
            std::fprintf(stderr, "nifo: el archivo que no se pudo leer quedó aparte, como %s\n",
                         QFile::encodeName(last_save_.kept_aside).constData());
        unread_ = false;
    }
    return last_save_.ok;
}

QString reason_of(int error) {
    const auto say = [](const char *text) { return QCoreApplication::translate("rt::IniSettingsStore", text); };
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "el disco está lleno"));
        case EROFS:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "el disco es de solo lectura"));
        case EACCES:
        case EPERM:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "no hay permiso para escribir en la carpeta"));
        case EWOULDBLOCK:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "otro programa tiene tomada la carpeta"));
        case ENOTDIR:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "una parte de la ruta no es una carpeta"));
        case ELOOP:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "la ruta tiene demasiados enlaces simbólicos"));
        case EISDIR:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "en lugar del archivo hay una carpeta"));
        case ENAMETOOLONG:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "la ruta es demasiado larga"));
        case ENOENT:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "falta una carpeta de la ruta"));
        case EIO:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "el disco dio un error al escribir"));
        case EMFILE:
        case ENFILE:
            return say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "hay demasiados archivos abiertos"));
        default:
            return QCoreApplication::translate("rt::IniSettingsStore", "el sistema no lo permitió (error %1)")
                .arg(error);
    }
}

SaveResult &SaveResult::failed(SaveStep step, int error) {
    ok = false;
    const auto say = [](const char *text) { return QCoreApplication::translate("rt::IniSettingsStore", text); };
    QString where;
    switch (step) {
        case SaveStep::Folder:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al preparar la carpeta"));
            break;
        case SaveStep::Lock:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al tomar la carpeta"));
            break;
        case SaveStep::Create:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al crear el archivo nuevo"));
            break;
        case SaveStep::Write:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al escribir el archivo nuevo"));
            break;
        case SaveStep::SyncFile:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al llevar el archivo nuevo al disco"));
            break;
        case SaveStep::KeepAside:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al apartar el archivo que no se pudo leer"));
            break;
        case SaveStep::Rename:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al reemplazar el archivo anterior"));
            break;
        case SaveStep::SyncFolder:
            where = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "al llevar la carpeta al disco"));
            break;
    }
    why = reason_of(error) + QStringLiteral(" (") + where + QLatin1Char(')');
    return *this;
}

}  // namespace rt
