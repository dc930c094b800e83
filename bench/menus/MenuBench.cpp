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
#include <memory>

namespace {

using namespace halvorn;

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
    if (ScreenGrabAvailable()) {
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
    for (auto _ : state) {
        SetMenuMinWidth(120);
        MenuCapture capture(menu.root);
        Open(menu.root, QPoint(200, 150));
        menu.root.hide();
    }
    state.SetLabel(state.range(0) ? "skinned" : "plain");
}
BENCHMARK(BM_OpenFirstLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenSubmenu(benchmark::State& state) {
    InstallLook(state.range(0) != 0);
    FunctionLikeMenu menu;
    MenuCapture capture(menu.root);
    Open(menu.root, QPoint(200, 150));
    const QPoint beside = menu.root.geometry().topRight();
    for (auto _ : state) {
        Open(*menu.sub, beside);
        menu.sub->hide();
    }
    menu.root.hide();
    state.SetLabel(state.range(0) ? "skinned" : "plain");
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
    for (auto _ : state) {
        menu.root.setActiveAction(flip ? menu.first : menu.second);
        menu.root.render(&target, QPoint(), items);
        flip = !flip;
    }
    menu.root.hide();
    state.SetLabel(state.range(0) ? "skinned" : "plain");
}
BENCHMARK(BM_HighlightChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("platform: %s, screen copy: %s\n", qPrintable(QGuiApplication::platformName()),
                halvorn::ScreenGrabAvailable() ? "real" : "stand-in picture");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    halvorn::UninstallMenuSkin();
    return 0;
}
