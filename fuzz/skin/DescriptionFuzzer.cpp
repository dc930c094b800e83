// Description text: the ini rules, control lines, areas, hit tests and the
// value rules a control line can reach.

#include "skin/SkinControl.h"
#include "skin/SkinDescription.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace halvorn;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SkinIni ini = SkinIni::FromBytes(bytes);
    (void)ParseStartPos(ini.Value(QStringLiteral("SCREEN"), QStringLiteral("StartPosi")));
    int budget = 64; // keep each input quick
    for (const QString& key : ini.Keys(QStringLiteral("BUTTONPOS"))) {
        if (--budget < 0) {
            break;
        }
        const std::optional<SkinControlLine> line =
            ParseControlLine(ini.Value(QStringLiteral("BUTTONPOS"), key));
        if (!line) {
            continue;
        }
        const SkinArea area = AreaFromLine(*line);
        SkinControl button(line->name, area, kWhite, kBlack);
        // Values and pointer positions taken from the line itself.
        button.MakeSlider(line->x, line->w, line->h, line->cx < 0, QSize(line->inner, line->outer));
        (void)button.SliderValueAt(line->x1, line->y1);
        (void)button.Update(line->x2, line->y2, true, true);
        (void)button.Update(line->x2, line->y2, false, true);
        button.MakeSpin(line->y, line->x, line->cx, true, QString());
        (void)button.StepUp();
        (void)button.StepDown();
        button.MakeGauge(line->x, line->y, line->w, line->h, true, line->cy < 0);
        (void)button.GaugeFillPercent();
    }
    return 0;
}
