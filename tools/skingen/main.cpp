// halvorn-skingen: draws the default skin of halvorn-mouse and writes it, with
// its descriptions and the tray icons, into the build tree.
//
//   halvorn-skingen --out DIR [--icons DIR] [--preview DIR]
//
// --out      the skins folder to write (descriptions, pictures, MouseImage/)
// --icons    where Icon.ico and IconUnplug.ico go (default: the parent of --out)
// --preview  also write every window in its four states as PNG files there

#include "Palette.h"
#include "SkinWriter.h"
#include "Windows.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

int writePreviews(const QString& dir) {
    using namespace halvorn::skingen;
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "halvorn-skingen: cannot create %s\n", qPrintable(dir));
        return 1;
    }
    const char* names[] = {"normal", "over", "down", "disable"};
    for (const WindowSkin& w : buildWindows()) {
        int i = 0;
        for (State state : kStates) {
            const QString path =
                QStringLiteral("%1/%2_%3.png").arg(dir, w.stem, QString::fromLatin1(names[i++]));
            if (!renderState(w, state).save(path, "png")) {
                std::fprintf(stderr, "halvorn-skingen: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Runs at build time on machines without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvorn-skingen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the default skin of halvorn-mouse."));
    parser.addHelpOption();
    const QCommandLineOption outOption(
        QStringLiteral("out"), QStringLiteral("Skins folder to write."), QStringLiteral("dir"));
    const QCommandLineOption iconOption(QStringLiteral("icons"),
                                        QStringLiteral("Folder for the tray icons."),
                                        QStringLiteral("dir"));
    const QCommandLineOption previewOption(
        QStringLiteral("preview"), QStringLiteral("Also write PNG previews of every window state."),
        QStringLiteral("dir"));
    parser.addOption(outOption);
    parser.addOption(iconOption);
    parser.addOption(previewOption);
    parser.process(app);

    if (!parser.isSet(outOption) && !parser.isSet(previewOption)) {
        std::fprintf(stderr, "halvorn-skingen: give --out DIR (and optionally --preview DIR)\n");
        return 2;
    }

    const QFontInfo font(halvorn::skingen::palette::font(12));
    if (font.family() != QLatin1String("DejaVu Sans")) {
        std::fprintf(stderr, "halvorn-skingen: warning: DejaVu Sans not found, drawing with %s\n",
                     qPrintable(font.family()));
    }

    if (parser.isSet(outOption)) {
        const QString out = QDir::cleanPath(parser.value(outOption));
        const QString icons = parser.isSet(iconOption) ? QDir::cleanPath(parser.value(iconOption))
                                                       : QFileInfo(out).absolutePath();
        QStringList errors;
        if (!halvorn::skingen::writeSkin(out, icons, errors)) {
            for (const QString& e : errors) {
                std::fprintf(stderr, "halvorn-skingen: %s\n", qPrintable(e));
            }
            return 1;
        }
    }
    if (parser.isSet(previewOption)) {
        return writePreviews(QDir::cleanPath(parser.value(previewOption)));
    }
    return 0;
}
