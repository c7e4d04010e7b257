// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace widgets {

namespace {

QImage render_with(QSvgRenderer &renderer, int logical_size, qreal dpr) {
    const int device = qRound(logical_size * dpr);
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, device, device));
    painter.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

}  // namespace

QImage render_image(const QString &resource, int logical_size, qreal dpr) {
    QSvgRenderer renderer(resource);
    return render_with(renderer, logical_size, dpr);
}

std::vector<QImage> render_sizes(const QString &resource, std::initializer_list<int> logical_sizes) {
    QSvgRenderer renderer(resource);  // read once for all the sizes
    std::vector<QImage> out;
    for (int size : logical_sizes) out.push_back(render_with(renderer, size, 1.0));
    return out;
}

QPixmap render_picture(const QString &resource, int logical_size, qreal dpr) {
    return QPixmap::fromImage(render_image(resource, logical_size, dpr));
}

QIcon icon_of(const std::vector<QImage> &sizes) {
    QIcon icon;
    for (const QImage &image : sizes) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace widgets
