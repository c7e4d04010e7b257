// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rt {

// The folder of the running program, without a trailing separator.
QString program_folder();

// The places that may hold the lock and the launch channel, best first: the
// user's runtime folder (choice 0), "nifo" under the user's cache folder (1),
// "nifo-<uid>" in the temporary folder, $TMPDIR or /tmp (2). Each is made with
// mode 0700 only when it is asked for, and given only when it really is a
// folder of the user's own (not a link) that no one else may enter or change;
// otherwise the choice is empty.
using PrivateFolders = std::function<QString(int choice)>;
QString private_folder(int choice);
constexpr int kPrivateFolderChoices = 3;

// One running copy per user: an advisory lock (flock) on "nifo.lock" in the
// first private folder where such a file can be had and locked. The system
// releases it when its holder ends however it ends, so only a live copy
// blocks. On an NFS home the kernel emulates flock with a whole-file POSIX
// lock, which the server keeps for all machines: that is what is relied on.
// Where no private folder can be had, there is no lock, and why is told.
class SingleCopyLock {
public:
    explicit SingleCopyLock(const PrivateFolders &folders = private_folder);
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock &) = delete;
    SingleCopyLock &operator=(const SingleCopyLock &) = delete;
    // Whether there is a lock at all; when not, why (in Spanish, for stderr).
    bool held_or_busy() const { return fd_ >= 0 || another_; }
    const QString &why_none() const { return why_none_; }
    // True when another copy already runs.
    bool another_running() const { return another_; }
    // The lock file, and the folder it is in.
    const QString &lock_path() const { return path_; }
    const QString &folder() const { return folder_; }

private:
    QString path_, folder_, why_none_;
    int fd_ = -1;
    bool another_ = false;
};

// How a later launch hands its activation token (startup id) to the copy that
// runs, which then comes forward and answers. A Unix socket, "nifo.lock.socket"
// beside the lock; where that can't be made (its name is too long for a socket,
// or something else lies there), a name of its own in the next private
// folders. Each side checks that the other is the same user. Nothing a peer
// does can block the window: each peer is read without blocking and given
// 200 ms in all; a few are listened to at once, and the rest wait in the
// queue until a place is free. A launch gives up after about two seconds.
class LaunchChannel {
public:
    explicit LaunchChannel(const QString &lock_folder, const PrivateFolders &folders = private_folder);
    ~LaunchChannel();
    LaunchChannel(const LaunchChannel &) = delete;
    LaunchChannel &operator=(const LaunchChannel &) = delete;

    // For the copy that runs: from now on, each later copy that starts hands
    // over its token (it may be empty), and the handler runs with it on the
    // event loop. Whether the channel could be opened.
    bool listen(std::function<void(const QByteArray &token)> on_activation);
    // Where it listens; empty before.
    QString where() const;
    // For a later copy: hands the token to the copy that runs and waits for
    // its answer. Empty when it was taken; otherwise why not (in Spanish).
    QString hand_over(const QByteArray &token) const;

    static constexpr qsizetype kMaxToken = 1024;
    static constexpr int kPeerDeadlineMs = 200;
    static constexpr int kHandOverDeadlineMs = 2000;
    static constexpr int kMaxPeers = 8;

private:
    struct Peer;
    void accept_all();
    void read_peer(Peer *peer);
    void drop_peer(Peer *peer, bool deliver);

    // The socket's address of the given choice (a sockaddr_un and its
    // length), empty when that choice has none; past the last, nothing.
    std::optional<std::vector<char>> candidate(int choice) const;

    QString lock_folder_;
    PrivateFolders folders_;
    std::vector<char> bound_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::function<void(const QByteArray &)> on_activation_;
};

}  // namespace rt
