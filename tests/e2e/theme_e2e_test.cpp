// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under the theme machinery that desktops really use: Qt's
// GTK platform theme with dark and high-contrast GTK themes, qt6ct with a
// dark colour scheme, and another style forced on it. Every window is
// photographed; the windows the game draws itself must be pixel for pixel
// those of a desktop with no theme, and every text shown, in any window,
// must read against what lies behind it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "e2e/desktop.h"
#include "support/contrast.h"

using namespace e2e;

namespace {

struct ThemeRow {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    const char *plugin;                                           // the theme's library, which the program must load
    std::string (*prepare)(const std::string &config) = nullptr;  // writes its settings
};

std::string qt6ct_darker(const std::string &config) {
    QDir(QString::fromStdString(config)).mkpath("qt6ct");
    std::ofstream(config + "/qt6ct/qt6ct.conf") << "[Appearance]\n"
                                                   "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                                                   "custom_palette=true\n"
                                                   "style=Fusion\n";
    return "/usr/share/qt6ct/colors/darker.conf";
}

const ThemeRow kRows[] = {
    {"NoTheme", {}, nullptr},
    {"GtkAdwaitaDark", {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "Adwaita:dark"}}, "libqgtk3.so"},
    {"GtkHighContrast", {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "HighContrast"}}, "libqgtk3.so"},
    {"GtkHighContrastInverse", {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "HighContrastInverse"}}, "libqgtk3.so"},
    {"Qt6ctDarker", {{"QT_QPA_PLATFORMTHEME", "qt6ct"}}, "libqt6ct.so", qt6ct_darker},
    {"WindowsStyle", {{"QT_STYLE_OVERRIDE", "Windows"}}, nullptr},
};

// A text shown on the screen, with the rectangle it is drawn in.
struct Text {
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;
};

struct Themed : AccessibleDesktop, ::testing::WithParamInterface<ThemeRow> {
    // The game's own windows as a desktop with no theme shows them, taken
    // once by whichever row needs them first.
    static std::map<std::string, QImage> &plain() {
        static std::map<std::string, QImage> shots;
        return shots;
    }

    QImage image(const std::string &command) {
        const std::string png = on_display(command + " png:-");
        return QImage::fromData(QByteArray::fromStdString(png), "PNG");
    }
    // The window's picture once two captures in a row agree.
    QImage settled(const std::string &id) {
        QImage last, now;
        wait_until([&] {
            now = image("import -window " + id);
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        });
        return now;
    }

    std::vector<Text> texts(const std::string &title) {
        std::vector<Text> out;
        std::istringstream lines(probe("texts '" + title + "'"));
        for (std::string line; std::getline(lines, line);) {
            Text t;
            const auto tab = line.find('\t');
            if (tab == std::string::npos || std::sscanf(line.c_str(), "%d %d %d %d", &t.x, &t.y, &t.w, &t.h) != 4) {
                ADD_FAILURE() << "the probe said: " << line;
                continue;
            }
            t.text = line.substr(tab + 1);
            out.push_back(t);
        }
        return out;
    }

    // Every text of the window captioned title reads against its background:
    // 4.5:1, or 3:1 for the large texts (the clock and the pause sign, drawn
    // at 21 and 64 pixels bold). The texts in `expected` must be among them.
    void check_texts(const std::string &title, const std::vector<std::string> &expected) {
        const std::vector<Text> shown = texts(title);
        const QImage screen = image("import -window root");
        ASSERT_FALSE(screen.isNull());
        std::string all;
        for (const Text &t : shown) {
            all += " «" + t.text + "»";
            const bool large = t.text == "PAUSA" || (std::count(t.text.begin(), t.text.end(), ':') == 2 &&
                                                     t.text.find_first_not_of("0123456789:") == std::string::npos);
            const double ratio = support::text_contrast(screen, QRect(t.x, t.y, t.w, t.h));
            EXPECT_GE(ratio, large ? 3.0 : 4.5) << title << ": «" << t.text << "» at " << t.x << "," << t.y;
            figures[title] = std::min(figures.count(title) ? figures[title] : 99.0, ratio);
        }
        for (const auto &e : expected) EXPECT_NE(all.find(e), std::string::npos) << title << " shows" << all;
    }
    std::map<std::string, double> figures;  // the lowest contrast per window

