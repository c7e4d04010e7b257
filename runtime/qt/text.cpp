// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/text.h"

namespace rt {

QString left_part(const QString &text, int n) {
    if (n >= text.size()) return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) --n;
    return text.left(n);
}

}  // namespace rt
