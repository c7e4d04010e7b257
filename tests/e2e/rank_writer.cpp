// Writes the ranking over and over, as the game does after each qualifying
// result, until it is killed. The end-to-end tests kill it at random moments.
#include "ranking/ranking.h"
#include "runtime/qt/settings.h"

int main() {
    ranking::Module1 table;
    rt::IniSettingsStore store(QStringLiteral("nifo"));
    ranking::Ranking rules(table, store);
    rules.load();
    for (int n = 0;; n = (n + 1) % 30000) {
        rules.actualizar(static_cast<std::int16_t>(n % 8000 + 1),
                         QStringLiteral("Jugadora número %1 con un nombre largo").arg(n));
    }
}
