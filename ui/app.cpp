// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "widgets/titlebar.h"

namespace ui {

void report_and_end(const rt::RuntimeError &error) {
    // Whatever the message box's own event loop delivers must not report a
    // second error over this one.
    static bool reporting = false;
    if (reporting) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    reporting = true;
    const QString text = QStringLiteral("Error %1 en tiempo de ejecución:\n\n%2")
                             .arg(error.number())
                             .arg(QString::fromStdString(error.description()));
    std::fprintf(stderr, "nifo: %s\n", text.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Nifo"), text, QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    widgets::frame_window(&box);
    box.exec();
    std::fflush(nullptr);
    std::_Exit(1);
}

void install_error_report() { rt::set_error_report(report_and_end); }

void install_translations() {
    static QTranslator qt_texts;  // lives as long as the program
    // The file is mapped, not parsed: this costs the start next to nothing.
    if (qt_texts.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_texts);
}

}  // namespace ui
