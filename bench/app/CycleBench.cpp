// Memory over Apply / unplug / replug cycles of the window with the virtual
// mouse, without a display server (offscreen) so that it can run under a
// heap profiler:
//
//   QT_QPA_PLATFORM=offscreen bench/cycle_bench [cycles]
//   heaptrack -o long bench/cycle_bench 30; heaptrack -o short bench/cycle_bench 5
//   heaptrack_print -f long.zst -d short.zst -l 1
//
// A cycle is what bench_shell.py's cycles do through the X server: Apply,
// wait for the mouse to confirm the settings, unplug the receiver, plug it in
// again and show the window (as the tray icon does). Prints the heap in use
// (malloc's own count) and the process's anonymous memory after the first
// cycle and after the last, and the growth per cycle over the second half.

#include "app/SimulatedMouse.h"
#include "mainwindow/MainWindow.h"
#include "settings/Languages.h"
#include "settings/Paths.h"
#include "settings/Settings.h"
#include "skin/Skin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

using namespace halvorn;

namespace {

long AnonymousKiB() {
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("Anonymous:"))
            return line.mid(10).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Bytes malloc has handed out and not had back, mapped blocks included.
double HeapKiB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1024.0;
}

void Click(Skin& skin, const QString& name) {
    const SkinControl* button = skin.FindButton(name);
    if (!button) {
        std::fprintf(stderr, "no item %s\n", qPrintable(name));
        std::exit(1);
    }
    const SkinRect r = button->Area.Rect;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    skin.MouseUpdate(x, y, true, false);
    skin.MouseUpdate(x, y, true, true);
    skin.MouseUpdate(x, y, true, false);
}

// Runs events until `done` or `ms` have passed; false on the time-out.
template <typename Done>
bool RunUntil(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 40;
    if (cycles < 2) {
        std::fprintf(stderr, "usage: cycle_bench [cycles >= 2]\n");
        return 2;
    }
    QTemporaryDir home;
    const QString homePath = home.path() + QLatin1Char('/');
    QDir(homePath).mkpath(QStringLiteral("config"));
    ProgramFolders folders;
    folders.program = QCoreApplication::applicationDirPath() + QStringLiteral("/../");
    folders.data = folders.program;
    folders.skins = folders.program + QStringLiteral("skins/");
    folders.home = homePath;
    folders.config = homePath + QStringLiteral("config/");
    SetProgramFolders(folders);
    MutableSettings().language = LanguageSettingEnglish;

    SimulatedMouse mouse(Settings().vendorId, Settings().productId, true);
    MainWindowServices services;
    services.hid = &mouse.Controller();
    services.programFolder = folders.program;
    services.skinsFolder = folders.skins;
    services.homeFolder = homePath;
    MainWindow form(services);
    if (!form.Build()) {
        std::fprintf(stderr, "no skins in %s\n", qPrintable(folders.skins));
        return 1;
    }
    form.SetReady(true);
    form.StartDevice();
    if (!RunUntil([&] { return form.isVisible(); }, 10000)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }

    SimHidController& sim = mouse.Controller();
    const auto cycle = [&] {
        sim.ClearLog();
        Click(*form.MainSkin(), QStringLiteral("BUTTON_APPLY"));
        // Done when the stages went out and the mouse confirmed them.
        const bool confirmed = RunUntil(
            [&] {
                const QStringList& log = sim.Log();
                for (qsizetype i = 0; i < log.size(); ++i) {
                    if (!log[i].startsWith(QLatin1String("out 05 b2")))
                        continue;
                    for (qsizetype j = i; j < log.size(); ++j) {
                        if (log[j].startsWith(QLatin1String("in 05 62")))
                            return true;
                    }
                    return false;
                }
                return false;
            },
            30000);
        if (!confirmed) {
            std::fprintf(stderr, "the upload did not end\n");
            std::exit(1);
        }
        mouse.Unplug();
        RunUntil([&] { return !form.isVisible(); }, 10000);
        mouse.Plug();
        RunUntil([] { return false; }, 50); // the arrival is handled
        form.ShowMainWindow(true, false);
        RunUntil([&] { return form.isVisible(); }, 10000);
    };

    cycle();
    // The skins pack their pictures after 2 s without drawing.
    RunUntil([] { return false; }, 2500);
    const double heapFirst = HeapKiB();
    const long anonFirst = AnonymousKiB();
    double heapHalf = 0;
    QElapsedTimer took;
    took.start();
    for (int n = 2; n <= cycles; ++n) {
        cycle();
        if (n == cycles / 2) {
            RunUntil([] { return false; }, 2500);
            heapHalf = HeapKiB();
        }
    }
    RunUntil([] { return false; }, 2500);
    const double heapLast = HeapKiB();
    const long anonLast = AnonymousKiB();
    const int secondHalf = cycles - cycles / 2;
    std::printf("%d cycles in %.1f s\n", cycles, took.elapsed() / 1000.0);
    std::printf("heap in use:  after cycle 1 %.1f KiB, after cycle %d %.1f KiB, after cycle %d "
                "%.1f KiB\n",
                heapFirst, cycles / 2, heapHalf, cycles, heapLast);
    std::printf("growth per cycle over the second half: %.2f KiB (target 0)\n",
                (heapLast - heapHalf) / secondHalf);
    std::printf("anonymous memory: %ld KiB -> %ld KiB (%+ld KiB over %d cycles)\n", anonFirst,
                anonLast, anonLast - anonFirst, cycles - 1);
    std::fflush(stdout);
    // Ends without destructors, so that a heap profiler lists everything
    // still held after the last cycle as leaked: what grows with the cycles
    // stands out when two runs of different lengths are compared.
    std::_Exit(0);
}
