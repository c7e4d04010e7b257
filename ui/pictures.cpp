// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pictures.h"

#include <QCoreApplication>

#include "runtime/error.h"
#include "widgets/pictures.h"

namespace ui {

using widgets::render_picture;

QString face_name(long long n) {
    // A negative n, or an n past the twentieth name, raises the out-of-range error instead of
    // indexing.
    if (n < 0 || n >= static_cast<long long>(kFaceNames.size())) rt::raise_subscript_out_of_range();
    // The context must match the one that the names are marked with for translation.
    return QCoreApplication::translate("ui::Faces", kFaceNames[static_cast<std::size_t>(n)]);
}

Form2::Form2(qreal dpr)
    : dpr_(dpr),
      back_(QPixmap::fromImage(widgets::image_of(prebuilt_pictures(), QStringLiteral(":/back.svg"), kCellSize, dpr))) {}

const QPixmap &Form2::icono(long long n) const {
    // Rendered on first request and kept; a null pixmap means not yet drawn. For example, n = 7
    // loads face07.svg.
    QPixmap &face = icono_[n];
    if (face.isNull())
        face = render_picture(QStringLiteral(":/faces/face%1.svg").arg(n, 2, 10, QLatin1Char('0')), kCellSize, dpr_);
    return face;
}

bool Form2::render_next_face() {
    // Scans from face 0, so each call draws the lowest face still missing and skips those that
    // icono already drew.
    for (long long n = 0; n < 20; ++n)
        if (icono_[n].isNull()) {
            icono(n);
            return true;
        }
    return false;
}

QIcon program_icon() {
    std::vector<QImage> sizes;
    for (int size : {16, 32, 48})
        sizes.push_back(widgets::image_of(prebuilt_pictures(), QStringLiteral(":/icon.svg"), size, 1.0));
    return widgets::icon_of(sizes);
}

}  // namespace ui
