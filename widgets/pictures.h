// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <initializer_list>
#include <vector>

namespace widgets {

// Renders one of the compiled-in SVG pictures at a logical size and device
// pixel ratio. Safe on any thread.
QImage render_image(const QString &resource, int logical_size, qreal dpr);
QPixmap render_picture(const QString &resource, int logical_size, qreal dpr);
// The same picture at a few sizes, at one device pixel per logical pixel.
std::vector<QImage> render_sizes(const QString &resource, std::initializer_list<int> logical_sizes);

// A window icon from the same picture rendered at a few sizes.
QIcon icon_of(const std::vector<QImage> &sizes);

}  // namespace widgets
