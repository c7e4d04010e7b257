// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Qt's SVG image plugin does to read a picture at a size, done here
// directly with the same renderer: a transparent premultiplied image, the
// whole picture painted into it. The build tools call it so that a build
// needs the SVG library alone; Debian 13 ships the image plugin, which the
// game uses at run time, in a package of its own (qt6-svg-plugins). A test
// keeps the two equal pixel for pixel.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace tools {

inline QImage render_svg(const QString &file, int size, QString *error) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) {
        *error = QStringLiteral("not a picture the SVG renderer can read");
        return {};
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

}  // namespace tools
