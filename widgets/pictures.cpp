// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pictures.h"

#include <QImageReader>
#include <atomic>
#include <cstdio>

namespace widgets {

QImage render_image(const QString &resource, int logical_size, qreal dpr) {
    // Rounds the size in device pixels, e.g. 32 logical at a ratio of 1.5 gives 48, and asks the
    // SVG reader to draw at that size.
    const int device = qRound(logical_size * dpr);
    QImageReader reader(resource, "svg");
    reader.setScaledSize(QSize(device, device));
    QImage image = reader.read();
    if (image.isNull()) {
        // One flag for every thread, so only the first failure is reported; later ones stay
        // silent.
        static std::atomic_flag said;
        if (!said.test_and_set())
            std::fprintf(stderr, "nifo: %s: %s\n", qPrintable(resource), qPrintable(reader.errorString()));
        return image;
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

std::vector<QImage> render_sizes(const QString &resource, std::initializer_list<int> logical_sizes) {
    std::vector<QImage> out;
    // A ratio of 1.0, so each image's pixel size equals the logical size given.
    for (int size : logical_sizes) out.push_back(render_image(resource, size, 1.0));
    return out;
}

QPixmap render_picture(const QString &resource, int logical_size, qreal dpr) {
    return QPixmap::fromImage(render_image(resource, logical_size, dpr));
}

QImage image_of(std::span<const PrebuiltPicture> built, const QString &resource, int logical_size, qreal dpr) {
    const int device = qRound(logical_size * dpr);
    // Matched on device size and resource name; the first match wins.
    for (const PrebuiltPicture &p : built)
        if (p.size == device && resource == QLatin1String(p.resource)) {
            // Wraps the built pixels as they stand, four bytes to a pixel, row stride device × 4.
            QImage image(reinterpret_cast<const uchar *>(p.pixels), device, device, device * 4,
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            return image;
        }
    // No built picture at this device size: render it now.
    return render_image(resource, logical_size, dpr);
}

QIcon icon_of(const std::vector<QImage> &sizes) {
    QIcon icon;
    for (const QImage &image : sizes) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace widgets
