#include "desktop/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr double kSteps = 64.0;

QSize& FittedSize() {
    static QSize size;
    return size;
}

// The scale factor the user asked of every screen (QT_SCALE_FACTOR), which
// multiplies a screen's own factor; read as Qt reads it.
double GlobalFactor() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

void FitScreen(QScreen* screen) {
    const double ratio = FitRatio(FittedSize(), screen->availableGeometry().size());
    if (ratio >= 1.0)
        return;
    // The program's factor on the screen (the user's times the screen's own)
    // shrinks by the ratio, but not below one device pixel per pixel of the
    // window: below that, widgets draw at one to one into the smaller window
    // and show a cropped picture. A screen that small keeps the window at
    // one to one, placed with its title on screen.
    const double factor = QHighDpiScaling::factor(screen);
    const double lowest = factor / screen->devicePixelRatio();
    const double total = std::max(factor * ratio, lowest);
    if (total >= factor)
        return;
    QHighDpiScaling::setScreenFactor(screen, total / GlobalFactor());
}

} // namespace

double FitRatio(QSize size, QSize available) {
    if (size.isEmpty() || available.isEmpty())
        return 1.0;
    const double ratio = std::min(double(available.width()) / size.width(),
                                  double(available.height()) / size.height());
    if (ratio >= 1.0)
        return 1.0;
    return std::max(1.0, std::floor(ratio * kSteps)) / kSteps;
}

void FitScreensToWindow(QSize size) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || size.isEmpty())
        return;
    const bool first = FittedSize().isEmpty();
    FittedSize() = size;
    for (QScreen* screen : QGuiApplication::screens())
        FitScreen(screen);
    if (first)
        QObject::connect(app, &QGuiApplication::screenAdded, app, &FitScreen);
}

} // namespace halvorn
