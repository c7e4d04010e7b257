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
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rt {

QString program_folder() { return QCoreApplication::applicationDirPath(); }

namespace {

// Whether the path is a real folder (not a link), of this user's, that no one
// else may enter or change.
bool is_private_folder(const QByteArray &path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The folder, made with mode 0700 if it is not there, when it is private.
QString checked(const QString &folder) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return {};
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    return is_private_folder(path) ? folder : QString();
}

// A socket address in the kernel's abstract namespace, for this user and, when
// there is one, the folder that the copies share.
std::vector<char> abstract_address(const char *what, const QString &folder) {
    std::vector<char> bytes(sizeof(sockaddr_un) + sizeof(socklen_t), 0);
    auto *address = reinterpret_cast<sockaddr_un *>(bytes.data());
    address->sun_family = AF_UNIX;
    const QByteArray place =
        folder.isEmpty()
            ? QByteArray()
            : "-" + QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1).toHex().left(16);
    const int n = std::snprintf(address->sun_path + 1, sizeof address->sun_path - 1, "nifo-%s-%u%s", what, ::getuid(),
                                place.constData());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(n));
    std::memcpy(bytes.data() + sizeof(sockaddr_un), &length, sizeof length);
    return bytes;
}

// A socket address for a path, or nothing when the path is too long for one.
std::vector<char> path_address(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    std::vector<char> bytes(sizeof(sockaddr_un) + sizeof(socklen_t), 0);
    auto *address = reinterpret_cast<sockaddr_un *>(bytes.data());
    if (static_cast<std::size_t>(name.size()) >= sizeof address->sun_path) return {};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length = static_cast<socklen_t>(sizeof(sockaddr_un));
    std::memcpy(bytes.data() + sizeof(sockaddr_un), &length, sizeof length);
    return bytes;
}

const sockaddr *address_of(const std::vector<char> &a) { return reinterpret_cast<const sockaddr *>(a.data()); }
socklen_t length_of(const std::vector<char> &a) {
    socklen_t length;
    std::memcpy(&length, a.data() + sizeof(sockaddr_un), sizeof length);
    return length;
}

// Connects without blocking, trying again while the other side's queue is
// full, until the deadline. The connected socket, or -1.
int connect_within(const std::vector<char> &address, int deadline_ms) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) return -1;
        if (::connect(s, address_of(address), length_of(address)) == 0) return s;
        const int error = errno;
        ::close(s);
        if ((error != EAGAIN && error != EINTR) || waited.hasExpired(deadline_ms)) return -1;
        ::usleep(20'000);
    }
}

// The user at the other end of a connected socket, or -1.
long long peer_user(int s) {
    ucred who{};
    socklen_t size = sizeof who;
    return ::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &who, &size) == 0 ? static_cast<long long>(who.uid) : -1;
}

// Only printable ASCII: tokens and startup ids are made of it, and nothing
// else is passed on to the window system.
bool plain_token(const QByteArray &token) {
    for (char c : token)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

}  // namespace

QString private_folder() {
    if (const QString runtime = checked(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"))); !runtime.isEmpty())
        return runtime;
    QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = QFile::decodeName(qgetenv("HOME"));
        cache = QDir::isAbsolutePath(home) ? home + QStringLiteral("/.cache") : QString();
    }
    if (!cache.isEmpty()) {
        QDir().mkpath(cache);
        if (const QString own = checked(cache + QStringLiteral("/nifo")); !own.isEmpty()) return own;
    }
    return checked(QDir::tempPath() + QStringLiteral("/nifo-%1").arg(::getuid()));
}

// ---- the lock ----

SingleCopyLock::SingleCopyLock(const QString &folder) {
    if (!folder.isEmpty()) {
        const QString path = folder + QStringLiteral("/nifo.lock");
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) {
            path_ = path;
            int rc;
            do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
            while (rc != 0 && errno == EINTR);
            if (rc == 0) return;
            another_ = errno == EWOULDBLOCK;
            ::close(fd_);
            fd_ = -1;
            if (another_) return;
            path_.clear();
        }
    }
    // No lock file could be had: the abstract name is the lock.
    take_abstract_lock(folder);
}

