#include <future>

#include "ranking/module1.h"
#include "runtime/datetime.h"
#include "runtime/qt_timer.h"
#include "runtime/random.h"
#include "runtime/settings.h"
#include "runtime/system.h"
#include "ui/app.h"
#include "ui/form1.h"
#include "ui/look.h"
#include "ui/sound.h"

int main(int argc, char **argv) {
    // One copy per user: a second one ends here, silently, before it opens
    // any window. The lock records the program's name, so that a dead copy's
    // process number taken over by another program is not mistaken for a copy.
    QCoreApplication::setApplicationName(QStringLiteral("nifo"));
    rt::SingleInstance instance;
    if (instance.another_running()) return 0;

    ui::App app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("nifo"));
    ui::install_font_substitutions();
    QApplication::setStyle(new ui::GameStyle);

    // The fonts are looked up and the pictures drawn on other threads while the
    // window is being built.
    std::future<void> fonts = std::async(std::launch::async, ui::warm_up_fonts);
    std::future<ui::PictureImages> pictures =
        std::async(std::launch::async, ui::render_pictures, app.devicePixelRatio());

    rt::SystemClock clock;
    rt::SystemRandom random;
    rt::QtTimer timer1, timer2, timer3;
    rt::IniSettingsStore store(QStringLiteral("nifo"));
    ranking::Module1 table;
    ui::BackgroundCuePlayer player(&ui::make_canberra_backend);
    ui::SoundCues cues(player, rt::program_folder());
    ui::DesktopLinkOpener opener;

    ui::Form1 form({clock, random, timer1, timer2, timer3, store, table, cues, opener, [&] { return pictures.get(); }});
    try {
        form.Form_Load();
    } catch (const rt::RuntimeError &error) {
        ui::report_and_end(error);
    }
    form.show();
    return app.exec();
}
