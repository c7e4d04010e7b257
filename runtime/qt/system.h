// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

namespace rt {

// The folder of the running program, without a trailing separator.
QString program_folder();

// One running copy per user. The lock is an advisory lock (flock) on a file in
// a folder that only the user can enter: the user's runtime folder, or else
// "nifo" under the user's cache folder, made with mode 0700; never a shared
// folder. The system releases the lock when its holder ends however it ends,
// so only a live copy blocks: what a lock file holds, how old it is, or which
// host it names decides nothing.
class SingleInstance {
public:
    explicit SingleInstance(const QString &lock_name = QStringLiteral("nifo.lock"));
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;
    // True when another copy already runs.
    bool another_running() const { return another_; }
    // Where the lock file is.
    const QString &lock_path() const { return path_; }

    // The user's own folder for the lock, made if need be.
    static QString lock_folder();

    // For the copy that runs: from now on, each later copy that starts hands
    // over its activation token (it may be empty), and the handler runs with
    // it on the event loop.
    void listen(std::function<void(const QByteArray &token)> on_activation);
    // For a later copy: hands the token to the copy that runs, without
    // waiting on it. Whether it was taken.
    bool hand_over(const QByteArray &token) const;

    static constexpr qsizetype kMaxToken = 1024;

private:
    void accept_one();
    QString socket_path() const;

    QString path_;
    int fd_ = -1;
    bool another_ = false;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const QByteArray &)> on_activation_;
};

}  // namespace rt
