// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/announce.h"

#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace widgets {

namespace {

QAccessibleInterface *focused_or(QWidget *window) {
    QWidget *focus = QApplication::focusWidget();
    QWidget *target = focus && focus->window() == window->window() ? focus : window;
    return QAccessible::queryAccessibleInterface(target);
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt 6.4 to 6.7 send a name or description change over AT-SPI with the
// object itself as the event's data, where AT-SPI wants the new text; Orca
// drops such an event. So the event goes out here, as AT-SPI defines it, over
// the bridge's own connection (named "a11y" by Qt), from the object's own path
// (Qt's: the prefix and the object's unique id). Both names are Qt's own
// (qspiaccessiblebridge.cpp, qatspiadaptor.cpp), checked on Qt 6.4.2; the
// screen-reader and Orca tests fail if they change. Qt 6.8 has an
// announcement event of its own.
void send_property_change(QAccessibleInterface *iface, const char *property, const QString &text) {
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!iface || !bus.isConnected()) return;
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
    application.endStructure();
    signal << QString::fromLatin1(property) << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    bus.send(signal);
}
#endif

}  // namespace

void announce(QWidget *window, const QString &text) {
    if (!QAccessible::isActive() || text.isEmpty()) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QAccessibleInterface *iface = focused_or(window);
    send_property_change(iface, "accessible-description", text);
    // Empty again, so that the text is not read once more as the control's
    // description when the focus comes back to it.
    send_property_change(iface, "accessible-description", QString());
#else
    QAccessibleAnnouncementEvent event(focused_or(window)->object(), text);
    QAccessible::updateAccessibility(&event);
#endif
}

void retell_focus_after_menu(QWidget *window) {
    // After the menu's own end: going from one menu to the next opens another
    // popup, and then nothing is told.
    QTimer::singleShot(0, window, [window] {
        if (!QAccessible::isActive() || QApplication::activePopupWidget() || !window->isActiveWindow()) return;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != window->window()) return;
        QAccessibleEvent event(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    });
}

}  // namespace widgets
