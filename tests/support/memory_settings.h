// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include "runtime/qt/settings.h"

namespace fakes {

// A settings store in memory that counts what is done to it. values is what
// is on its disk: a write lands there once a commit succeeds.
class MemorySettings final : public rt::SettingsStore {
public:
    QString read(const QString &section, const QString &key, const QString &fallback) override {
        reads.append(key);
        const QString k = section + "/" + key;
        return staged.contains(k) ? staged.value(k) : values.value(k, fallback);
    }
    void write(const QString &section, const QString &key, const QString &text) override {
        writes.append(key);
        staged[section + "/" + key] = text;
    }
    bool commit() override {
        ++commits;
        if (failing) return false;
        for (auto w = staged.cbegin(); w != staged.cend(); ++w) values[w.key()] = w.value();
        staged.clear();
        return true;
    }
    // Over what is on its disk now, as the real store does.
    bool update(const std::function<void()> &change) override {
        staged.clear();
        change();
        return commit();
    }
    QString save_problem() const override {
        return failing ? QCoreApplication::translate("rt::IniSettingsStore", "el disco está lleno") : QString();
    }
    bool failing = false;  // every commit fails, as on a full disk
    QMap<QString, QString> values, staged;
    QStringList reads, writes;
    int commits = 0;
};

}  // namespace fakes
