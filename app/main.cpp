// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ranking/module1.h"
#include "runtime/datetime.h"
#include "runtime/qt/settings.h"
#include "runtime/qt/system.h"
#include "runtime/qt/timer.h"
#include "runtime/random.h"
#include "ui/activation.h"
#include "ui/app.h"
#include "ui/form1.h"
#include "ui/keyboard.h"
#include "ui/sound.h"
#include "widgets/look.h"
#include "widgets/widgets.h"

int main(int argc, char **argv) {
    // One copy per user: a second one hands its activation token to the copy
    // that runs, which comes forward, and ends here before it opens any window
    // (with status 1 and the reason if the hand-over failed).
    QCoreApplication::setApplicationName(QStringLiteral("nifo"));
    rt::SingleCopyLock lock;
    std::optional<rt::LaunchChannel> launches;
    if (!lock.held_or_busy()) {
        std::fprintf(stderr, "nifo: se juega sin comprobar si ya hay otra copia abierta: %s\n",
                     qPrintable(lock.why_none()));
    } else {
        launches.emplace(lock.folder());
        if (lock.another_running()) {
            const QString why = launches->hand_over(qgetenv("XDG_ACTIVATION_TOKEN").isEmpty()
                                                        ? qgetenv("DESKTOP_STARTUP_ID")
                                                        : qgetenv("XDG_ACTIVATION_TOKEN"));
            if (why.isEmpty()) return 0;
            std::fprintf(stderr, "nifo: ya hay una copia abierta, pero no se le pudo pedir que se muestre: %s\n",
                         qPrintable(why));
            return 1;
        }
    }

    // The font configuration is read on a thread of its own while the
    // display is connected: the two run at once on more than one core.
    widgets::FontConfigLoad fonts;
    widgets::Application app(argc, argv);
    fonts.wait();
    const auto setup = ui::set_up_program();

    // Everything of the program's own is gone before the application object.
    const int status = [&] {
        rt::SystemClock clock;
        rt::SystemRandom random;
        rt::QtTimer timer1, timer2, timer3;
        rt::IniSettingsStore store(QStringLiteral("nifo"));
        ranking::Module1 table;
        ui::BackgroundCuePlayer player(&ui::make_canberra_backend);
        // Beside the program first, as a build from source has them; then where
        // an installed copy keeps its data, found from the program's own place.
        ui::SoundCues cues(player, rt::program_folder(),
                           rt::program_folder() + QStringLiteral("/" NIFO_DATA_FROM_PROGRAM));
        widgets::DesktopLinkOpener opener;

        ui::Form1 form({clock, random, timer1, timer2, timer3, store, table, cues, opener});
        rt::guarded([&] { form.Form_Load(); });
        form.show();
        if (launches &&
            !launches->listen([&form](const QByteArray &token) { ui::bring_forward(&form, token); }))
            std::fprintf(stderr, "nifo: no se pudo abrir el canal para traer el juego al frente: %s\n",
                         std::strerror(errno));
        return app.exec();
    }();
    launches.reset();  // its socket goes from the folder
    return widgets::finish(status);
}
