#include "ui/app.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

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
    box.exec();
    std::fflush(nullptr);
    std::_Exit(1);
}

void install_error_report() { rt::set_error_report(report_and_end); }

}  // namespace ui
