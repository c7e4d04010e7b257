// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/look.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

namespace widgets {

QFont font_of(const char *family, double points, bool bold) {
    // Named by the family really installed, the first of the name and its
    // substitutes: a name that is missing sends fontconfig through a search
    // of fallbacks and a sort of every face, each time a font is resolved.
    // That family alone: names behind it would each cost a sort of their own
    // for glyphs that the first one has; a glyph it lacks still comes from
    // the desktop's fallbacks. With none of them installed, the whole chain.
    static QHash<QString, QStringList> chains;
    const QString name = QString::fromLatin1(family);
    auto chain = chains.find(name);
    if (chain == chains.end()) {
        QStringList names = QStringList{name} + QFont::substitutes(name);
        // The list, not hasFamily(), which asks fontconfig to resolve each name as an alias.
        // Substitutes come back in lower case: the family keeps its own spelling.
        static const QStringList families = QFontDatabase::families();
        auto installed = families.end();
        for (auto n = names.cbegin(); n != names.cend() && installed == families.end(); ++n)
            installed = std::find_if(families.begin(), families.end(),
                                     [&](const QString &f) { return f.compare(*n, Qt::CaseInsensitive) == 0; });
        if (installed != families.end()) names = QStringList{*installed};
        chain = chains.insert(name, names);
    }
    QFont f;
    f.setFamilies(*chain);
    f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    f.setBold(bold);
    return f;
}

GameStyle::GameStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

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
    // Larger than the free area: the title bar and the top-left corner stay on
    // the screen, where the player can reach them.
    return avail.topLeft() +
           QPoint(std::max(0, (avail.width() - outer.width()) / 2), std::max(0, (avail.height() - outer.height()) / 2));
}

QPalette game_palette() {
    // The light colours the windows were drawn for (those of Qt's Fusion
    // style on a desktop with no theme), every role of every group set here,
    // so that no platform theme, colour scheme or style fills one in.
    static const QPalette palette = [] {
        struct Role {
            QPalette::ColorRole role;
            QRgb normal, disabled;
        };
        static constexpr Role roles[] = {
            {QPalette::WindowText, 0x000000, 0xbebebe},    {QPalette::Button, 0xefefef, 0xefefef},
            {QPalette::Light, 0xffffff, 0xffffff},         {QPalette::Midlight, 0xcacaca, 0xcacaca},
            {QPalette::Dark, 0x9f9f9f, 0xbebebe},          {QPalette::Mid, 0xb8b8b8, 0xb8b8b8},
            {QPalette::Text, 0x000000, 0xbebebe},          {QPalette::BrightText, 0xffffff, 0xffffff},
            {QPalette::ButtonText, 0x000000, 0xbebebe},    {QPalette::Base, 0xffffff, 0xefefef},
            {QPalette::Window, 0xefefef, 0xefefef},        {QPalette::Shadow, 0x767676, 0xb1b1b1},
            {QPalette::Highlight, 0x308cc6, 0x919191},     {QPalette::HighlightedText, 0xffffff, 0xffffff},
            {QPalette::Link, 0x0000ff, 0x0000ff},          {QPalette::LinkVisited, 0xff00ff, 0xff00ff},
            {QPalette::AlternateBase, 0xf7f7f7, 0xf7f7f7}, {QPalette::ToolTipBase, 0xffffdc, 0xffffdc},
            {QPalette::ToolTipText, 0x000000, 0x000000},
        };
        QPalette p;
        for (const Role &r : roles) {
            p.setColor(QPalette::Active, r.role, QColor(r.normal));
            p.setColor(QPalette::Inactive, r.role, QColor(r.normal));
            p.setColor(QPalette::Disabled, r.role, QColor(r.disabled));
        }
        p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
        return p;
    }();
    return palette;
}

QFont game_font() { return QFont(QStringLiteral("Sans Serif"), 9); }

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

FontConfigLoad::FontConfigLoad() : loader_([] { FcInit(); }) {}

void FontConfigLoad::wait() {
    if (loader_.joinable()) loader_.join();
}

}  // namespace widgets
