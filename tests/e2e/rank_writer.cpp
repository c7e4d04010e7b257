// SPDX-License-Identifier: GPL-3.0-or-later
// Enters results into the ranking as the game does after a qualifying game,
// with the game's own rules and store.
//   rank_writer                 over and over, until it is killed
//   rank_writer --once N NAME   one result (a failed write says so on stderr)
#include <cstdlib>
#include <cstring>

#include "ranking/ranking.h"
#include "runtime/qt/settings.h"

int main(int argc, char **argv) {
    ranking::Module1 table;
    rt::IniSettingsStore store(QStringLiteral("nifo"));
    ranking::Ranking rules(table, store);
    rules.load();
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        rules.actualizar(static_cast<std::int16_t>(std::atoi(argv[2])), QString::fromUtf8(argv[3]));
        return 0;
    }
    for (int n = 0;; n = (n + 1) % 30000) {
        rules.actualizar(static_cast<std::int16_t>(n % 8000 + 1),
                         QStringLiteral("Jugadora número %1 con un nombre largo").arg(n));
    }
}
