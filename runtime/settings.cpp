#include "runtime/settings.h"

#include <QStringList>

namespace rt {

IniSettingsStore::IniSettingsStore(const QString &application)
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("nifo"), application) {}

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
