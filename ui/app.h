#pragma once

#include <QApplication>

#include "runtime/error.h"

namespace ui {

// The application object: the one place where a run-time error raised by any
// event handler is caught. It is shown and the program ends.
class App : public QApplication {
public:
    App(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

[[noreturn]] void report_and_end(const rt::RuntimeError &error);

}  // namespace ui