bool SingleCopyLock::take_abstract_lock(const QString &folder) {
    const std::vector<char> address = abstract_address("lock", folder);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (::bind(fd_, address_of(address), length_of(address)) == 0 && ::listen(fd_, 8) == 0) return true;
    ::close(fd_);
    fd_ = -1;
    // Taken: by a copy of this user's, or, and then it is not trusted, by
    // someone else who took the name first. A copy that is too busy to
    // answer is taken for one of this user's.
    const int s = connect_within(address, 200);
    another_ = s < 0 || peer_user(s) == static_cast<long long>(::getuid());
    if (s >= 0) ::close(s);
    if (!another_) std::fprintf(stderr, "nifo: otro usuario tiene tomado el nombre del candado; se sigue sin él\n");
    return false;
}

SingleCopyLock::~SingleCopyLock() {
    if (fd_ >= 0) ::close(fd_);
}

// ---- the launch channel ----

struct LaunchChannel::Peer {
    int fd = -1;
    QByteArray token;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer deadline;
};

LaunchChannel::LaunchChannel(const QString &folder) {
    if (!folder.isEmpty()) address_ = path_address(folder + QStringLiteral("/nifo.lock.socket"));
    bound_to_path_ = !address_.empty();
    if (!bound_to_path_) address_ = abstract_address("launch", folder);
}

LaunchChannel::~LaunchChannel() {
    peers_.clear();
    if (listener_ < 0) return;
    notifier_.reset();
    ::close(listener_);
    if (bound_to_path_) ::unlink(reinterpret_cast<const sockaddr_un *>(address_.data())->sun_path);
}

bool LaunchChannel::listen(std::function<void(const QByteArray &)> on_activation) {
    if (listener_ >= 0) return true;
    // A socket left by a copy that was killed: the lock is ours, so it is stale.
    if (bound_to_path_) ::unlink(reinterpret_cast<const sockaddr_un *>(address_.data())->sun_path);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    if (::bind(listener_, address_of(address_), length_of(address_)) != 0 || ::listen(listener_, 16) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    if (bound_to_path_) ::chmod(reinterpret_cast<const sockaddr_un *>(address_.data())->sun_path, 0600);
    on_activation_ = std::move(on_activation);
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { accept_all(); });
    return true;
}

void LaunchChannel::accept_all() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (or an error: the next one is tried at the next wake)
        // Only a copy of the same user may bring the game forward, and only a
        // few at a time are listened to.
        if (peer_user(fd) != static_cast<long long>(::getuid()) || static_cast<int>(peers_.size()) >= kMaxPeers) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        Peer *p = peer.get();
        p->fd = fd;
        p->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(p->notifier.get(), &QSocketNotifier::activated, [this, p] { read_peer(p); });
        // A peer that does not finish in time is dropped, and its token with it.
        p->deadline.setSingleShot(true);
        QObject::connect(&p->deadline, &QTimer::timeout, [this, p] { drop_peer(p, false); });
        p->deadline.start(kPeerDeadlineMs);
        peers_.push_back(std::move(peer));
    }
}

void LaunchChannel::read_peer(Peer *peer) {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(peer->fd, buffer, sizeof buffer);
        if (n > 0) {
            peer->token.append(buffer, n);
            if (peer->token.size() > kMaxToken + 1) return drop_peer(peer, false);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;  // more later, within the deadline
        return drop_peer(peer, n == 0);                            // the other copy wrote and closed
    }
}

void LaunchChannel::drop_peer(Peer *peer, bool deliver) {
    QByteArray token = peer->token.trimmed();
    peer->notifier.reset();
    peer->deadline.stop();
    ::close(peer->fd);
    // The peer goes once control is back in the event loop: this may run from
    // one of its own signals.
    for (auto &p : peers_)
        if (p.get() == peer) {
            p.release()->token.clear();
            QTimer::singleShot(0, [peer] { delete peer; });
        }
    std::erase(peers_, nullptr);
    if (!deliver) return;
    if (token.size() > kMaxToken || !plain_token(token)) token.clear();
    if (on_activation_) on_activation_(token);
}

bool LaunchChannel::hand_over(const QByteArray &token) const {
    const int s = connect_within(address_, kConnectDeadlineMs);
    if (s < 0) return false;
    // The token goes only to a copy of the same user.
    bool ok = peer_user(s) == static_cast<long long>(::getuid());
    const QByteArray message = token.left(kMaxToken) + '\n';
    ok = ok && ::send(s, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                   message.size();
    ::close(s);
    return ok;
}

}  // namespace rt
