// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <array>

#include "runtime/int16.h"
#include "widgets/pictures.h"

namespace ui {

// The faces' names, by pair number, for those who hear the board rather than
// see it: face00.svg is the sun, face01.svg the heart, and so on.
inline constexpr std::array<const char *, 20> kFaceNames = {
    QT_TRANSLATE_NOOP("ui::Faces", "sol"),          QT_TRANSLATE_NOOP("ui::Faces", "corazón"),
    QT_TRANSLATE_NOOP("ui::Faces", "árbol"),        QT_TRANSLATE_NOOP("ui::Faces", "estrella"),
    QT_TRANSLATE_NOOP("ui::Faces", "cara que ríe"), QT_TRANSLATE_NOOP("ui::Faces", "manzana"),
    QT_TRANSLATE_NOOP("ui::Faces", "casa"),         QT_TRANSLATE_NOOP("ui::Faces", "pez"),
    QT_TRANSLATE_NOOP("ui::Faces", "paraguas"),     QT_TRANSLATE_NOOP("ui::Faces", "llave"),
    QT_TRANSLATE_NOOP("ui::Faces", "luna dormida"), QT_TRANSLATE_NOOP("ui::Faces", "rayo"),
    QT_TRANSLATE_NOOP("ui::Faces", "dado"),         QT_TRANSLATE_NOOP("ui::Faces", "notas"),
    QT_TRANSLATE_NOOP("ui::Faces", "flor"),         QT_TRANSLATE_NOOP("ui::Faces", "gato"),
    QT_TRANSLATE_NOOP("ui::Faces", "seta"),         QT_TRANSLATE_NOOP("ui::Faces", "cohete"),
    QT_TRANSLATE_NOOP("ui::Faces", "cerezas"),      QT_TRANSLATE_NOOP("ui::Faces", "rana")};

// Face n's name in the player's language (n checked).
QString face_name(long long n);

// The picture holder: the twenty faces, indexed by pair number, and the card
// back, each decoded once at the cell's size and kept, so that a reveal only
// hands a cell a reference. The back is ready at once, as the first frame
// shows it; the faces, which no one sees before the first reveal, are
// rendered one at a time when asked or when render_next_face() is called in
// idle time.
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

// What the first frame shows, rendered when the program was built: the back
// at one and two device pixels per pixel, the icon at its three sizes.
std::span<const widgets::PrebuiltPicture> prebuilt_pictures();

}  // namespace ui
