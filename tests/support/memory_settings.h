// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include "runtime/qt/settings.h"

namespace fakes {

// A settings store in memory that counts what is done to it.
class MemorySettings final : public rt::SettingsStore {
public:
    QString read(const QString &section, const QString &key, const QString &fallback) override {
        reads.append(key);
        return values.value(section + "/" + key, fallback);
    }
    void write(const QString &section, const QString &key, const QString &text) override {
        writes.append(key);
        values[section + "/" + key] = text;
    }
    bool commit() override {
        ++commits;
        return !failing;
    }
    QString save_problem() const override {
        return failing ? QCoreApplication::translate("rt::IniSettingsStore", "el disco está lleno") : QString();
    }
    bool failing = false;  // every commit fails, as on a full disk
    QMap<QString, QString> values;
    QStringList reads, writes;
    int commits = 0;
};

}  // namespace fakes
