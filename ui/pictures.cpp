#include "ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ui {

QImage render_image(const QString &resource, int logical_size, qreal dpr) {
    const int device = qRound(logical_size * dpr);
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, device, device));
    painter.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

QPixmap render_picture(const QString &resource, int logical_size, qreal dpr) {
    return QPixmap::fromImage(render_image(resource, logical_size, dpr));
}

PictureImages render_pictures(qreal dpr) {
    PictureImages out;
    for (int n = 0; n < 20; ++n)
        out.faces[static_cast<std::size_t>(n)] =
            render_image(QStringLiteral(":/faces/face%1.svg").arg(n, 2, 10, QLatin1Char('0')), Form2::kCellSize, dpr);
    out.back = render_image(QStringLiteral(":/back.svg"), Form2::kCellSize, dpr);
    for (int size : {16, 32, 48}) out.icon.push_back(render_image(QStringLiteral(":/icon.svg"), size, 1.0));
    out.ranking_icon = render_ranking_icon();
    out.trophy = render_trophy(dpr);
    return out;
}

QImage render_trophy(qreal dpr) { return render_image(QStringLiteral(":/trophy.svg"), 32, dpr); }

std::vector<QImage> render_ranking_icon() {
    std::vector<QImage> sizes;
    for (int size : {16, 32}) sizes.push_back(render_image(QStringLiteral(":/ranking_icon.svg"), size, 1.0));
    return sizes;
}

Form2::Form2(const PictureImages &images) {
    for (int n = 0; n < 20; ++n) icono_[n] = QPixmap::fromImage(images.faces[static_cast<std::size_t>(n)]);
    back_ = QPixmap::fromImage(images.back);
}

QIcon icon_of(const std::vector<QImage> &sizes) {
    QIcon icon;
    for (const QImage &image : sizes) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QIcon program_icon(const PictureImages &images) { return icon_of(images.icon); }

}  // namespace ui
