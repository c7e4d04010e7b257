// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QProxyStyle>
#include <QRect>
#include <thread>

class QWidget;

namespace widgets {

// Places and sizes are laid out in twips, 15 to a pixel.
constexpr int px(int twips) { return twips / 15; }
inline QRect twips_rect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

// The font of a family, at the pixel size that its point size has at 96 dots per inch, so the
// fixed windows look the same whatever the screen's reported resolution.
QFont font_of(const char *family, double points, bool bold = false);

// Qt's Fusion style, whatever style the desktop or QT_STYLE_OVERRIDE names:
// the fixed windows were measured and coloured in it. Less the menu bar's
// overflow icon, which a fixed window with two menus never shows and which
// costs a picture decode at start.
class GameStyle : public QProxyStyle {
public:
    GameStyle();
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;
};

// Where a top-level window stands centred on its screen's free area, by its
// outer size (frame included as far as it is known).
QPoint centred_on_screen(const QWidget *window);

// The colours of the game's own windows: the light surface and dark text that
// their layout was made for, whatever the desktop's theme.
QPalette game_palette();
// The font of their menus and buttons, which their fixed sizes were laid out
// in: the toolkit's own default where the desktop names none.
QFont game_font();

// Whether the program runs as a Wayland client, where the toolkit, not a
// window manager, frames the windows and no client places its own.
bool on_wayland();

// Maps the classic face names onto the open faces installed with the game.
void install_font_substitutions();

// Reads the desktop's font configuration on a thread of its own while the
// program connects to the display: the files that the first font would read
// on the window's thread, read once per process. wait() (or the end) joins
// it, before anything asks for a font.
class FontConfigLoad {
public:
    FontConfigLoad();
    ~FontConfigLoad() { wait(); }
    FontConfigLoad(const FontConfigLoad &) = delete;
    FontConfigLoad &operator=(const FontConfigLoad &) = delete;
    void wait();

private:
    std::thread loader_;
};

inline const QColor kBlue{0, 0, 255};
inline const QColor kRed{255, 0, 0};
inline const QColor kYellow{255, 255, 0};

}  // namespace widgets
