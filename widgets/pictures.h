// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <vector>

namespace widgets {

// Renders one of the compiled-in SVG pictures at a logical size and device
// pixel ratio. Safe on any thread.
QImage render_image(const QString &resource, int logical_size, qreal dpr);
QPixmap render_picture(const QString &resource, int logical_size, qreal dpr);

// A window icon from the same picture rendered at a few sizes.
QIcon icon_of(const std::vector<QImage> &sizes);

}  // namespace widgets
