// SPDX-License-Identifier: GPL-3.0-or-later
// What players of other desktops meet: markup in names, Escape, a dark theme,
// Qt's own texts.
#include "widgets/look.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "form1_fixture.h"
#include "ranking/frmrank.h"
#include "support/contrast.h"
#include "support/scoped_env.h"
#include "ui/app.h"
#include "ui/form3.h"

namespace {

// ---- text from outside is shown as text ----

// The label as it draws itself, and as a label of the same look draws the
// same characters as plain text.
QImage drawn(const QLabel &label) { return const_cast<QLabel &>(label).grab().toImage(); }
QImage drawn_as_plain_text(const QLabel &like, const QString &text) {
    QLabel plain(like.parentWidget());  // in the same window, so drawn the same way
    plain.setGeometry(like.geometry());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(text);
    plain.setFont(like.font());
    plain.setPalette(like.palette());
    plain.setAutoFillBackground(like.autoFillBackground());
    plain.setAlignment(like.alignment());
    return plain.grab().toImage();
}

const QStringList kMarkup = {"<b>Negrita</b> Ana", "&amp;", "<i></i>", "<img src=\"/dev/zero\">"};

TEST(Markup, StoredAndTypedNamesShowLiterally) {
    fakes::MemorySettings store;
    for (int i = 0; i < kMarkup.size(); ++i) {
        store.values["rank/" + ranking::name_key(i)] = kMarkup[i];
        store.values["rank/" + ranking::score_key(i)] = QString::number(900 - i);
    }
    ranking::Module1 table;
    ranking::Ranking rules(table, store);
    ranking::frmrank window(rules);
    window.Form_Load();
    for (int i = 0; i < kMarkup.size(); ++i) {
        SCOPED_TRACE(kMarkup[i].toStdString());
        // Checked first: as rich text the picture would read /dev/zero for ever.
        ASSERT_EQ(window.nombre(i).textFormat(), Qt::PlainText);
        EXPECT_EQ(drawn(window.nombre(i)), drawn_as_plain_text(window.nombre(i), kMarkup[i]));
    }
    window.actualizar(1000, "<u>Ana</u>");
    ASSERT_EQ(window.nombre(0).textFormat(), Qt::PlainText);
    EXPECT_EQ(window.nombre(0).text(), "<u>Ana</u>");
    EXPECT_EQ(drawn(window.nombre(0)), drawn_as_plain_text(window.nombre(0), "<u>Ana</u>"));
    EXPECT_EQ(store.values["rank/nombre0"], "<u>Ana</u>");
}

TEST(Markup, LoadingLeavesTheFileAsItIs) {
    QTemporaryDir config;
    const support::ScopedEnv config_home("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir().mkpath(config.path() + "/nifo");
    QFile file(config.path() + "/nifo/nifo.ini");
    const QByteArray bytes = "[rank]\nnombre0=<b>Bold</b> Name\npuntaje0=500\nnombre1=\"<img src=/dev/zero>\"\n";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    rt::IniSettingsStore store("nifo");
    ranking::Module1 table;
    ranking::Ranking rules(table, store);
    ranking::frmrank window(rules);
    window.Form_Load();
    window.show();
    EXPECT_EQ(window.nombre(0).text(), "<b>Bold</b> Name");
    EXPECT_EQ(window.nombre(1).text(), "<img src=/dev/zero>");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// ---- keys the windows do not handle ----

using Keys = Form1Fixture;

TEST_F(Keys, EscapeLeavesTheAboutAndRankingWindowsOpen) {
    QStringList left_open;
    fakes::ModalScript script({
        [&](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Escape);
            if (w->isVisible()) left_open << w->windowTitle();
            w->close();
        },
        [&](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Escape);
            if (w->isVisible()) left_open << w->windowTitle();
            QTest::keyClick(w, Qt::Key_Return);
        },
    });
    form->acerca_Click();
    form->rank_Click();
    EXPECT_EQ(left_open, (QStringList{"Acerca de Nifo", "Ranking"}));
}

// ---- the ranking's headers ----

// The first row, from the top, that holds a dark pixel within the rectangle.
int first_ink_row(const QImage &image, const QRect &r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return y;
    return -1;
}

TEST(RankingHeaders, PuntajeSitsAtTheTopLikeNombre) {
    fakes::MemorySettings store;
    ranking::Module1 table;
    ranking::Ranking rules(table, store);
    ranking::frmrank window(rules);
    window.Form_Load();
    const QImage image = window.grab().toImage();
    // Inside the header boxes, between the rules at y = 16 and y = 40.
    const int nombre = first_ink_row(image, QRect(70, 17, 90, 22));
    const int puntaje = first_ink_row(image, QRect(200, 17, 80, 22));
    ASSERT_GT(nombre, 0);
    EXPECT_EQ(puntaje, nombre);
}

// ---- a dark desktop theme ----

using support::text_contrast;
QPalette dark_palette() {
    QPalette p(QColor(53, 53, 53));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(role, Qt::white);
    p.setColor(QPalette::Base, QColor(42, 42, 42));
    return p;
}

struct DarkTheme : Form1Fixture {
    QPalette before;
    void SetUp() override {
        before = QApplication::palette();
        QApplication::setPalette(dark_palette());
        store.values = {{"rank/nombre0", "Primera"}, {"rank/puntaje0", "8000"}};
        Form1Fixture::SetUp();
    }
    void TearDown() override { QApplication::setPalette(before); }
};

TEST_F(DarkTheme, TheGamesOwnColoursKeepTheirContrast) {
    const QImage main = form->grab().toImage();
    const QPoint client = form->centralWidget()->mapTo(form.get(), QPoint(0, 0));
    const QRect puntos = QRect(16, 0, 73, 17).translated(client);
    const QRect address = form->Label2().geometry().translated(client);
    ranking::frmrank &ranking = form->ranking_window();
    const QImage table = ranking.grab().toImage();
    struct Case {
        const char *what;
        const QImage &image;
        QRect where;
    } cases[] = {
        {"Puntos:", main, puntos},
        {"the web address", main, address},
        {"a place number", table, QRect(32, 88, 10, 22)},
        {"the first row", table, ranking.nombre(0).geometry()},
    };
    for (const auto &c : cases) {
        const double ratio = text_contrast(c.image, c.where);
        EXPECT_GE(ratio, 4.5) << c.what;
    }
}

// The program's setup puts the game's colours over what a dark theme gave the
// application, so Qt's own dialogs (which take the application's palette, not
// their parent's) show them too.
TEST(ProgramSetup, PutsTheGamesColoursOverTheThemes) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark_palette());
    {
        const auto setup = ui::set_up_program(QStringLiteral("es"));
        const QPalette now = QApplication::palette(), game = widgets::game_palette();
        for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                QPalette::Button, QPalette::ButtonText})
            EXPECT_EQ(now.color(role), game.color(role)) << "role " << role;
    }
    QApplication::setPalette(before);
}

