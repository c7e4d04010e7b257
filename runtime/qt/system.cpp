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
#include <QStringList>
#include <QTimer>
#include <algorithm>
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
        if ((error != EAGAIN && error != EINTR) || waited.hasExpired(deadline_ms)) {
            errno = error;
            return -1;
        }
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

QString private_folder(int choice) {
    switch (choice) {
        case 0:
            return checked(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")));
        case 1: {
            QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
            if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
                const QString home = QFile::decodeName(qgetenv("HOME"));
                cache = QDir::isAbsolutePath(home) ? home + QStringLiteral("/.cache") : QString();
            }
            if (cache.isEmpty()) return {};
            QDir().mkpath(cache);
            return checked(cache + QStringLiteral("/nifo"));
        }
        case 2:
            return checked(QDir::tempPath() + QStringLiteral("/nifo-%1").arg(::getuid()));
        default:
            return {};
    }
}

// ---- the lock ----

SingleCopyLock::SingleCopyLock(const PrivateFolders &folders) {
    QStringList refused;
    for (int choice = 0; choice < kPrivateFolderChoices; ++choice) {
        const QString folder = folders(choice);
        if (folder.isEmpty()) continue;
        const QString path = folder + QStringLiteral("/nifo.lock");
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        int rc = -1;
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
            while (rc != 0 && errno == EINTR);
        } else if (fd_ >= 0) {
            errno = EEXIST;  // something other than a file lies there
        }
        const int error = errno;
        if (rc == 0 || error == EWOULDBLOCK) {
            path_ = path;
            folder_ = folder;
            another_ = rc != 0;
            if (another_) {
                ::close(fd_);
                fd_ = -1;
            }
            return;
        }
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        refused << QStringLiteral("%1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    why_none_ = refused.isEmpty()
                    ? QStringLiteral("no hay ninguna carpeta propia y cerrada a los demás (ni XDG_RUNTIME_DIR, ni la "
                                     "caché, ni la temporal)")
                    : QStringLiteral("no se pudo tomar el candado: ") + refused.join(QStringLiteral(", "));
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

LaunchChannel::LaunchChannel(const QString &lock_folder, const PrivateFolders &folders)
    : lock_folder_(lock_folder), folders_(folders) {}

std::optional<std::vector<char>> LaunchChannel::candidate(int choice) const {
    if (choice == 0)
        return lock_folder_.isEmpty() ? std::vector<char>{}
                                      : path_address(lock_folder_ + QStringLiteral("/nifo.lock.socket"));
    if (choice > kPrivateFolderChoices) return std::nullopt;
    // A name of its own for this lock's folder, so that it is found from there.
    const QString folder = folders_(choice - 1);
    if (folder.isEmpty() || lock_folder_.isEmpty()) return std::vector<char>{};
    const QByteArray place =
        QCryptographicHash::hash(QFile::encodeName(lock_folder_), QCryptographicHash::Sha1).toHex().left(16);
    return path_address(folder + QStringLiteral("/nifo-launch-%1.socket").arg(QString::fromLatin1(place)));
}

LaunchChannel::~LaunchChannel() {
    peers_.clear();
    if (listener_ < 0) return;
    notifier_.reset();
    ::close(listener_);
    ::unlink(reinterpret_cast<const sockaddr_un *>(bound_.data())->sun_path);
}

QString LaunchChannel::where() const {
    return bound_.empty() ? QString()
                          : QFile::decodeName(reinterpret_cast<const sockaddr_un *>(bound_.data())->sun_path);
}

bool LaunchChannel::listen(std::function<void(const QByteArray &)> on_activation) {
    if (listener_ >= 0) return true;
    for (int choice = 0;; ++choice) {
        const auto address = candidate(choice);
        if (!address) return false;
        if (address->empty()) continue;
        const char *name = reinterpret_cast<const sockaddr_un *>(address->data())->sun_path;
        // A socket left by a copy that was killed: the lock is ours, so it is
        // stale. Anything else there is left alone, and the next place taken.
        struct stat st {};
        if (::lstat(name, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(name);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return false;
        if (::bind(listener_, address_of(*address), length_of(*address)) == 0) {
            ::chmod(name, 0600);
            if (::listen(listener_, 16) == 0) {
                bound_ = *address;
                break;
            }
            ::unlink(name);
        }
        ::close(listener_);
        listener_ = -1;
    }
    on_activation_ = std::move(on_activation);
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { accept_all(); });
    return true;
}

void LaunchChannel::accept_all() {
    while (static_cast<int>(peers_.size()) < kMaxPeers) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (or an error: the next one is tried at the next wake)
        // Only a copy of the same user may bring the game forward.
        if (peer_user(fd) != static_cast<long long>(::getuid())) {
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
    // Every place is taken: the others wait in the queue until one is free.
    notifier_->setEnabled(false);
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
    // The other copy waits for this answer before it ends.
    if (deliver) ::send(peer->fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(peer->fd);
    // The peer goes once control is back in the event loop: this may run from
    // one of its own signals.
    for (auto &p : peers_)
        if (p.get() == peer) {
            p.release()->token.clear();
            QTimer::singleShot(0, [peer] { delete peer; });
        }
    std::erase(peers_, nullptr);
    if (notifier_ && !notifier_->isEnabled()) notifier_->setEnabled(true);
    if (!deliver) return;
    if (token.size() > kMaxToken || !plain_token(token)) token.clear();
    if (on_activation_) on_activation_(token);
}

QString LaunchChannel::hand_over(const QByteArray &token) const {
    QElapsedTimer waited;
    waited.start();
    const auto left = [&] { return std::max<qint64>(0, kHandOverDeadlineMs - waited.elapsed()); };
    QString why = QStringLiteral("no hay dónde buscar la copia que corre");
    for (int choice = 0;; ++choice) {
        const auto address = candidate(choice);
        if (!address) return why;
        if (address->empty()) continue;
        const QString name = QFile::decodeName(reinterpret_cast<const sockaddr_un *>(address->data())->sun_path);
        const int s = connect_within(*address, static_cast<int>(left()));
        if (s < 0) {
            why = QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            if (left() == 0) return why;
            continue;  // not listening here: the next place
        }
        // The token goes only to a copy of the same user.
        if (peer_user(s) != static_cast<long long>(::getuid())) {
            ::close(s);
            why = QStringLiteral("%1: lo tiene otro usuario").arg(name);
            continue;
        }
        const QByteArray message = token.left(kMaxToken) + '\n';
        bool ok = ::send(s, message.constData(), static_cast<std::size_t>(message.size()),
                         MSG_NOSIGNAL | MSG_DONTWAIT) == message.size() &&
                  ::shutdown(s, SHUT_WR) == 0;
        // The answer, within what is left of the time.
        QByteArray answer;
        while (ok && answer.size() < 3) {
            pollfd p{s, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left()));
            if (ready < 0 && errno == EINTR) continue;
            char buffer[4];
            const ssize_t n = ready > 0 ? ::read(s, buffer, sizeof buffer) : -1;
            if (n < 0 && ready > 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            answer.append(buffer, n);
        }
        ::close(s);
        if (answer.startsWith("ok\n")) return {};
        return QStringLiteral("la copia que corre no respondió a tiempo (%1)").arg(name);
    }
}

}  // namespace rt