    // A window the game draws itself: identical to the same window with no theme.
    void check_drawn(const std::string &what, const QImage &shot, bool taking_plain) {
        ASSERT_FALSE(shot.isNull()) << what;
        if (taking_plain) {
            plain()[what] = shot;
            return;
        }
        const QImage &want = plain()[what];
        ASSERT_EQ(shot.size(), want.size()) << what;
        int differ = 0;
        QRect where;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != want.pixel(x, y)) ++differ, where |= QRect(x, y, 1, 1);
        EXPECT_EQ(differ, 0) << what << " differs from the window with no theme in " << differ << " pixels, within ("
                             << where.x() << "," << where.y() << " " << where.width() << "×" << where.height() << ")";
    }

    // One of Qt's own dialogs: its texts may take the theme's font, and its
    // icon the theme's, but its colours are the game's, as with no theme: the
    // colour that most of its picture has is that of the same dialog with no
    // theme.
    static QRgb main_colour(const QImage &shot) {
        std::map<QRgb, int> count;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) ++count[shot.pixel(x, y)];
        return std::max_element(count.begin(), count.end(),
                                [](const auto &a, const auto &b) { return a.second < b.second; })
            ->first;
    }
    void check_colours(const std::string &what, const std::string &id, bool taking_plain) {
        const QImage shot = settled(id);
        ASSERT_FALSE(shot.isNull()) << what;
        if (taking_plain) {
            plain()[what] = shot;
            return;
        }
        const QRgb want = main_colour(plain()[what]), got = main_colour(shot);
        EXPECT_EQ(QColor(got).name().toStdString(), QColor(want).name().toStdString())
            << what << ": not in the game's colours";
    }

    // A game to its end with a store that can't be written, its folder now a
    // file: the end message, the name prompt, the failed-save box, the ranking.
    void end_with_a_failed_save(const std::string &main, const std::string &config, bool taking_plain) {
        ASSERT_EQ(std::rename((config + "/nifo").c_str(), (config + "/nifo.kept").c_str()), 0);
        std::ofstream(config + "/nifo") << "not a folder\n";
        const std::string message = play_to_the_end(main);
        ASSERT_FALSE(message.empty()) << "the game did not reach its end";
        ASSERT_TRUE(wait_focus(message));
        check_texts("Nifo", {"Fin del Juego", "Aceptar"});
        check_colours("the end-of-game message", message, taking_plain);
        keys(message, "Return");
        const auto prompt = windows("Nombre");
        ASSERT_EQ(prompt.size(), 1u);
        ASSERT_TRUE(wait_focus(prompt[0]));
        on_display("xdotool type --delay 40 Ana");
        check_texts("Nombre", {"Escribime tu nombre", "Ana", "Aceptar", "Cancelar"});
        check_colours("the name prompt", prompt[0], taking_plain);
        keys(prompt[0], "Return");
        std::string warning;
        ASSERT_TRUE(wait_until([&] {
            warning = on_display("xdotool getwindowfocus -f");
            if (!warning.empty()) warning.pop_back();
            return warning != main && warning != prompt[0] && title(warning) == "Nifo\n";
        })) << "no failed-save box";
        check_texts("Nifo", {"No se pudo guardar el ranking", "Aceptar"});
        check_colours("the failed-save box", warning, taking_plain);
        on_display("xdotool key Return");
        const auto ranking = windows("Ranking");
        ASSERT_EQ(ranking.size(), 1u);
        ASSERT_TRUE(wait_focus(ranking[0]));
        check_texts("Ranking", {"Ana", "Primera"});
        keys(ranking[0], "Return");
        ASSERT_TRUE(wait_windows("Ranking", 0));
    }

    // The whole tour: the main window, the ranking, a game to its end with a
    // store that can't be written (the end message, the name prompt, the
    // failed-save box, the ranking again) and the about window.
    void tour(const ThemeRow &row) {
        const bool taking_plain = row.plugin == nullptr && row.env.empty();
        const std::string config = path("config");
        QDir(QString::fromStdString(config)).removeRecursively();
        QDir().mkpath(QString::fromStdString(config + "/nifo"));
        std::ofstream(config + "/nifo/nifo.ini") << "[rank]\nnombre0=Primera\npuntaje0=8000\nnombre1=Segunda\n"
                                                    "puntaje1=4000\n";
        Env e = env;
        for (const auto &[k, v] : row.env) e[k] = v;
        if (row.prepare) {
            const std::string needs = row.prepare(config);
            ASSERT_TRUE(QFile::exists(QString::fromStdString(needs))) << needs << " is missing";
        }
        e["QT_DEBUG_PLUGINS"] = "1";
        Child game = spawn({NIFO_BIN}, e, path("nifo.log"));
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u) << read_file(path("nifo.log"));
        const std::string main = ids[0];
        if (row.plugin) {
            ASSERT_NE(read_file(path("nifo.log")).find(row.plugin), std::string::npos)
                << "the program did not load " << row.plugin;
        }

        std::cout << "[ step ] " << row.name << ": the main window" << std::endl;
        check_drawn("the main window", settled(main), taking_plain);
        check_texts("Nifo", {"Puntos:", "Pulse F2 para iniciar un nuevo juego"});

        std::cout << "[ step ] " << row.name << ": the ranking" << std::endl;
        auto ranking = open_from_menu(main, "Down Return", "Ranking");
        ASSERT_EQ(ranking.size(), 1u);
        const QImage table = settled(ranking[0]);
        check_drawn("the ranking", table, taking_plain);
        check_texts("Ranking", {"Primera", "8000", "Segunda"});
        keys(ranking[0], "Return");
        ASSERT_TRUE(wait_windows("Ranking", 0));

        std::cout << "[ step ] " << row.name << ": a game to its end, with a save that fails" << std::endl;
        ASSERT_NO_FATAL_FAILURE(end_with_a_failed_save(main, config, taking_plain));
        std::cout << "[ step ] " << row.name << ": the about window" << std::endl;

        const auto about = open_from_menu(main, "Right Return", "Acerca de Nifo");
        ASSERT_EQ(about.size(), 1u);
        check_drawn("the about window", settled(about[0]), taking_plain);
        check_texts("Acerca de Nifo", {"Nifo"});

        std::cout << "[ contrast ] " << row.name << ":";
        for (const auto &[window, lowest] : figures) std::cout << " " << window << " " << lowest << ";";
        std::cout << std::endl;
    }
};

