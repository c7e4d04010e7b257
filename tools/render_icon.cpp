// SPDX-License-Identifier: GPL-3.0-or-later
// Renders an SVG icon into the PNG sizes of the desktop's icon theme, by the
// renderer the program draws its own icon with (render_svg.h):
//   render_icon ICON.svg OUT_DIR SIZE...   writes OUT_DIR/<S>x<S>/apps/nifo.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "render_svg.h"

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg OUT_DIR SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QDir().mkpath(folder);
        QString error;
        const QImage image = tools::render_svg(QString::fromLocal8Bit(argv[1]), size, &error);
        if (image.isNull()) {
            std::fprintf(stderr, "render_icon: cannot render %s: %s\n", argv[1], qPrintable(error));
            return 1;
        }
        if (!image.save(folder + QStringLiteral("/nifo.png"))) {
            std::fprintf(stderr, "render_icon: cannot write %s/nifo.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
