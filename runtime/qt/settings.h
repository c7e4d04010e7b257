// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

#include "runtime/qt/ini.h"

namespace rt {

// The steps of a save, each of which can fail.
enum class SaveStep { Folder, Lock, Create, Write, SyncFile, KeepAside, Rename, SyncFolder };

// How the last save went: whether it was written, and if not, why, in words
// for the player: the step that failed and the system's reason; where an
// unreadable file was kept, if one was.
struct SaveResult {
    bool ok = false;
    QString why;
    QString kept_aside;
    SaveResult &failed(SaveStep step, int error);
};

// The system's reason for a failure (an errno value), in the player's words.
QString reason_of(int error);

// The per-user settings store of one application.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or the default when the key is missing.
    virtual QString read(const QString &section, const QString &key, const QString &fallback) = 0;
    virtual void write(const QString &section, const QString &key, const QString &text) = 0;
    // Puts what was written on disk; false when that failed.
    virtual bool commit() = 0;
    // Why the last commit failed, in words for the player.
    virtual QString save_problem() const { return {}; }
};

// An INI file under the user's config folder ($XDG_CONFIG_HOME/nifo/<application>.ini),
// in the format QSettings reads.
// - Reading takes every well-formed key, whatever else the file holds, and
//   reads only a regular file of at most 1 MiB of text; anything else reads as
//   empty, and is never replaced: the next save first moves it aside, as
//   <name>.bad-<time>.
// - Writing replaces the file whole or not at all: the new text is written to
//   a fresh temporary file and flushed to the disk before it is renamed over
//   the old one, and the rename happens only when every step succeeded. A
//   store that is a symbolic link is written through to the file it points to.
// - Writers take the folder's lock while they use the temporary file's name,
//   and give up after two seconds: no wait is unbounded.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(const QString &application);
    QString read(const QString &section, const QString &key, const QString &fallback) override;
    void write(const QString &section, const QString &key, const QString &text) override;
    bool commit() override;
    QString save_problem() const override { return last_save_.ok ? QString() : last_save_.why; }
    const SaveResult &last_save() const { return last_save_; }

    static constexpr qint64 kMaxFileSize = 1 << 20;
    static constexpr int kLockWaitMs = 2000;

private:
    // What the file holds, read at the first use.
    std::vector<ini::Entry> &entries();
    bool loaded_ = false;
    bool unread_ = false;  // a file is there that was not read whole
    SaveResult last_save_;
    QString path_;
    std::vector<ini::Entry> entries_;
};

}  // namespace rt