TEST_P(Themed, EveryWindowKeepsItsColoursAndEveryTextReads) {
    const ThemeRow &row = GetParam();
    if (row.plugin != nullptr || !row.env.empty()) {
        if (plain().empty()) {  // this row runs alone: the plain shots first
            SCOPED_TRACE("the windows with no theme");
            Themed::tour(kRows[0]);
            ASSERT_FALSE(HasFatalFailure());
            // A fresh desktop for the row itself.
            TearDown();
            SetUp();
        }
    }
    tour(row);
}

INSTANTIATE_TEST_SUITE_P(Themes, Themed, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

// The window at the screen's scale, on a 1280 × 1024 screen: centred where it
// fits; where it is larger than the screen, its title bar and top-left corner
// stay on the screen.
TEST_F(Desktop, TheWindowStandsOnAScaledScreen) {
    ASSERT_TRUE(xserver.start(path("xvfb-large.log"), "1280x1024x24")) << xserver.error;
    env["DISPLAY"] = display = xserver.display;
    for (const char *scale : {"1", "1.5", "2"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        env["QT_SCALE_FACTOR"] = scale;
        Child game = start_game();
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        const Geometry g = geometry(ids[0]);
        const double s = std::stod(scale);
        EXPECT_NEAR(g.w, 649 * s, 1);
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        if (g.w <= 1280 && g.h <= 1024) {
            EXPECT_NEAR(g.x, (1280 - g.w) / 2, 1);
            EXPECT_NEAR(g.y, (1024 - g.h) / 2, 1);
        } else {
            EXPECT_EQ(g.x, 0);
            EXPECT_EQ(g.y, 0);
        }
        std::cout << "[ placed ] at " << scale << "×: " << g.w << "×" << g.h << " at " << g.x << "," << g.y
                  << std::endl;
        game.stop();
    }
}
