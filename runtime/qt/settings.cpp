// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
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

// The folder's lock: a kernel lock on a file of its own, opened for writing
// so that NFS can carry it (Linux turns flock there into a lock of the whole
// file, which the server keeps across machines). Held from a save's read to
// its rename; the system drops it when its holder ends, however it ends, so
// no lock is ever left behind. A writer waits at most the given time.
class FolderLock {
public:
    FolderLock(const QString &folder, const QString &name, int wait_ms) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".lock"));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || waited.hasExpired(wait_ms)) break;
            ::usleep(20'000);
        }
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Where a save lands: the store itself; for a symbolic link, followed a few
// levels, the file it leads to, if that is a regular file of the user's own.
// A link to anything else (a device, a folder, a file of another user's,
// nothing) is refused: it is never written through nor renamed.
struct Target {
    QString path;
    bool refused = false;
};
Target target_of(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return {path};
    QString target = path;
    for (int level = 0; level < 8 && QFileInfo(target).isSymLink(); ++level) target = QFileInfo(target).symLinkTarget();
    struct stat end {};
    if (::lstat(QFile::encodeName(target).constData(), &end) != 0 || !S_ISREG(end.st_mode) || end.st_uid != ::geteuid())
        return {path, true};
    return {target};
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

// Replaces the store with the bytes, whole or not at all. What was there and
// could not be read is first set aside, within the store's folder (a link
// itself, never what it leads to). The caller holds the folder's lock.
SaveResult replace_file(const QString &path, const QByteArray &bytes, bool keep_old_aside) {
    SaveResult result;
    const Target linked = target_of(path);
    if (linked.refused) return result.failed(SaveStep::Link, 0);
    // A link to a file that could not be read is itself set aside.
    const Target target = keep_old_aside ? Target{path} : linked;
    if (bytes.size() > IniSettingsStore::kMaxFileSize) return result.failed(SaveStep::Size, 0);
    const QString folder = QFileInfo(target.path).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return result.failed(SaveStep::Folder, errno);
    QByteArray temporary;
    const int fd = fresh_temporary(folder, QFileInfo(target.path).fileName(), temporary);
    if (fd < 0) {
        result.failed(SaveStep::Create, errno);
        ::close(dir);
        return result;
    }
    const QByteArray target_name = QFile::encodeName(target.path);
    // The old file's rights, as long as its owner can still read and write
    // it; none from a file that was not read.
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
        if (const auto aside = keep_aside(path)) {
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
        result.written = true;
    } else {
        result.ok = result.written = true;
    }
    ::close(dir);
    return result;
}

}  // namespace

IniSettingsStore::IniSettingsStore(const QString &application) : path_(settings_file(application)) {}

std::vector<ini::Entry> &IniSettingsStore::entries() {
    if (loaded_) return entries_;
    loaded_ = true;
    reread();
    return entries_;
}

void IniSettingsStore::reread() {
    FileRead file = read_regular_file(path_, kMaxFileSize);
    if (file.bytes && same_as_ && *file.bytes == *same_as_) {
        unread_ = false;  // still what the entries hold
        return;
    }
    std::vector<ini::Entry> now;
    if (file.bytes && !ini::parse(*file.bytes, now)) file.problem = "no es texto que se pueda leer entero";
    if (!file.problem) {
        entries_ = std::move(now);  // what is there now; nothing when there is no file
        unread_ = false;
        same_as_ = file.bytes;
        return;
    }
    // What was known stays; the file is kept aside before anything replaces it.
    unread_ = true;
    std::fprintf(stderr, "nifo: %s %s; %s\n", QFile::encodeName(path_).constData(), file.problem,
                 entries_.empty() ? "se empieza con un ranking vacío y se lo guardará aparte"
                                  : "se lo guardará aparte antes de escribir");
}

QString IniSettingsStore::read(const QString &section, const QString &key, const QString &fallback) {
    // Each key stands once, with the last value the file gave it, as in QSettings.
    for (const ini::Entry &e : entries())
        if (e.section == section && e.key == key) return ini::decode_value(e.raw_value).value_or(fallback);
    return fallback;
}

// Each key once, each section's keys together, as the file is read: a key
// takes its new value where it stands, and a new key goes after the last of
// its section.
void IniSettingsStore::set(const QString &section, const QString &key, const QString &raw) {
    std::vector<ini::Entry> &all = entries();
    same_as_.reset();
    auto after_section = all.end();
    for (auto e = all.begin(); e != all.end(); ++e) {
        if (e->section != section) continue;
        if (e->key == key) {
            e->raw_value = raw;
            return;
        }
        after_section = e + 1;
    }
    all.insert(after_section, {section, key, raw});
}

void IniSettingsStore::write(const QString &section, const QString &key, const QString &text) {
    const QString raw = ini::encode_value(text);
    set(section, key, raw);
    unsaved_.push_back({section, key, raw});
}

bool IniSettingsStore::commit() {
    // The writes since the last save, over the file as it is now.
    const std::vector<ini::Entry> writes = unsaved_;
    return update([&] {
        for (const ini::Entry &w : writes) {
            set(w.section, w.key, w.raw_value);
            unsaved_.push_back(w);
        }
    });
}

bool IniSettingsStore::update(const std::function<void()> &change) {
    entries();
    unsaved_.clear();
    last_save_ = SaveResult();
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        last_save_.failed(SaveStep::Folder, errno);
        change();
        return false;
    }
    const FolderLock lock(folder, QFileInfo(path_).fileName(), kLockWaitMs);
    if (!lock.held()) {
        last_save_.failed(SaveStep::Lock, lock.error());
        change();
        return false;
    }
    reread();
    change();
    QByteArray bytes = ini::serialize(entries_);
    if (bytes.size() > kMaxFileSize) {
        // The file would grow past what the store reads back: the sections
        // this save writes stay, the others (which the program never wrote)
        // go.
        QSet<QString> written;
        for (const ini::Entry &w : unsaved_) written.insert(w.section);
        same_as_.reset();
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const ini::Entry &e) { return !written.contains(e.section); }),
                       entries_.end());
        bytes = ini::serialize(entries_);
        std::fprintf(stderr, "nifo: %s pasaría de 1 MiB; se dejan fuera sus otras secciones\n",
                     QFile::encodeName(path_).constData());
    }
    const bool keep_aside = unread_;
    last_save_ = replace_file(path_, bytes, keep_aside);
    if (last_save_.written) {
        same_as_ = bytes;
        unsaved_.clear();
        unread_ = false;
        if (keep_aside)
            std::fprintf(stderr, "nifo: el archivo que no se pudo leer quedó aparte, como %s\n",
                         QFile::encodeName(last_save_.kept_aside).constData());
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
    if (step == SaveStep::Link) {
        why = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore",
                                    "el archivo del ranking es un enlace a algo que no es un archivo tuyo, y no se "
                                    "escribe a través de él"));
        return *this;
    }
    if (step == SaveStep::Size) {
        why = say(QT_TRANSLATE_NOOP("rt::IniSettingsStore", "el archivo del ranking pasaría de 1 MiB"));
        return *this;
    }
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
        case SaveStep::Link:
        case SaveStep::Size:
            break;
    }
    why = reason_of(error) + QStringLiteral(" (") + where + QLatin1Char(')');
    return *this;
}

}  // namespace rt
