/*
 * Builds fonts whose pixel size is fixed from their point size at 96 dots per inch, and registers
 * open faces to stand for the classic face names that the windows ask for.
 */
#include "ui/look.h"

#include <cmath>

namespace ui {

QFont face(const char *family, double points, bool bold) {
    QFont f{QString::fromLatin1(family)};
    // 15.75 points give 21 pixels, and 12 points give 16.
    f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    f.setBold(bold);
    return f;
}

void install_font_substitutions() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans")});
    // Substitutes are tried in list order: Lato Black first, then Liberation Sans.
    QFont::insertSubstitutions(QStringLiteral("Arial Black"),
                               {QStringLiteral("Lato Black"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
    QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"), {QStringLiteral("Comic Neue")});
    QFont::insertSubstitutions(QStringLiteral("Impact"),
                               {QStringLiteral("Roboto Condensed"), QStringLiteral("Liberation Sans")});
}

}  // namespace ui
