// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace support {

// The relative luminance of a colour and the contrast ratio of two colours,
// as the accessibility guidelines define them (1:1 to 21:1).
inline double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text against what lies behind it, in a part of a picture:
// the background is the part's most common colour, the text the colour
// farthest from it.
inline double text_contrast(const QImage &image, const QRect &part) {
    std::map<QRgb, int> count;
    const QRect r = part.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++count[image.pixel(x, y) | 0xff000000];
    QRgb back = 0, ink = 0;
    int most = 0, farthest = -1;
    for (const auto &[colour, n] : count)
        if (n > most) most = n, back = colour;
    for (const auto &[colour, n] : count) {
        const int d = std::abs(qRed(colour) - qRed(back)) + std::abs(qGreen(colour) - qGreen(back)) +
                      std::abs(qBlue(colour) - qBlue(back));
        if (d > farthest) farthest = d, ink = colour;
    }
    return contrast(ink, back);
}

}  // namespace support
