// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up time and memory: a bare Qt Widgets window of the
// game's size with 40 labels, built and run the same way as the game.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Referencia"));
    window.setFixedSize(649, 494);
    for (int i = 0; i < 40; ++i) {
        auto *label = new QLabel(QString::number(i), &window);
        label->setGeometry(16 + 80 * (i % 8), 32 + 80 * (i / 8), 56, 56);
    }
    window.show();
    return app.exec();
}
