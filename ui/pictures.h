#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "runtime/int16.h"

namespace ui {

// Renders one of the compiled-in SVG pictures at a logical size and device
// pixel ratio.
QPixmap render_picture(const QString &resource, int logical_size, qreal dpr);

// The picture holder: the twenty faces, indexed by pair number, and the card
// back, all decoded once at the cell's size so that a reveal only hands a cell
// a reference.
class Form2 {
public:
    static constexpr int kCellSize = 56;
    explicit Form2(qreal dpr);

    const QPixmap &icono(long long n) const { return icono_[n]; }
    const QPixmap &back() const { return back_; }

private:
    rt::FixedArray<QPixmap, 20> icono_;
    QPixmap back_;
};

// The program's icon, also taken over by the about window.
QIcon program_icon();

}  // namespace ui
