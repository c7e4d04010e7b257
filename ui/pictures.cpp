#include "ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ui {

QPixmap render_picture(const QString &resource, int logical_size, qreal dpr) {
    const int device = qRound(logical_size * dpr);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, device, device));
    painter.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

Form2::Form2(qreal dpr) {
    for (int n = 0; n < 20; ++n)
        icono_[n] =
            render_picture(QStringLiteral(":/faces/face%1.svg").arg(n, 2, 10, QLatin1Char('0')), kCellSize, dpr);
    back_ = render_picture(QStringLiteral(":/back.svg"), kCellSize, dpr);
}

QIcon program_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(render_picture(QStringLiteral(":/icon.svg"), size, 1.0));
    return icon;
}

}  // namespace ui
