// SPDX-License-Identifier: GPL-3.0-or-later
// Load and save of stores of the largest size the game reads (1 MiB), in the
// shapes that once made it slow: one key repeated, many sections, long
// lines, and a plain ranking. A load reads the whole ranking; a save sorts a
// result in and rewrites the file, the way the game does after a game. The
// rewritten file's size is reported beside the original's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "ranking/ranking.h"
#include "runtime/qt/settings.h"

namespace {

constexpr qsizetype kSize = rt::IniSettingsStore::kMaxFileSize;

// A store of nearly kSize bytes, made by repeating a piece after a head.
QByteArray filled(const QByteArray &head, const std::function<QByteArray(int)> &piece) {
    QByteArray out = head;
    for (int i = 0;; ++i) {
        const QByteArray next = piece(i);
        if (out.size() + next.size() > kSize) break;
        out += next;
    }
    return out;
}

const QByteArray kRanking = "[rank]\nnombre0=Ana\npuntaje0=6000\nnombre1=Bea\npuntaje1=5000\n";

QByteArray shape(int n) {
    switch (n) {
        case 0:  // one key repeated: every line a duplicate
            return filled("[rank]\n", [](int) { return QByteArray("nombre0=a\n"); });
        case 1:  // many sections, each with a key
            return filled(kRanking, [](int i) { return "[s" + QByteArray::number(i) + "]\nk=v\n"; });
        case 2:  // long lines
            return filled(kRanking,
                          [](int i) { return "k" + QByteArray::number(i) + "=" + QByteArray(8000, 'x') + "\n"; });
        default:  // the ranking itself, with comments filling the rest
            return filled(kRanking, [](int) { return QByteArray("; un comentario\n"); });
    }
}
const char *const kShapeNames[] = {"repeated key", "many sections", "long lines", "plain ranking"};

struct Folder {
    QTemporaryDir config;
    Folder() {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QDir().mkpath(config.path() + "/nifo");
    }
    QString ini() const { return config.path() + "/nifo/nifo.ini"; }
    void put(const QByteArray &bytes) const {
        QFile f(ini());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    qint64 size() const { return QFileInfo(ini()).size(); }
};

void Load(benchmark::State &state) {
    const Folder folder;
    const QByteArray bytes = shape(static_cast<int>(state.range(0)));
    folder.put(bytes);
    for (auto _ : state) {
        ranking::Module1 table;
        rt::IniSettingsStore store(QStringLiteral("nifo"));
        ranking::Ranking rules(table, store);
        rules.load();
        benchmark::DoNotOptimize(table.puntajes[0]);
    }
    state.SetLabel(kShapeNames[state.range(0)]);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void Save(benchmark::State &state) {
    const Folder folder;
    const QByteArray bytes = shape(static_cast<int>(state.range(0)));
    qint64 rewritten = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.put(bytes);
        ranking::Module1 table;
        rt::IniSettingsStore store(QStringLiteral("nifo"));
        ranking::Ranking rules(table, store);
        rules.load();
        state.ResumeTiming();
        rules.actualizar(7000, QStringLiteral("Zoe"));
        state.PauseTiming();
        if (!rules.save_problem().isEmpty()) state.SkipWithError("the save failed");
        rewritten = folder.size();
        state.ResumeTiming();
    }
    state.SetLabel(kShapeNames[state.range(0)]);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["rewritten"] = static_cast<double>(rewritten);
}

BENCHMARK(Load)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
