// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>

namespace rt {

namespace {

QString settings_file(const QString &application) {
    // Looked up afresh rather than through a per-process cache of the user
    // folders, so the folder always follows XDG_CONFIG_HOME.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/nifo/") +
           application + QStringLiteral(".ini");
}

// The whole file, if it is a regular file of a sane size. Opened without
// blocking, so that a FIFO in its place cannot hang the start.
std::optional<QByteArray> read_regular_file(const QString &path, qint64 max_size, const char **why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = errno == ENOENT ? nullptr : "no se puede abrir";
        return std::nullopt;
    }
    struct stat st {};
    QByteArray bytes;
    *why = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        *why = "no es un archivo común";
    else if (st.st_size > max_size)
        *why = "es demasiado grande";
    else {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    if (*why) return std::nullopt;
    return bytes;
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

// Takes the folder's advisory lock, waiting at most the given time. The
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

// Replaces the file with the bytes, whole or not at all.
bool replace_file(const QString &path, const QByteArray &bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    if (!lock_folder(dir, IniSettingsStore::kLockWaitMs)) {
        ::close(dir);
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary =
        QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".new"));
    // A file left here by a copy that was killed while writing is overwritten.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        struct stat old {};
        const mode_t mode = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0600;
        ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
        if (!ok) ::unlink(temporary.constData());
    }
    // The rename itself reaches the disk with the folder.
    if (ok) ::fsync(dir);
    ::close(dir);  // and the lock goes with it
    return ok;
}

}  // namespace

IniSettingsStore::IniSettingsStore(const QString &application) : path_(settings_file(application)) {}

std::vector<ini::Entry> &IniSettingsStore::entries() {
    if (loaded_) return entries_;
    loaded_ = true;
    const char *why = nullptr;
    if (const auto bytes = read_regular_file(path_, kMaxFileSize, &why))
        entries_ = ini::parse(*bytes);
    else if (why)
        std::fprintf(stderr, "nifo: %s %s; se empieza con un ranking vacío\n", QFile::encodeName(path_).constData(),
                     why);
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

bool IniSettingsStore::commit() { return replace_file(path_, ini::serialize(entries())); }

}  // namespace rt
