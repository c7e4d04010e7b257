// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

#include "runtime/int16.h"

namespace ranking {

// The ranking table: rows 0..4 are the five places, row 5 the work row of an
// update. Every access is range-tested.
struct Module1 {
    rt::FixedArray<QString, 6> nombres;
    rt::FixedArray<std::int16_t, 6> puntajes;
};

// Settings store layout: section "rank", keys "nombre0".."nombre4" and
// "puntaje0".."puntaje4".
inline const QString kSection = QStringLiteral("rank");
inline QString name_key(int row) { return QStringLiteral("nombre") + QString::number(row); }
inline QString score_key(int row) { return QStringLiteral("puntaje") + QString::number(row); }

}  // namespace ranking
