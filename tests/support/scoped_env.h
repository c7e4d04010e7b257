// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An environment variable set for a scope; what was there before (or its
// absence) is put back at the end, so later tests in the same binary don't
// inherit a folder that is gone.
#include <QByteArray>
#include <QtGlobal>

namespace support {

class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), was_set_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() { was_set_ ? qputenv(name_, old_) : qunsetenv(name_); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool was_set_;
    QByteArray old_;
};

}  // namespace support
