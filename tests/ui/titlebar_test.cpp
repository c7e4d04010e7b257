// SPDX-License-Identifier: GPL-3.0-or-later
// The title bar that the game's windows carry where the toolkit would frame
// them (Wayland): the contents unchanged below it, and nothing on it that
// maximises or resizes a fixed window.
#include "widgets/titlebar.h"

#include <QAccessible>
#include <QWindow>

#include "form1_fixture.h"
#include "ranking/frmrank.h"
#include "support/contrast.h"
#include "ui/form3.h"

namespace {

using widgets::TitleBar;

struct AnotherForm1 : Form1Fixture {
    void TestBody() override {}
};

QImage shown(QWidget &w) {
    w.show();
    return w.grab().toImage();
}

// Each kind of window, twice: as a window manager frames it, and with the bar.
struct Pair {
    const char *what;
    std::function<std::unique_ptr<QWidget>()> make;
    bool minimise;
};

struct OwnTitleBar : Form1Fixture {
    fakes::MemorySettings ranking_store;
    ranking::Module1 ranking_table;
    ranking::Ranking rules{ranking_table, ranking_store};
    AnotherForm1 another;

    std::vector<Pair> pairs() {
        return {
            {"main window",
             [this]() -> std::unique_ptr<QWidget> {
                 another.load();
                 return std::move(another.form);
             },
             true},
            {"ranking",
             [this]() -> std::unique_ptr<QWidget> {
                 auto w = std::make_unique<ranking::frmrank>(rules);
                 w->Form_Load();
                 return w;
             },
             false},
            {"about", [this]() -> std::unique_ptr<QWidget> { return std::make_unique<ui::Form3>(opener, QIcon()); },
             false},
            {"message",
             []() -> std::unique_ptr<QWidget> {
                 return std::make_unique<QMessageBox>(QMessageBox::Information, "Nifo",
                                                      "Fin del Juego puntaje total: 6100", QMessageBox::Ok);
             },
             false},
            {"name prompt",
             []() -> std::unique_ptr<QWidget> {
                 auto d = std::make_unique<QInputDialog>();
                 d->setWindowTitle("Nombre");
                 d->setLabelText("Escribime tu nombre");
                 return d;
             },
             false},
        };
    }
};

TEST_F(OwnTitleBar, KeepsEveryWindowsContentsPixelForPixelBelowIt) {
    for (const Pair &p : pairs()) {
        SCOPED_TRACE(p.what);
        std::unique_ptr<QWidget> plain = p.make(), framed = p.make();
        TitleBar *bar = widgets::add_title_bar(framed.get());
        const QImage before = shown(*plain), after = shown(*framed);
        const int b = TitleBar::kBorder;
        if (before.width() == 200) {
            // Qt makes a window at least 200 pixels across, and the prompt is
            // that narrow: there the frame takes its 2 pixels from the contents.
            ASSERT_EQ(after.size(), before.size() + QSize(0, TitleBar::kHeight + b));
        } else {
            ASSERT_EQ(after.size(), before.size() + QSize(2 * b, TitleBar::kHeight + b));
            EXPECT_EQ(after.copy(b, TitleBar::kHeight, before.width(), before.height()), before);
        }
        EXPECT_TRUE(framed->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(framed->windowFlags() & (Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(bar->geometry(), QRect(0, 0, framed->width(), TitleBar::kHeight));
        EXPECT_EQ(bar->minimise_button() != nullptr, p.minimise);
        // The border: drawn round the contents in a colour of its own.
        const QRgb edge = after.pixel(0, after.height() / 2);
        EXPECT_EQ(after.pixel(after.width() - 1, after.height() / 2), edge);
        EXPECT_EQ(after.pixel(after.width() / 2, after.height() - 1), edge);
        EXPECT_NE(edge, before.pixel(0, before.height() / 2));
    }
}

TEST_F(OwnTitleBar, ItsCaptionAndButtonsDoWhatAFramesWould) {
    TitleBar *bar = widgets::add_title_bar(form.get());
    form->show();
    EXPECT_EQ(bar->caption(), "Nifo");
    key(Qt::Key_F2);
    key(Qt::Key_F10);  // the pause names the window
    EXPECT_EQ(bar->caption(), form->windowTitle());
    EXPECT_NE(bar->caption(), "Nifo");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::TitleBar);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), bar->caption());
    EXPECT_EQ(bar->close_button()->accessibleName(), "Cerrar");
    EXPECT_EQ(bar->minimise_button()->accessibleName(), "Minimizar");
    for (QAbstractButton *b : {bar->close_button(), bar->minimise_button()})
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << "the keyboard stays on the board";

    // A double click and a click where other frames keep a maximise button
    // leave the window as it is.
    const QSize size = form->size();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 10));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->minimise_button()->geometry().center() - QPoint(26, 0));
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    EXPECT_EQ(form->size(), size);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());

    QTest::mouseClick(bar->minimise_button(), Qt::LeftButton);
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    form->showNormal();

    // The ranking's close button asks the window, which hides and stays loaded.
    ranking::frmrank &ranking = form->ranking_window();
    TitleBar *ranking_bar = widgets::add_title_bar(&ranking);
    ranking.show();
    QTest::mouseClick(ranking_bar->close_button(), Qt::LeftButton);
    EXPECT_FALSE(ranking.isVisible());
}

// The caption against the bar behind it, with the window active and not.
TEST_F(OwnTitleBar, ItsCaptionCanBeReadActiveOrNot) {
    TitleBar *bar = widgets::add_title_bar(form.get());
    form->show();
    QWidget other;
    other.show();
    for (QWidget *active : {static_cast<QWidget *>(form.get()), &other}) {
        active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(active));
        SCOPED_TRACE(active == form.get() ? "active" : "inactive");
        ASSERT_EQ(form->isActiveWindow(), active == form.get());
        const QImage image = bar->grab().toImage();
        const QRgb behind = image.pixel(3, image.height() / 2);
        QRgb lightest = behind;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 3; x < 2 * image.width() / 3; ++x)
                if (support::luminance(image.pixel(x, y)) > support::luminance(lightest)) lightest = image.pixel(x, y);
        EXPECT_GE(support::contrast(lightest, behind), 4.5);
    }
}

// Every window that a game shows keeps one size, wherever it is framed.
TEST_F(Form1Fixture, NoWindowOfAGameCanBeResized) {
    QStringList fixed, loose;
    auto check = [&](QWidget *w) {
        const bool one_size = w->minimumSize() == w->maximumSize() && w->size() == w->minimumSize();
        (one_size ? fixed : loose) << w->windowTitle();
    };
    auto then = [&](std::function<void(QWidget *)> act) {
        return [&check, act](QWidget *w) {
            check(w);
            act(w);
        };
    };
    fakes::ModalScript script(
        {then(accept_message), then(type_name("Ana")), then(press_aceptar), then([](QWidget *w) { w->close(); })});
    check(form.get());
    key(Qt::Key_F2);
    find_every_pair();
    form->acerca_Click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(fixed, (QStringList{"Nifo", "Nifo", "Nombre", "Ranking", "Acerca de Nifo"}));
    EXPECT_EQ(loose, QStringList());
}

}  // namespace
