// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/qt/ini.h"

namespace rt {

// The steps of a save, each of which can fail.
enum class SaveStep { Folder, Lock, Create, Write, SyncFile, KeepAside, Rename, SyncFolder, Link, Size };

// How the last save went: whether it was written, and if not, why, in words
// for the player: the step that failed and the system's reason; where an
// unreadable file was kept, if one was.
struct SaveResult {
    bool ok = false;
    bool written = false;  // the file was replaced, even if what followed failed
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
    // Runs the change over the store as it is on disk now and puts the
    // result on disk, as one step that no other writer comes between: what
    // another program saved meanwhile is read first. False when the save
    // failed. Here: the change, then a commit.
    virtual bool update(const std::function<void()> &change) {
        change();
        return commit();
    }
    // Whether the last failed save still replaced the file (only its
    // folder's flush failed): what it held is on disk.
    virtual bool written() const { return false; }
    // Why the last commit failed, in words for the player.
    virtual QString save_problem() const { return {}; }
};

// An INI file under the user's config folder ($XDG_CONFIG_HOME/nifo/<application>.ini),
// in the format QSettings reads.
// - Reading takes every well-formed key, whatever else the file holds, and
//   reads only a regular file of at most 1 MiB of text; anything else reads as
//   empty, and is never replaced: the next save first moves it aside, within
//   the config folder, as <name>.bad-<time>.
// - A save holds the folder's lock file from its read to its rename: it
//   reads the file as it is then, applies the writes (or the change) to it,
//   and replaces the file whole or not at all: the new text goes to a fresh
//   temporary file, flushed to the disk, renamed over the old one, and the
//   folder is flushed. Two programs saving one after the other both keep
//   what they wrote. The lock is a kernel lock on a file opened for writing
//   (flock): on a local disk, and on NFS, where Linux carries flock over as a
//   lock of the whole file, so it holds across machines too. It goes with
//   its holder; a writer gives up after two seconds. One copy of the game
//   per user does not make it needless: that lock is one machine's (in its
//   runtime folder), a home on NFS is shared by every machine the user logs
//   into, and a copy that finds no private folder plays without it.
// - A store that is a symbolic link is written through only to a regular
//   file of the user's own; a link to anything else is never written
//   through, and the save says why.
// - A rewrite keeps each key once and each section once, so it never grows
//   past what the store reads back; one that would is refused.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(const QString &application);
    QString read(const QString &section, const QString &key, const QString &fallback) override;
    void write(const QString &section, const QString &key, const QString &text) override;
    bool commit() override;
    bool update(const std::function<void()> &change) override;
    bool written() const override { return last_save_.written; }
    QString save_problem() const override { return last_save_.ok ? QString() : last_save_.why; }
    const SaveResult &last_save() const { return last_save_; }

    static constexpr qint64 kMaxFileSize = 1 << 20;
    static constexpr int kLockWaitMs = 2000;

private:
    // What the file holds, read at the first use.
    std::vector<ini::Entry> &entries();
    void set(const QString &section, const QString &key, const QString &raw);
    // Reads the file as it is now into the entries; what could not be read
    // leaves the entries as they were and is marked to be kept aside.
    void reread();
    bool loaded_ = false;
    bool unread_ = false;  // a file is there that was not read whole
    SaveResult last_save_;
    QString path_;
    std::vector<ini::Entry> entries_;
    // The file's bytes when the entries are just what it holds (as read, or
    // as written); empty once they are changed and not saved. A file that is
    // still the same need not be parsed again.
    std::optional<QByteArray> same_as_;
    std::vector<ini::Entry> unsaved_;  // writes not on disk yet, in order
};

}  // namespace rt
