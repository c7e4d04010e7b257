#pragma once

#include <QSettings>
#include <QString>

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

// An INI file under the user's config folder ($XDG_CONFIG_HOME/nifo/<application>.ini).
// The file is replaced whole through a temporary file and a rename, so a crash
// leaves either the old contents or the new ones.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(const QString &application);
    QString read(const QString &section, const QString &key, const QString &fallback) override;
    void write(const QString &section, const QString &key, const QString &text) override;
    bool commit() override;
    QString file_name() const { return settings_.fileName(); }

private:
    QSettings settings_;
};

}  // namespace rt
