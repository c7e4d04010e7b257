// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/app.h"
#include "widgets/widgets.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests run in a fresh copy of this program, not in a fork of a
    // process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    widgets::Application app(argc, argv);
    // As the program has it, in the game's own Spanish whatever the machine's
    // language (the tests of a translation ask for it).
    const auto setup = ui::set_up_program(QStringLiteral("es"));
    // Windows come and go between tests; the last one closing must not leave
    // a quit pending that would end every later modal loop at once.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
