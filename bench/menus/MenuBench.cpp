// Costs of the skinned popup menus. "Plain" runs the same menu without the
// menu look, which is Qt's own cost; the difference is what the look adds
// (screen copy, blur and mix once per menu window, restyling the menus).

#include "desktop/ScreenGrab.h"
#include "dialogs/MenuSkin.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace halvorn;

// Processor time of this thread, in seconds: the figure the ratios below use,
// as the benchmark library's own CPU column does.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds per iteration of each case, by case name and look, for the ratios.
std::map<std::string, double>& PerIteration() {
    static std::map<std::string, double> figures;
    return figures;
}

// Runs the loop body and keeps its time per iteration under `name`.
template <typename Body>
void Timed(benchmark::State& state, const char* name, Body body) {
    const double began = ThreadSeconds();
    for (auto _ : state)
        body();
    if (state.iterations() > 0)
        PerIteration()[std::string(name) + (state.range(0) ? "/skinned" : "/plain")] =
            (ThreadSeconds() - began) / double(state.iterations());
    state.SetLabel(state.range(0) ? "skinned" : "plain");
}

void PrintRatio(const char* name, double target) {
    const auto& f = PerIteration();
    const auto plain = f.find(std::string(name) + "/plain");
    const auto skinned = f.find(std::string(name) + "/skinned");
    if (plain == f.end() || skinned == f.end() || plain->second <= 0)
        return;
    std::printf("%s: skinned %.2f ms, plain %.2f ms, ratio %.2f (target <= %.1f)\n", name,
                skinned->second * 1e3, plain->second * 1e3, skinned->second / plain->second,
                target);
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
BENCHMARK(BM_OpenFirstLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_OpenSubmenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_HighlightChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_ScreenCopy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("platform: %s, screen copy: %s\n", qPrintable(QGuiApplication::platformName()),
                halvorn::ScreenGrabAvailable() ? "real" : "stand-in picture");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio("open first level", 2.0);
    PrintRatio("open submenu", 2.0);
    PrintRatio("highlight change", 2.0);
    halvorn::UninstallMenuSkin();
    return 0;
}