// ---- fonts ----

// Each face the windows ask for by the first family of its name and its
// substitutes that is installed, and by that family alone; with none
// installed, by the whole chain, for the desktop to settle.
TEST(Fonts, NamedByTheFirstInstalledFamilyAlone) {
    QFont::insertSubstitutions(QStringLiteral("Nifo Missing"), {QStringLiteral("Nifo Also Missing")});
    const struct {
        const char *name;
        QStringList families;
    } cases[] = {
        {"Arial Black", {"Lato Black"}},
        {"MS Sans Serif", {"Liberation Sans"}},
        {"Times New Roman", {"Liberation Serif"}},
        {"Comic Sans MS", {"Comic Neue"}},
        {"Impact", {"Roboto Condensed"}},
        {"Liberation Sans", {"Liberation Sans"}},
        {"Nifo Missing", {"Nifo Missing", "nifo also missing"}},  // substitutes come in lower case
    };
    for (const auto &c : cases) EXPECT_EQ(widgets::font_of(c.name, 12).families(), c.families) << c.name;
    const QFont title = widgets::font_of("Arial Black", 11.25, true);
    EXPECT_EQ(title.pixelSize(), 15);
    EXPECT_TRUE(title.bold());
}

// ---- Qt's own texts ----

TEST(Translations, QtsOwnTextsReadInSpanish) {
    ui::install_translations();
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_TRUE(texts.join(' ').contains("Deshacer")) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.join(' ').contains("Undo")) << texts.join(", ").toStdString();
}

}  // namespace
