/*
 * Times loading and writing the settings with Google Benchmark, each case on files in its own
 * temporary folder: a first start with the config file removed before every iteration, a usual
 * start against a config file kept between iterations, and one DPI stage write per iteration.
 */
#include "settings/Settings.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace halvorn;

// Puts the settings files in the temporary folder, with config-set.ini passed alongside the
// folder.
SettingsFiles FilesIn(const QTemporaryDir& dir) {
    return SettingsFiles::InFolder(dir.path(), dir.filePath(QStringLiteral("config-set.ini")));
}

// If the open fails, no template is written and the case runs without one.
void WriteTemplate(const SettingsFiles& files) {
    QFile file(files.templ);
    if (file.open(QIODevice::WriteOnly))
        file.write("[Setting]\nVID=1209\nPID=0001\n");
}

void BM_LoadSettingsFirstStart(benchmark::State& state) {
    QTemporaryDir dir;
    const SettingsFiles files = FilesIn(dir);
    WriteTemplate(files);
    for (auto _ : state) {
        // Removing the config file is kept out of the timing, so each timed load starts as a first
        // start.
        state.PauseTiming();
        QFile::remove(files.config);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadSettings(files));
    }
}
BENCHMARK(BM_LoadSettingsFirstStart)->Unit(benchmark::kMicrosecond);

void BM_LoadSettingsUsualStart(benchmark::State& state) {
    QTemporaryDir dir;
    const SettingsFiles files = FilesIn(dir);
    LoadSettings(files); // completes config.ini once
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadSettings(files));
}
BENCHMARK(BM_LoadSettingsUsualStart)->Unit(benchmark::kMicrosecond);

void BM_WriteDpiStage(benchmark::State& state) {
    QTemporaryDir dir;
    const SettingsFiles files = FilesIn(dir);
    // Taken modulo 6 below, so the writes cycle through stages 0 to 5.
    int stage = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteDpiStage(stage++ % 6, files));
}
BENCHMARK(BM_WriteDpiStage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
