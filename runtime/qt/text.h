// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace rt {

// The first n characters of text, or all of a shorter one. A cut that would
// fall between the two halves of a surrogate pair is made before the pair, so
// the result is always valid text.
QString left_part(const QString &text, int n);

}  // namespace rt
