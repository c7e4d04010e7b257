// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>
#include <memory>

namespace widgets {

QFont face(const char *family, double points, bool bold) {
    QFont f{QString::fromLatin1(family)};
    f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    f.setBold(bold);
    return f;
}

QIcon GameStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) return {};
    return QProxyStyle::standardIcon(icon, option, widget);
}

QPoint centred_on_screen(const QWidget *window) {
    const QScreen *s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s) return window->pos();
    const QRect avail = s->availableGeometry();
    QSize outer = window->frameGeometry().size();
    if (!window->isVisible()) outer = outer.expandedTo(window->sizeHint());
    return avail.topLeft() + QPoint((avail.width() - outer.width()) / 2, (avail.height() - outer.height()) / 2);
}

QPalette game_palette() {
    // The light palette of Qt's own Fusion style, taken from the style itself.
    static const QPalette palette = [] {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
    }();
    return palette;
}

bool on_wayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void install_font_substitutions() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial Black"),
                               {QStringLiteral("Lato Black"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
    QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"), {QStringLiteral("Comic Neue")});
    QFont::insertSubstitutions(QStringLiteral("Impact"),
                               {QStringLiteral("Roboto Condensed"), QStringLiteral("Liberation Sans")});
}

void warm_up_fonts() {
    // Builds the shared font database (fontconfig's set-up and the list of
    // faces). Font engines are kept per thread, so opening faces here would
    // not help the window.
    QFontDatabase::families();
}

}  // namespace widgets
