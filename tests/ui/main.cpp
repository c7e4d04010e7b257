// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/app.h"
#include "ui/keyboard.h"
#include "widgets/look.h"
#include "widgets/widgets.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests run in a fresh copy of this program, not in a fork of a
    // process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
    ui::install_error_report();
    widgets::install_font_substitutions();
    widgets::install_accessibility();
    const auto keyboard = ui::install_keyboard();  // as the program has it
    // Windows come and go between tests; the last one closing must not leave
    // a quit pending that would end every later modal loop at once.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
