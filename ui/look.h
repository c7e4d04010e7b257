#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

namespace ui {

// Places and sizes are laid out in twips, 15 to a pixel.
constexpr int px(int twips) { return twips / 15; }
inline QRect twips_rect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

// A face at the pixel size that its point size has at 96 dots per inch, so the
// fixed windows look the same whatever the screen's reported resolution.
QFont face(const char *family, double points, bool bold = false);

// Maps the classic face names onto the open faces installed with the game.
void install_font_substitutions();

inline const QColor kBlue{0, 0, 255};
inline const QColor kRed{255, 0, 0};
inline const QColor kYellow{255, 255, 0};

}  // namespace ui
