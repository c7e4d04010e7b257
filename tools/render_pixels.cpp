// SPDX-License-Identifier: GPL-3.0-or-later
// Renders SVG pictures at a few sizes when the program is built, by the same
// renderer the program uses, into a C++ source of ready pixels:
//   render_pixels OUT.cpp NAMESPACE::FUNCTION ASSETS_DIR NAME.svg=SIZE[,SIZE...]...
// OUT.cpp defines `std::span<const widgets::PrebuiltPicture> NAMESPACE::FUNCTION()`
// with the picture ":/NAME.svg" at each size, read from ASSETS_DIR/NAME.svg.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>

#include "render_svg.h"

// Renders each listed SVG picture at each of its sizes and writes one C++ source holding the
// pixels. Every picture becomes a numbered array in one string and a row of `{":/NAME.svg", size,
// array}` in a second string. OUT.cpp is opened only after every picture has rendered, so a
// failure leaves it untouched. Malformed arguments exit with 2; render or write failures exit with
// 1.
int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: render_pixels OUT.cpp NAMESPACE::FUNCTION ASSETS_DIR NAME.svg=SIZE[,SIZE...]...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString function = QString::fromLocal8Bit(argv[2]);
    // The last "::" splits namespace from function: "a::b::f" gives namespace "a::b" and function
    // "f". A result of -1 (no "::") or 0 (nothing before it) is refused.
    const qsizetype split = function.lastIndexOf(QStringLiteral("::"));
    if (split <= 0) {
        std::fprintf(stderr, "render_pixels: %s is not NAMESPACE::FUNCTION\n", argv[2]);
        return 2;
    }
    QString arrays, table;
    QTextStream out(&arrays);
    int count = 0;
    for (int i = 4; i < argc; ++i) {
        const QStringList entry = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('='));
        // Refuses an argument with no '=' or with more than one.
        if (entry.size() != 2) {
            std::fprintf(stderr, "render_pixels: %s is not NAME.svg=SIZE[,SIZE...]\n", argv[i]);
            return 2;
        }
        const QString file = QString::fromLocal8Bit(argv[3]) + QLatin1Char('/') + entry[0];
        for (const QString &size_text : entry[1].split(QLatin1Char(','))) {
            const int size = size_text.toInt();
            QString error;
            const QImage image = tools::render_svg(file, size, &error);
            if (image.isNull()) {
                std::fprintf(stderr, "render_pixels: cannot render %s at %d: %s\n", qPrintable(file), size,
                             qPrintable(error));
                return 1;
            }
            // `count` runs across all pictures and sizes, so every array name is unique.
            out << "alignas(16) const std::uint32_t picture" << count << "[] = {";
            for (int y = 0; y < size; ++y) {
                // render_svg returns a 32-bit-per-pixel image, so a scanline holds `size` such
                // values.
                const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                // Starts a new indented line every eight values.
                for (int x = 0; x < size; ++x) out << (x % 8 ? " " : "\n    ") << "0x" << Qt::hex << row[x] << "u,";
            }
            // Restores decimal, since `count` is written later on this same stream.
            out << Qt::dec << "\n};\n";
            table += QStringLiteral("    {\":/%1\", %2, picture%3},\n").arg(entry[0]).arg(size).arg(count);
            ++count;
        }
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "render_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    QTextStream source(&file);
    source << "// Written by tools/render_pixels when the program was built.\n"
           << "#include \"widgets/pictures.h\"\n\nnamespace {\n\n"
           << arrays << "\nconst widgets::PrebuiltPicture pictures[] = {\n"
           << table << "};\n\n}  // namespace\n\nnamespace " << function.left(split) << " {\n\n"
           << "std::span<const widgets::PrebuiltPicture> " << function.mid(split + 2)
           << "() { return pictures; }\n\n}\n";
    // Flushes before checking, so a failed write shows in `file.error()`.
    source.flush();
    return file.error() == QFile::NoError ? 0 : 1;
}
