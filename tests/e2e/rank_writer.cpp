// Writes the ranking over and over, as the game does after each qualifying
// result, until it is killed. The end-to-end tests kill it at random moments.
#include <QApplication>

#include "ranking/frmrank.h"
#include "runtime/settings.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ranking::Module1 table;
    rt::IniSettingsStore store(QStringLiteral("nifo"));
    ranking::frmrank window(table, store);
    window.Form_Load();
    for (int n = 0;; n = (n + 1) % 30000) {
        window.actualizar(static_cast<std::int16_t>(n % 8000 + 1),
                          QStringLiteral("Jugadora número %1 con un nombre largo").arg(n));
    }
}
