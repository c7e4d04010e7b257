#include "runtime/qt/settings.h"

#include <QStandardPaths>
#include <QStringList>

namespace rt {

static QString settings_file(const QString &application) {
    // Looked up afresh rather than through QSettings' own per-process cache of
    // the user folders, so the folder always follows XDG_CONFIG_HOME.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/nifo/") +
           application + QStringLiteral(".ini");
}

IniSettingsStore::IniSettingsStore(const QString &application)
    : settings_(settings_file(application), QSettings::IniFormat) {}

static QString key_path(const QString &section, const QString &key) { return section + QLatin1Char('/') + key; }

QString IniSettingsStore::read(const QString &section, const QString &key, const QString &fallback) {
    const QVariant v = settings_.value(key_path(section, key));
    if (!v.isValid()) return fallback;
    // A value edited by hand with a bare comma comes back as a list.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void IniSettingsStore::write(const QString &section, const QString &key, const QString &text) {
    settings_.setValue(key_path(section, key), text);
}

bool IniSettingsStore::commit() {
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

}  // namespace rt
