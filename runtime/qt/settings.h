// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

#include "runtime/qt/ini.h"

namespace rt {

// The per-user settings store of one application.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or the default when the key is missing.
    virtual QString read(const QString &section, const QString &key, const QString &fallback) = 0;
    virtual void write(const QString &section, const QString &key, const QString &text) = 0;
    // Puts what was written on disk; false when that failed.
    virtual bool commit() = 0;
};

// An INI file under the user's config folder ($XDG_CONFIG_HOME/nifo/<application>.ini),
// in the format QSettings reads.
// - Reading takes every well-formed key, whatever else the file holds, and
//   reads only a regular file of at most 1 MiB; anything else reads as empty.
// - Writing replaces the file whole or not at all: the new text is written to
//   a temporary file and flushed to the disk before it is renamed over the old
//   one, and the rename happens only when every step succeeded.
// - Writers take the folder's lock, and give up after two seconds: no wait is
//   unbounded.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(const QString &application);
    QString read(const QString &section, const QString &key, const QString &fallback) override;
    void write(const QString &section, const QString &key, const QString &text) override;
    bool commit() override;

    static constexpr qint64 kMaxFileSize = 1 << 20;
    static constexpr int kLockWaitMs = 2000;

private:
    // What the file holds, read at the first use.
    std::vector<ini::Entry> &entries();
    bool loaded_ = false;
    QString path_;
    std::vector<ini::Entry> entries_;
};

}  // namespace rt
