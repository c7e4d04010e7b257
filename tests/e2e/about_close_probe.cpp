// SPDX-License-Identifier: GPL-3.0-or-later
// The about window opened over a main window and closed by its own title
// bar's close button, again and again: for a compositor that offers no input
// of its own (mutter, headless), the button is clicked from inside.
// Under KWin, which frames the window itself, it is closed as KWin's close
// button would close it.
//   about_close_probe ROUNDS DELAY_MS
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "ui/app.h"
#include "ui/form3.h"
#include "widgets/look.h"
#include "widgets/titlebar.h"
#include "widgets/widgets.h"

namespace {

struct NoBrowser : widgets::LinkOpener {
    void open(const QString &) override {}
};

widgets::TitleBar *title_bar(QWidget &window) {
    for (QWidget *w : window.findChildren<QWidget *>())
        if (auto *bar = dynamic_cast<widgets::TitleBar *>(w)) return bar;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    widgets::Application app(argc, argv);
    const auto setup = ui::set_up_program();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 6, delay_ms = argc > 2 ? std::atoi(argv[2]) : 700;
    NoBrowser browser;
    QWidget main;
    main.setWindowTitle(QStringLiteral("about_close_probe"));
    main.setFixedSize(651, 544);
    main.show();
    for (int i = 0; i < rounds; ++i) {
        ui::Form3 about(browser, QIcon(), &main);
        // Where the compositor frames the window, there is no bar of ours: the
        // window is closed as the compositor's close button closes it.
        widgets::TitleBar *bar = title_bar(about);
        QTimer::singleShot(delay_ms, &about,
                           [bar, &about] { bar ? bar->close_button()->click() : void(about.close()); });
        about.exec();
    }
    return widgets::finish(0);
}
