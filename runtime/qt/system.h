// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace rt {

// The folder of the running program, without a trailing separator.
QString program_folder();

// A folder that only this user can enter, for the lock and the launch
// channel: the user's runtime folder, else "nifo" under the user's cache
// folder, else "nifo-<uid>" in the temporary folder ($TMPDIR or /tmp), each
// made with mode 0700 if need be
// and used only when it really is a folder of the user's own, closed to
// others. Empty when none is.
QString private_folder();

// One running copy per user: an advisory lock (flock) on a file in the private
// folder. The system releases it when its holder ends however it ends, so
// only a live copy blocks. Where no private folder can be had, or something
// other than a file lies at the lock's name, a socket name in the kernel's
// abstract namespace, bound for this user (and the folder, if any), is the
// lock instead: it too goes with its holder, and two copies never both run.
// A name that another user took first is not trusted.
class SingleCopyLock {
public:
    explicit SingleCopyLock(const QString &folder = private_folder());
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock &) = delete;
    SingleCopyLock &operator=(const SingleCopyLock &) = delete;
    // True when another copy already runs.
    bool another_running() const { return another_; }
    // Where the lock file is; empty when the lock is the abstract name.
    const QString &lock_path() const { return path_; }

private:
    bool take_abstract_lock(const QString &folder);

    QString path_;
    int fd_ = -1;
    bool another_ = false;
};

// How a later launch hands its activation token (startup id) to the copy that
// runs, which then comes forward. A Unix socket in the private folder, or,
// where its path would be too long or there is no such folder, an abstract
// name for this user. Each side checks that the other is the same user.
// Nothing a peer does can block the window: each peer is read without
// blocking and given 200 ms in all; a launch gives up after about a second.
class LaunchChannel {
public:
    explicit LaunchChannel(const QString &folder = private_folder());
    ~LaunchChannel();
    LaunchChannel(const LaunchChannel &) = delete;
    LaunchChannel &operator=(const LaunchChannel &) = delete;

    // For the copy that runs: from now on, each later copy that starts hands
    // over its token (it may be empty), and the handler runs with it on the
    // event loop. Whether the channel could be opened.
    bool listen(std::function<void(const QByteArray &token)> on_activation);
    // For a later copy: hands the token to the copy that runs, waiting at
    // most about a second. Whether it was taken.
    bool hand_over(const QByteArray &token) const;

    static constexpr qsizetype kMaxToken = 1024;
    static constexpr int kPeerDeadlineMs = 200;
    static constexpr int kConnectDeadlineMs = 1000;
    static constexpr int kMaxPeers = 8;

private:
    struct Peer;
    void accept_all();
    void read_peer(Peer *peer);
    void drop_peer(Peer *peer, bool deliver);

    std::vector<char> address_;  // a sockaddr_un and its length
    int listener_ = -1;
    bool bound_to_path_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::function<void(const QByteArray &)> on_activation_;
};

}  // namespace rt
