// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace widgets {

// Renders one of the compiled-in SVG pictures at a logical size and device
// pixel ratio, through Qt's SVG image plugin: the SVG library is loaded when
// the first picture is rendered, not when the program starts. Safe on any
// thread. A picture that can't be rendered is null, and said once on stderr.
QImage render_image(const QString &resource, int logical_size, qreal dpr);
QPixmap render_picture(const QString &resource, int logical_size, qreal dpr);
// The same picture at a few sizes, at one device pixel per logical pixel.
std::vector<QImage> render_sizes(const QString &resource, std::initializer_list<int> logical_sizes);

// A picture rendered when the program was built, by the same renderer:
// size × size pixels, ARGB32 premultiplied, row after row.
struct PrebuiltPicture {
    const char *resource;
    int size;
    const std::uint32_t *pixels;
};

// The picture from the built ones if they have it at this device size (no
// decoding, and no copy until it is painted), else rendered now.
QImage image_of(std::span<const PrebuiltPicture> built, const QString &resource, int logical_size, qreal dpr);

// A window icon from the same picture at a few sizes.
QIcon icon_of(const std::vector<QImage> &sizes);

}  // namespace widgets
