// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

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
    if (listener_ >= 0) {
        notifier_.reset();
        ::close(listener_);
        ::unlink(QFile::encodeName(socket_path()).constData());
    }
    if (fd_ >= 0) ::close(fd_);
}

QString SingleInstance::socket_path() const { return path_ + QStringLiteral(".socket"); }

namespace {

bool socket_address(const QString &path, sockaddr_un &address) {
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

// Only printable ASCII: tokens and startup ids are made of it, and nothing
// else is passed on to the window system.
bool plain_token(const QByteArray &token) {
    for (char c : token)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

}  // namespace

void SingleInstance::listen(std::function<void(const QByteArray &)> on_activation) {
    if (fd_ < 0 || listener_ >= 0) return;  // only the copy that holds the lock
    sockaddr_un address;
    if (!socket_address(socket_path(), address)) return;
    // A socket left by a copy that was killed: the lock is ours, so it is stale.
    ::unlink(address.sun_path);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    ::chmod(address.sun_path, 0600);
    on_activation_ = std::move(on_activation);
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { accept_one(); });
}

void SingleInstance::accept_one() {
    const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    // Only a copy of the same user may bring the game forward.
    ucred who{};
    socklen_t size = sizeof who;
    QByteArray token;
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &who, &size) == 0 && who.uid == ::getuid()) {
        // The other copy writes its token and closes at once; a peer that
        // does not is not waited for long.
        pollfd p{peer, POLLIN, 0};
        char buffer[kMaxToken + 1];
        qsizetype got = 0;
        while (got <= kMaxToken && ::poll(&p, 1, 200) > 0) {
            const ssize_t n = ::read(peer, buffer + got, static_cast<std::size_t>(kMaxToken + 1 - got));
            if (n <= 0) break;
            got += n;
        }
        token = QByteArray(buffer, got).trimmed();
        if (token.size() > kMaxToken || !plain_token(token)) token.clear();
        ::close(peer);
        if (on_activation_) on_activation_(token);
        return;
    }
    ::close(peer);
}

bool SingleInstance::hand_over(const QByteArray &token) const {
    sockaddr_un address;
    if (!socket_address(socket_path(), address)) return false;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    const QByteArray message = token.left(kMaxToken) + '\n';
    ok = ok && ::send(s, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL) == message.size();
    ::close(s);
    return ok;
}

}  // namespace rt
