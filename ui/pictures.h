// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <array>
#include <vector>

#include "ranking/frmrank.h"
#include "runtime/int16.h"

namespace ui {

// The faces' names, by pair number, for those who hear the board rather than
// see it: face00.svg is the sun, face01.svg the heart, and so on.
inline constexpr std::array<const char *, 20> kFaceNames = {
    "sol",          "corazón", "árbol", "estrella", "cara que ríe", "manzana", "casa", "pez",    "paraguas", "llave",
    "luna dormida", "rayo",    "dado",  "notas",    "flor",         "gato",    "seta", "cohete", "cerezas",  "rana"};

// The main window's pictures as images: safe to render on a thread of their
// own while the window is being built.
struct PictureImages {
    std::array<QImage, 20> faces;
    QImage back;
    std::vector<QImage> icon;  // the program's icon, in a few sizes
    ranking::RankingPictures ranking;
};
PictureImages render_pictures(qreal dpr);

// The picture holder: the twenty faces, indexed by pair number, and the card
// back, all decoded once at the cell's size so that a reveal only hands a cell
// a reference.
class Form2 {
public:
    static constexpr int kCellSize = 56;
    explicit Form2(const PictureImages &images);

    const QPixmap &icono(long long n) const { return icono_[n]; }
    const QPixmap &back() const { return back_; }

private:
    rt::FixedArray<QPixmap, 20> icono_;
    QPixmap back_;
};

// The program's icon, also taken over by the about window.
QIcon program_icon(const PictureImages &images);

}  // namespace ui
