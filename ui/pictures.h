// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <array>

#include "runtime/int16.h"

namespace ui {

// The faces' names, by pair number, for those who hear the board rather than
// see it: face00.svg is the sun, face01.svg the heart, and so on.
inline constexpr std::array<const char *, 20> kFaceNames = {
    "sol",          "corazón", "árbol", "estrella", "cara que ríe", "manzana", "casa", "pez",    "paraguas", "llave",
    "luna dormida", "rayo",    "dado",  "notas",    "flor",         "gato",    "seta", "cohete", "cerezas",  "rana"};

// The picture holder: the twenty faces, indexed by pair number, and the card
// back, each decoded once at the cell's size and kept, so that a reveal only
// hands a cell a reference. The back is drawn at once, as the first frame
// shows it; the faces, which no one sees before the first reveal, one at a
// time when asked or when render_next_face() is called in idle time.
class Form2 {
public:
    static constexpr int kCellSize = 56;
    explicit Form2(qreal dpr);

    const QPixmap &icono(long long n) const;
    const QPixmap &back() const { return back_; }
    // Draws the next face not yet drawn; false once all are.
    bool render_next_face();

private:
    qreal dpr_;
    mutable rt::FixedArray<QPixmap, 20> icono_;
    QPixmap back_;
};

// The program's icon, also taken over by the about window.
QIcon program_icon();

}  // namespace ui
