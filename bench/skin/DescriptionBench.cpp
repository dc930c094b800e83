// Figures for reading a skin description with very many controls and
// setting them up: a window whose description holds tens of thousands of
// Button lines must still come up at once, so the cost has to grow with the
// number of lines, not with its square.
//
// Prints, for 2,000 and 20,000 lines: the processor time to build the skin
// (read the description, make the controls), to set every control up by its
// name (the way the windows address their controls; one in a hundred gets a
// caption) and to paint them all, and the ratio of the two totals (10 for
// linear growth, 100 for quadratic). Processor time, not wall time: the
// figures hold on a busy machine too (wall time is printed beside them).
// Run: build/bench/skin_description_bench [lines]

#include "skin/Picture.h"
#include "skin/Skin.h"

#include <QElapsedTimer>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace halvorn {
namespace {

constexpr double kGoalSeconds = 0.5;

struct Figures {
    double create = 0;
    double setUp = 0;
    double paint = 0;
    double wall = 0;
    double Total() const { return create + setUp + paint; }
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A 640 x 480 picture and `lines` controls of 16 x 12 in a grid over it, each
// on a line "ButtonN=Button N,x,y,16,12".
bool WriteSkin(const QString& folder, int lines) {
    QImage picture(640, 480, kPictureFormat);
    picture.fill(0xFF203040);
    if (!picture.save(folder + QStringLiteral("normal.bmp"), "BMP")) {
        return false;
    }
    QByteArray text = "[SCREEN]\nNormal=normal.bmp\n[BUTTONPOS]\n";
    text.reserve(text.size() + qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        const int x = (i % 40) * 16;
        const int y = ((i / 40) % 40) * 12;
        text += "Button" + QByteArray::number(i) + "=Button " + QByteArray::number(i) + "," +
                QByteArray::number(x) + "," + QByteArray::number(y) + ",16,12\n";
    }
    QFile file(folder + QStringLiteral("many.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool Measure(int lines, Figures& figures) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    if (!dir.isValid() || !WriteSkin(folder, lines)) {
        std::fprintf(stderr, "cannot write the test skin\n");
        return false;
    }
    QElapsedTimer wall;
    wall.start();
    double start = CpuSeconds();
    std::unique_ptr<Skin> skin =
        Skin::Create(folder, QStringLiteral("many.ini"), 0, 0, nullptr, {});
    figures.create = CpuSeconds() - start;
    if (!skin || int(skin->SkinButtons().size()) != lines) {
        std::fprintf(stderr, "the skin did not build with %d controls\n", lines);
        return false;
    }
    start = CpuSeconds();
    for (int i = 0; i < lines; ++i) {
        const QString name = QStringLiteral("Button %1").arg(i);
        skin->MakeCheck(name, -1);
        if (i % 100 == 0) {
            skin->SetCaptionStyle(name, QString::number(i),
                                  {.align = 0, .fontSize = 6, .colour = 0xFFFFFF});
        }
    }
    figures.setUp = CpuSeconds() - start;
    start = CpuSeconds();
    skin->RepaintAll();
    figures.paint = CpuSeconds() - start;
    figures.wall = double(wall.nsecsElapsed()) / 1e9;
    return true;
}

} // namespace
} // namespace halvorn

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int small = large / 10;
    if (small < 1) {
        std::fprintf(stderr, "usage: skin_description_bench [lines, at least 10]\n");
        return 2;
    }
    halvorn::Figures smallFigures;
    halvorn::Figures largeFigures;
    if (!halvorn::Measure(small, smallFigures) || !halvorn::Measure(large, largeFigures)) {
        return 1;
    }
    for (const auto& [lines, f] :
         {std::pair{small, smallFigures}, std::pair{large, largeFigures}}) {
        std::printf("%6d lines: build %.3f s, set-up by name %.3f s, paint %.3f s, "
                    "total %.3f s processor time (%.3f s wall)\n",
                    lines, f.create, f.setUp, f.paint, f.Total(), f.wall);
    }
    const double ratio = largeFigures.Total() / std::max(smallFigures.Total(), 1e-9);
    std::printf("ratio %d/%d lines: %.1f (10 is linear)\n", large, small, ratio);
    std::printf("goal: %d lines under %.1f s: %s\n", large, halvorn::kGoalSeconds,
                largeFigures.Total() < halvorn::kGoalSeconds ? "met" : "NOT met");
    return 0;
}
