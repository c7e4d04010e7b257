// SPDX-License-Identifier: GPL-3.0-or-later
// The real program read through the accessibility bus, as a screen reader
// reads it, and played with the keyboard alone.
#include <gtest/gtest.h>

#include <iostream>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

struct ScreenReader : Desktop {
    Child session_bus, a11y_bus;
    void SetUp() override {
        Desktop::SetUp();
        const std::string bus = path("runtime") + "/bus";
        session_bus =
            spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus}, env, path("dbus.log"));
        ASSERT_TRUE(wait_until([&] { return QFile::exists(QString::fromStdString(bus)); })) << "no session bus";
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
        a11y_bus = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env, path("atspi.log"));
        ASSERT_TRUE(wait_until([&] {
            return !run("DBUS_SESSION_BUS_ADDRESS=" + env["DBUS_SESSION_BUS_ADDRESS"] +
                        " dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress 2>/dev/null")
                        .empty();
        })) << "no accessibility bus";
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    }
    void TearDown() override {
        a11y_bus.stop(SIGTERM);
        session_bus.stop(SIGTERM);
    }
    // What the probe prints, with its errors after it.
    std::string probe(const std::string &arguments) {
        std::string vars;
        for (const char *k : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"})
            vars += std::string(k) + "='" + env[k] + "' ";
        return run("env -i " + vars + "timeout 120 /usr/bin/python3 '" NIFO_ATSPI_PROBE "' " + arguments + " 2>&1");
    }
};

TEST_F(ScreenReader, TheTreeNamesTheCellsAndTheStatusAndFollowsAKeyboardReveal) {
    Child game = start_game();
    ASSERT_EQ(windows("Nifo").size(), 1u);
    std::string expected;
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 8; ++c)
            expected += "Fila " + std::to_string(r) + ", columna " + std::to_string(c) + ": tapada\n";
    EXPECT_EQ(probe("cells"), expected);
    EXPECT_EQ(probe("status"), "Pulse F2 para iniciar un nuevo juego\n");
    keys(windows("Nifo")[0], "F2");
    EXPECT_EQ(probe("status"), "F10-Pausa    F2-Nuevo Juego\n");
    const std::string revealed = probe("reveal 2 3");
    EXPECT_EQ(revealed.rfind("Fila 2, columna 3: ", 0), 0u) << revealed;
    EXPECT_EQ(revealed.find("tapada"), std::string::npos) << revealed;
}

TEST_F(ScreenReader, AWholeGamePlayedWithTheKeyboardAlone) {
    Child game = start_game();
    ASSERT_EQ(windows("Nifo").size(), 1u);
    const std::string out = probe("play");
    int shown = -1, rules = -2;
    ASSERT_EQ(std::sscanf(out.c_str(), "shown %d\nrules %d", &shown, &rules), 2) << out;
    EXPECT_EQ(shown, rules);
    std::cout << "[ figures ] the message shows " << shown << ", the rules give " << rules << std::endl;
    EXPECT_GE(shown, 2000);
    EXPECT_LE(shown, 8000);
}

}  // namespace
