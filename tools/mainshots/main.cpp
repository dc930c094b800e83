// Renders the main window as users see it: both pages, in English and in
// Turkish, cut to the window's outline, plus the function menu. Runs headless
// (QT_QPA_PLATFORM=offscreen) in a temporary home folder, so no user file is
// touched.
//
//   halvorn-mainshots SKINS_DIR OUT_DIR

#include "mainwindow/MainWindow.h"

#include "profiles/ProfileStore.h"
#include "settings/Languages.h"
#include "settings/Paths.h"
#include "settings/Settings.h"
#include "sim/SimHidController.h"
#include "skin/Skin.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace halvorn;

namespace {

// The window with everything outside its outline transparent.
QImage Shot(QWidget& window) {
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion shape = window.mask();
    if (shape.isEmpty())
        return image;
    QImage cut(image.size(), QImage::Format_ARGB32);
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setClipRegion(shape);
    painter.drawImage(0, 0, image);
    return cut;
}

bool Save(const QImage& image, const QString& path) {
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: halvorn-mainshots SKINS_DIR OUT_DIR\n");
        return 2;
    }
    const QString skins = QDir(args[1]).absolutePath() + QLatin1Char('/');
    const QString out = QDir(args[2]).absolutePath() + QLatin1Char('/');
    QDir().mkpath(out);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString homePath = home.path() + QLatin1Char('/');
    QDir(homePath).mkpath(QStringLiteral("config"));

    ProgramFolders folders;
    folders.program = homePath;
    folders.data = homePath;
    folders.skins = skins;
    folders.home = homePath;
    folders.config = homePath + QStringLiteral("config/");
    SetProgramFolders(folders);
    MutableSettings().language = LanguageSettingEnglish;

    SimHidController sim;
    sim.AddDevice(SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);

    MainWindowServices services;
    services.hid = &sim;
    services.programFolder = homePath;
    services.skinsFolder = skins;
    services.homeFolder = homePath;
    services.showOnFirstArrival = false;
    MainWindow form(services);
    if (!form.Build()) {
        std::fprintf(stderr, "No Skin Files!! (%s)\n", qPrintable(skins));
        return 1;
    }
    form.SetReady(true);
    form.StartDevice();
    form.ShowMainWindow(true, true);
    // A profile with a few choices made, so the pages show more than defaults.
    AssignTemplate(form.Profiles(), 5, TemplateId::Copy);
    form.RefreshPages();

    bool ok = true;
    for (const auto& [setting, suffix] :
         {std::pair{LanguageSettingEnglish, "en"}, std::pair{LanguageSettingTurkish, "tr"}}) {
        form.SelectLanguage(setting);
        form.RefreshButtonCaptions(-1);
        form.ShowPage(0);
        ok &= Save(Shot(form), out + QStringLiteral("main-buttons-%1.png").arg(suffix));
        form.ShowPage(1);
        ok &= Save(Shot(form), out + QStringLiteral("main-dpi-%1.png").arg(suffix));
        QMenu* menu = form.FunctionMenu();
        // As opened for button 2: the native functions of other buttons are hidden.
        for (QAction* action : menu->findChildren<QAction*>())
            if (action->objectName() == QLatin1String("DpiInc") ||
                action->objectName() == QLatin1String("DpiDec") ||
                action->objectName() == QLatin1String("FireKey"))
                action->setVisible(false);
        menu->ensurePolished();
        menu->adjustSize();
        ok &= Save(menu->grab().toImage(), out + QStringLiteral("main-menu-%1.png").arg(suffix));
    }
    return ok ? 0 : 1;
}
