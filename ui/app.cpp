#include "ui/app.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

namespace ui {

App::App(int &argc, char **argv) : QApplication(argc, argv) {}

bool App::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const rt::RuntimeError &error) {
        report_and_end(error);
    }
}

void report_and_end(const rt::RuntimeError &error) {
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

}  // namespace ui
