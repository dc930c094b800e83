// Figures for the skin engine: BoxBlur's cost must not depend on the radius
// (the menus blur whole screens' worth of pixels), and pointer events must
// repaint and present only what changed.

#include "skin/Picture.h"
#include "skin/Skin.h"
#include "skin/SkinHost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace halvorn {
namespace {

// Seed 42 gives every run and every benchmark the same pixels; each pixel is opaque with random
// low 24 bits, so a blur has real variation to average and no flat areas.
QImage NoisePicture(int w, int h) {
    QImage image(w, h, kPictureFormat);
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFF);
        }
    }
    return image;
}

// Radii 5 and 25 over the same 1920 x 1080 picture show whether the time grows with the radius;
// the items processed are pixels, so the two report comparable pixel rates.
void BM_BoxBlur1080p(benchmark::State& state) {
    const QImage source = NoisePicture(1920, 1080);
    const int radius = int(state.range(0));
    for (auto _ : state) {
        // BoxBlur changes the picture in place, so each iteration needs a fresh copy, and pausing
        // keeps that copy out of the timing.
        state.PauseTiming();
        QImage image = source.copy();
        state.ResumeTiming();
        BoxBlur(image, radius, 0);
        // Keeps the blurred pixels counted as used, so the blur cannot be optimised away.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_BoxBlur1080p)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond);

// A host that copies what it is given, as the widget host does.
class CopyingHost : public SkinHost {
public:
    // The first picture, or one of a new size, is copied whole; after that only the rows of the
    // changed rectangle are copied, 4 bytes per pixel, so the cost follows what changed.
    void PresentPicture(const QImage& picture, const QRect& changed) override {
        if (shown.size() != picture.size()) {
            shown = picture.copy();
            return;
        }
        // Clipping to the picture keeps a changed rectangle that reaches past an edge from copying
        // rows or columns outside it.
        const QRect r = changed & picture.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(shown.scanLine(y) + r.left() * 4, picture.constScanLine(y) + r.left() * 4,
                        size_t(r.width()) * 4);
        }
    }
    void MoveHost(QPoint) override {}
    void RaiseHost() override {}
    void SetPointerHandler(std::function<void(QPoint)>) override {}
    // The window-handling calls do nothing and return fixed answers, so only painting and
    // presenting are measured.
    int SetOwnerShape(const std::optional<QRegion>&) override { return 1; }
    bool OwnerIsForeground() const override { return true; }
    void MoveOwnerBy(QPoint) override {}
    bool HostIsUnderPoint(QPoint) const override { return true; }
    QPoint CursorPos() const override { return {}; }
    bool PrimaryButtonDown() const override { return false; }
    QImage shown;
};

// An 800 x 600 skin with 60 controls in a 10 x 6 grid, each 70 x 90, with
// captions, so that painting includes text.
struct BenchSkin {
    // Control i sits at x = 5 + (i % 10) * 79, y = 5 + (i / 10) * 99, leaving 9-pixel gaps; the
    // last, i = 59, spans 716..786 by 500..590, inside 800 x 600.
    BenchSkin() {
        const QString f = dir.path() + QLatin1Char('/');
        for (const char* name : {"normal", "over", "down", "disable"}) {
            NoisePicture(800, 600).save(f + QLatin1String(name) + ".bmp", "BMP");
        }
        QByteArray ini = "[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\nDown=down.bmp\n"
                         "Disable=disable.bmp\n[BUTTONPOS]\n";
        for (int i = 0; i < 60; ++i) {
            const int x = 5 + (i % 10) * 79;
            const int y = 5 + (i / 10) * 99;
            ini += QStringLiteral("k%1=Button %1,%2,%3,70,90\n").arg(i).arg(x).arg(y).toUtf8();
        }
        QFile file(f + "bench.ini");
        file.open(QIODevice::WriteOnly);
        file.write(ini);
        file.close();
        skin = Skin::Create(f, "bench.ini", 0, 0, &host, {});
        for (int i = 0; i < 60; ++i) {
            skin->SetCaption(QStringLiteral("Button %1").arg(i),
                             QStringLiteral("Caption %1").arg(i));
        }
    }
    QTemporaryDir dir;
    CopyingHost host;
    std::unique_ptr<Skin> skin;
};

void BM_RepaintAll800x600x60(benchmark::State& state) {
    BenchSkin b;
    for (auto _ : state) {
        b.skin->RepaintAll();
    }
}
BENCHMARK(BM_RepaintAll800x600x60)->Unit(benchmark::kMillisecond);

void BM_MouseUpdateHoverChange(benchmark::State& state) {
    BenchSkin b;
    // A first full paint beforehand, so the loop measures only the updates a pointer event causes.
    b.skin->RepaintAll();
    // Alternate between two controls: each event takes the hover from one and
    // gives it to the other.
    bool first = true;
    for (auto _ : state) {
        // x = 40 falls in control 0 (5..75) and x = 119 in control 1 (84..154), both in the first
        // row at y = 50.
        b.skin->MouseUpdate(first ? 40 : 119, 50, true, false);
        first = !first;
    }
}
BENCHMARK(BM_MouseUpdateHoverChange)->Unit(benchmark::kMicrosecond);

void BM_MouseUpdateNoChange(benchmark::State& state) {
    BenchSkin b;
    b.skin->RepaintAll();
    int x = 0;
    for (auto _ : state) {
        // x stays within 40..47, inside control 0, so the hover never moves and nothing should
        // need repainting.
        b.skin->MouseUpdate(40 + (x++ & 7), 50, true, false);
    }
}
BENCHMARK(BM_MouseUpdateNoChange)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace halvorn

int main(int argc, char** argv) {
    // Offscreen unless a platform is already chosen, so the benchmarks run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
