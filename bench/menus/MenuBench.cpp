// Costs of the skinned popup menus. "Plain" runs the same menu without the
// menu look, which is Qt's own cost; the difference is what the look adds
// (screen copy, blur and mix once per menu window, restyling the menus).
// Plain and skinned runs alternate (--rounds=N of each, default 10); every
// round is printed with its ratio on wall time, the X server's work
// included, and the median of the rounds' ratios.

#include "desktop/ScreenGrab.h"
#include "dialogs/MenuSkin.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace halvorn;

// Processor time of this thread, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Waits until the X server has carried out every request sent so far: the
// screen copy and the window's pictures are the server's work, which the
// client thread's processor time does not hold but the user waits for.
void WaitForServer() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

// Every repetition of a case (the runs the library reports, not its trial
// runs that find the iteration count), by case name and look.
struct Figure {
    double wall = 0;      // seconds per iteration
    double processor = 0; // this thread's seconds per iteration
};
std::map<std::string, std::vector<Figure>>& Runs() {
    static std::map<std::string, std::vector<Figure>> figures;
    return figures;
}

// Runs the loop body, each iteration until the server has done its part, and
// hands the figures to the reporter below through the run's counters.
template <typename Body>
void Timed(benchmark::State& state, const char* name, Body body) {
    const double wallBegan = WallSeconds();
    const double began = ThreadSeconds();
    for (auto _ : state) {
        body();
        WaitForServer();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["wall_ms"] = (WallSeconds() - wallBegan) / n * 1e3;
    state.counters["thread_ms"] = (ThreadSeconds() - began) / n * 1e3;
    state.SetLabel(std::string(name) + (state.range(0) ? "/skinned" : "/plain"));
}

// The console's report, keeping each reported repetition's figures.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto wall = run.counters.find("wall_ms");
            const auto thread = run.counters.find("thread_ms");
            if (run.run_type != Run::RT_Iteration || run.report_label.empty() ||
                wall == run.counters.end() || thread == run.counters.end())
                continue;
            Runs()[run.report_label].push_back(
                Figure{wall->second.value / 1e3, thread->second.value / 1e3});
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Every round of a case with and without the look side by side, then
// the median ratio on wall time, which the target is set on.
void PrintRatio(const char* name, double target) {
    const auto& runs = Runs();
    const auto plain = runs.find(std::string(name) + "/plain");
    const auto skinned = runs.find(std::string(name) + "/skinned");
    if (plain == runs.end() || skinned == runs.end())
        return;
    const std::size_t count = std::min(plain->second.size(), skinned->second.size());
    std::vector<double> wallRatios;
    for (std::size_t i = 0; i < count; ++i) {
        const Figure& p = plain->second[i];
        const Figure& s = skinned->second[i];
        if (p.wall <= 0 || p.processor <= 0)
            continue;
        wallRatios.push_back(s.wall / p.wall);
        std::printf("%s, round %zu: skinned %.2f ms wall (%.2f ms processor), plain %.2f ms wall "
                    "(%.2f ms processor), ratio %.2f wall, %.2f processor\n",
                    name, i + 1, s.wall * 1e3, s.processor * 1e3, p.wall * 1e3, p.processor * 1e3,
                    s.wall / p.wall, s.processor / p.processor);
    }
    if (!wallRatios.empty())
        std::printf("%s: median wall ratio %.2f over %zu rounds (target <= %.1f)\n", name,
                    Median(wallRatios), wallRatios.size(), target);
}

// A menu shaped like the function menu: a dozen entries, four submenus of ten.
struct FunctionLikeMenu {
    QMenu root;
    QMenu* sub = nullptr;
    QAction* first = nullptr;
    QAction* second = nullptr;

    FunctionLikeMenu() {
        first = root.addAction(QStringLiteral("Left Click"));
        second = root.addAction(QStringLiteral("Right Click"));
        for (int i = 0; i < 8; ++i)
            root.addAction(QStringLiteral("Function %1").arg(i));
        root.addSeparator();
        for (int s = 0; s < 4; ++s) {
            QMenu* m = root.addMenu(QStringLiteral("Group %1").arg(s));
            for (int i = 0; i < 10; ++i)
                m->addAction(QStringLiteral("Entry %1.%2").arg(s).arg(i));
            if (!sub)
                sub = m;
        }
    }
};

// Shows the menu and paints it once into a picture, so that the figure holds
// a whole paint whether or not the window system has exposed the window yet.
void Open(QMenu& menu, QPoint at) {
    menu.popup(at);
    QCoreApplication::processEvents();
    QImage target(menu.size(), QImage::Format_RGB32);
    menu.render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

void InstallLook(bool skinned) {
    UninstallMenuSkin();
    if (!skinned)
        return;
    // On X11 the screen is copied; on Wayland the menus are translucent and
    // the compositor mixes them: both are the program's own way there.
    if (ScreenGrabAvailable() ||
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        InstallMenuSkin(MenuSkinSettings{});
        return;
    }
    // No screen to copy: a busy picture of the same size stands in for it.
    static const QImage desktop = [] {
        QImage busy(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < busy.height(); ++y)
            for (int x = 0; x < busy.width(); ++x)
                busy.setPixel(x, y, qRgb(x * 7, y * 5, (x ^ y) & 0xFF));
        return busy;
    }();
    InstallMenuSkin(MenuSkinSettings{}, [](const QRect& area) { return desktop.copy(area); });
}

void BM_OpenFirstLevel(benchmark::State& state) {
    InstallLook(state.range(0) != 0);
    FunctionLikeMenu menu;
    Timed(state, "open first level", [&] {
        SetMenuMinWidth(120);
        MenuCapture capture(menu.root);
        Open(menu.root, QPoint(200, 150));
        menu.root.hide();
    });
}

// The first opening of a menu, as a click on a button row makes it the
// first time: the menu and its window are made, shown, painted and closed.
void BM_OpenNewMenu(benchmark::State& state) {
    InstallLook(state.range(0) != 0);
    Timed(state, "open a new menu", [&] {
        FunctionLikeMenu menu;
        SetMenuMinWidth(120);
        MenuCapture capture(menu.root);
        Open(menu.root, QPoint(200, 150));
        menu.root.hide();
    });
}

void BM_OpenSubmenu(benchmark::State& state) {
    InstallLook(state.range(0) != 0);
    FunctionLikeMenu menu;
    MenuCapture capture(menu.root);
    Open(menu.root, QPoint(200, 150));
    const QPoint beside = menu.root.geometry().topRight();
    Timed(state, "open submenu", [&] {
        Open(*menu.sub, beside);
        menu.sub->hide();
    });
    menu.root.hide();
}

void BM_HighlightChange(benchmark::State& state) {
    InstallLook(state.range(0) != 0);
    FunctionLikeMenu menu;
    MenuCapture capture(menu.root);
    Open(menu.root, QPoint(200, 150));
    // A highlight change repaints the item that loses it and the one that
    // gains it; paint exactly those.
    const QRegion items =
        QRegion(menu.root.actionGeometry(menu.first)) + menu.root.actionGeometry(menu.second);
    QImage target(menu.root.size(), QImage::Format_RGB32);
    bool flip = false;
    Timed(state, "highlight change", [&] {
        menu.root.setActiveAction(flip ? menu.first : menu.second);
        menu.root.render(&target, QPoint(), items);
        flip = !flip;
    });
    menu.root.hide();
}

// The screen copy under a menu window of the function menu's size: the part
// of an opening that the window system decides.
void BM_ScreenCopy(benchmark::State& state) {
    if (!ScreenGrabAvailable()) {
        state.SkipWithError("no screen to copy");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GrabScreenArea(QRect(200, 150, 160, 280)).constBits());
}

// The cases with and without the look, registered so that they alternate:
// each round runs every case plain and skinned one after the other (which
// goes first alternates too), so that a machine whose load drifts weighs on
// both alike and each round's ratio compares neighbouring runs.
void RegisterInterleaved(int rounds) {
    struct Case {
        const char* name;
        void (*function)(benchmark::State&);
        benchmark::TimeUnit unit;
    };
    const Case cases[] = {
        {"BM_OpenFirstLevel", BM_OpenFirstLevel, benchmark::kMillisecond},
        {"BM_OpenNewMenu", BM_OpenNewMenu, benchmark::kMillisecond},
        {"BM_OpenSubmenu", BM_OpenSubmenu, benchmark::kMillisecond},
        {"BM_HighlightChange", BM_HighlightChange, benchmark::kMicrosecond},
    };
    for (int round = 0; round < rounds; ++round) {
        for (const Case& c : cases) {
            for (const int skinned : {round % 2, 1 - round % 2})
                benchmark::RegisterBenchmark(c.name, c.function)->Arg(skinned)->Unit(c.unit);
        }
    }
    benchmark::RegisterBenchmark("BM_ScreenCopy", BM_ScreenCopy)->Unit(benchmark::kMicrosecond);
}

// Takes --rounds=N (default 10) out of the arguments.
int TakeRounds(int& argc, char** argv) {
    int rounds = 10;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("platform: %s, screen copy: %s\n", qPrintable(QGuiApplication::platformName()),
                halvorn::ScreenGrabAvailable() ? "real" : "stand-in picture");
    const int rounds = TakeRounds(argc, argv);
    RegisterInterleaved(rounds);
    benchmark::Initialize(&argc, argv);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio("open first level", 2.0);
    PrintRatio("open a new menu", 2.0);
    PrintRatio("open submenu", 2.0);
    PrintRatio("highlight change", 2.0);
    // A click on a button row should show its menu within one frame at 60 Hz.
    const auto opened = Runs().find("open a new menu/skinned");
    if (opened != Runs().end() && !opened->second.empty()) {
        std::vector<double> walls;
        for (const Figure& f : opened->second)
            walls.push_back(f.wall);
        std::printf("function menu opened and painted: median %.2f ms wall (target <= 16.7 ms)\n",
                    Median(walls) * 1e3);
    }
    halvorn::UninstallMenuSkin();
    return 0;
}
