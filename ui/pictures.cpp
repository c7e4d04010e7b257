// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pictures.h"

#include "widgets/pictures.h"

namespace ui {

using widgets::render_image;

PictureImages render_pictures(qreal dpr) {
    PictureImages out;
    for (int n = 0; n < 20; ++n)
        out.faces[static_cast<std::size_t>(n)] =
            render_image(QStringLiteral(":/faces/face%1.svg").arg(n, 2, 10, QLatin1Char('0')), Form2::kCellSize, dpr);
    out.back = render_image(QStringLiteral(":/back.svg"), Form2::kCellSize, dpr);
    for (int size : {16, 32, 48}) out.icon.push_back(render_image(QStringLiteral(":/icon.svg"), size, 1.0));
    out.ranking = ranking::render_ranking_pictures(dpr);
    return out;
}

Form2::Form2(const PictureImages &images) {
    for (int n = 0; n < 20; ++n) icono_[n] = QPixmap::fromImage(images.faces[static_cast<std::size_t>(n)]);
    back_ = QPixmap::fromImage(images.back);
}

QIcon program_icon(const PictureImages &images) { return widgets::icon_of(images.icon); }

}  // namespace ui
