// halvorn-skinview DIR FILE.ini [--list] [--render OUT.png] [--hover NAME]
//                  [--press NAME] [--check NAME]
//
// For whoever makes or checks a skin: without --list or --render it opens the
// description as a live skinned window and prints every control event; --list
// prints what the reader understood; --render paints the skin off screen.

#include "skin/ImageLoader.h"
#include "skin/Skin.h"
#include "skin/SkinDescription.h"
#include "skinhost/SkinHostWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSaveFile>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halvorn {
namespace {

// Exit statuses: 0 on success, 1 when reading, rendering or writing fails, and 2 for wrong
// arguments, in which case main also prints the usage text to stderr.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// After parsing, folder always ends with '/'. An empty renderTo means no rendering. The hover,
// press and check lists may only be non-empty together with --render.
struct Options {
    QString folder;
    QString file;
    bool list = false;
    QString renderTo;
    QStringList hover;
    QStringList press;
    QStringList check;
};

const char kUsage[] = "usage: halvorn-skinview DIR FILE.ini [--list] [--render OUT.png]\n"
                      "                        [--hover NAME] [--press NAME] [--check NAME]\n"
                      "  without --list or --render: open the skin as a live window and print\n"
                      "  every control event (Escape closes it)\n"
                      "  --list           print each control and the SCREEN values as read\n"
                      "  --render OUT.png paint the skin headless into a PNG\n"
                      "  --hover, --press, --check NAME  show that control hovered, pressed or\n"
                      "                   checked in the rendering (each may be repeated)\n";

// Parses argv; false with a message on stderr when the arguments are wrong.
bool ParseArguments(int argc, char** argv, Options& o) {
    // Non-option arguments are collected in order, and exactly two are required: the folder first,
    // then the description file name.
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Consumes the following argv entry by advancing i, so the loop does not see it again. For
        // example, "--render out.png" at i=3 sets renderTo and leaves i at 4. It fails when the
        // option is the last argument.
        auto value = [&](QString& target) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "halvorn-skinview: %s needs a value\n", argv[i]);
                return false;
            }
            target = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        // Holds the name given to --hover, --press or --check. It is appended to the matching
        // list, so repeating an option accumulates names instead of replacing them.
        QString v;
        if (arg == QLatin1String("--list")) {
            o.list = true;
        } else if (arg == QLatin1String("--render")) {
            if (!value(o.renderTo)) {
                return false;
            }
        } else if (arg == QLatin1String("--hover") || arg == QLatin1String("--press") ||
                   arg == QLatin1String("--check")) {
            if (!value(v)) {
                return false;
            }
            (arg == QLatin1String("--hover")   ? o.hover
             : arg == QLatin1String("--press") ? o.press
                                               : o.check)
                .push_back(v);
        } else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "halvorn-skinview: unknown option %s\n", argv[i]);
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    // A wrong count returns false without a message of its own; the usage text that main prints is
    // the only report.
    if (positional.size() != 2) {
        return false;
    }
    o.folder = positional[0];
    // The slash lets folder + file form a path: "skins" and "a.ini" give "skins/a.ini".
    if (!o.folder.endsWith(QLatin1Char('/'))) {
        o.folder += QLatin1Char('/');
    }
    o.file = positional[1];
    // Control states are rejected without --render because only Render applies them.
    if ((!o.hover.isEmpty() || !o.press.isEmpty() || !o.check.isEmpty()) && o.renderTo.isEmpty()) {
        std::fprintf(stderr, "halvorn-skinview: --hover, --press and --check go with --render\n");
        return false;
    }
    return true;
}

// Each channel becomes two zero-padded hex digits and the whole string is upper-cased, so red 10,
// green 255 and blue 0 give "#0AFF00".
QString Hex(Colour24 c) {
    return QStringLiteral("#%1%2%3")
        .arg(RedOf(c), 2, 16, QLatin1Char('0'))
        .arg(GreenOf(c), 2, 16, QLatin1Char('0'))
        .arg(BlueOf(c), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// No name in the ini gives "(none)". A name whose picture did not load gives "name (no picture)".
// Otherwise the loaded size is appended, e.g. "back.bmp (320x200)".
QString PictureText(const QString& name, const QImage& image) {
    if (name.isEmpty()) {
        return QStringLiteral("(none)");
    }
    if (image.isNull()) {
        return name + QStringLiteral(" (no picture)");
    }
    return QStringLiteral("%1 (%2x%3)").arg(name).arg(image.width()).arg(image.height());
}

int List(const Options& o) {
    SkinDescription d;
    QString error;
    if (!ReadSkinDescription(o.folder, o.file, d, &error)) {
        std::fprintf(stderr, "halvorn-skinview: %s\n", qPrintable(error));
        return kExitFailure;
    }
    // The ini is read a second time for the raw names, so the listing shows both what the file
    // names and what actually loaded.
    const SkinIni ini = SkinIni::FromFile(o.folder + o.file);
    const QString s = QStringLiteral("SCREEN");
    QTextStream out(stdout);
    out << "[SCREEN]\n";
    out << "Normal=" << PictureText(ini.Value(s, "Normal"), d.normal) << "\n";
    out << "Over=" << PictureText(ini.Value(s, "Over"), d.over.Image()) << "\n";
    out << "Down=" << PictureText(ini.Value(s, "Down"), d.down.Image()) << "\n";
    out << "Disable=" << PictureText(ini.Value(s, "Disable"), d.disable.Image()) << "\n";
    // The loaded maskFile is printed only when the ini names a Mask at all.
    out << "Mask=" << (ini.Value(s, "Mask").isEmpty() ? QStringLiteral("(none)") : d.maskFile)
        << "\n";
    out << "StartPosi=" << d.startPos.x() << "," << d.startPos.y() << "\n";
    // The Thumb name comes from the kThumbPictureFile constant, not from the ini. Its key colour
    // is printed only when the picture loaded.
    out << "Thumb=" << PictureText(QString::fromLatin1(kThumbPictureFile), d.arrow);
    if (!d.arrow.isNull()) {
        out << " key " << Hex(d.arrowKey);
    }
    out << "\n";
    out << "[BUTTONPOS] " << d.controls.size() << " controls\n";
    for (const SkinDescription::Control& c : d.controls) {
        const SkinArea& a = c.area;
        out << "[" << c.name << "] rect " << a.Rect.left << "," << a.Rect.top << "," << a.Rect.right
            << "," << a.Rect.bottom;
        // Ring geometry and arc angles are printed only for controls flagged Round or Arc
        // respectively.
        if (a.Round) {
            out << " ring " << a.Centre.x() << "," << a.Centre.y() << " outer " << a.OuterRadius
                << " inner " << a.InnerRadius << " mid " << a.MidRadius;
        }
        if (a.Arc) {
            out << " arc start " << a.StartAngle << " sweep " << a.Sweep;
        }
        out << " back " << Hex(c.backColour) << " text " << Hex(c.textColour) << "\n";
    }
    return kExitOk;
}

int Render(const Options& o) {
    QString error;
    // No host widget and no event callback are passed; the skin is only painted into its back
    // buffer.
    std::unique_ptr<Skin> skin = Skin::Create(o.folder, o.file, 0, 0, nullptr, {}, &error);
    if (!skin) {
        std::fprintf(stderr, "halvorn-skinview: %s\n", qPrintable(error));
        return kExitFailure;
    }
    auto find = [&](const QString& name) {
        SkinControl* b = skin->FindButton(name);
        if (!b) {
            std::fprintf(stderr, "halvorn-skinview: no control named [%s]\n", qPrintable(name));
        }
        return b;
    };
    // States are set directly on the controls before painting. An unknown name is reported but
    // does not change the exit status.
    for (const QString& name : o.hover) {
        if (SkinControl* b = find(name)) {
            b->Area.Hover = true;
        }
    }
    for (const QString& name : o.press) {
        if (SkinControl* b = find(name)) {
            // A pressed control is also marked hovered.
            b->Area.Hover = true;
            b->Area.Pressed = true;
        }
    }
    for (const QString& name : o.check) {
        if (SkinControl* b = find(name)) {
            b->Checked = true;
        }
    }
    // The repaint must follow the state changes so that the back buffer shows them.
    skin->RepaintAll();
    const QImage& picture = skin->BackBuffer();
    // A null back buffer is reported as a missing Normal picture.
    if (picture.isNull()) {
        std::fprintf(stderr, "halvorn-skinview: the skin has no Normal picture to render\n");
        return kExitFailure;
    }
    // QSaveFile writes to a temporary file and replaces OUT.png only on commit, so a failed open,
    // encode or commit leaves any existing file untouched.
    QSaveFile file(o.renderTo);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "halvorn-skinview: cannot write %s: %s\n", qPrintable(o.renderTo),
                     qPrintable(file.errorString()));
        return kExitFailure;
    }
    return kExitOk;
}

const char* KindName(SkinControlKind kind) {
    switch (kind) {
    case SkinControlKind::Plain:
        return "plain";
    case SkinControlKind::Check:
        return "check";
    case SkinControlKind::Swatch:
        return "swatch";
    case SkinControlKind::Spin:
        return "spin";
    case SkinControlKind::Slider:
        return "slider";
    case SkinControlKind::Gauge:
        return "gauge";
    case SkinControlKind::Picture:
        return "picture";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// The top-level window of the live view: frameless like every skinned
// window, closed with Escape.
class ViewWindow : public QWidget {
public:
    ViewWindow() {
        // Frameless, so the skin's own shape and pictures form the whole visible window.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Escape closes the window. As it is the only top-level window, app.exec then returns under
    // Qt's default quit-on-last-window behaviour. Other keys go to QWidget.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

int Live(const Options& o, QApplication& app) {
    ViewWindow window;
    window.setWindowTitle(QStringLiteral("halvorn-skinview: %1").arg(o.file));
    // The host is a child of the window, which owns and deletes it.
    auto* host = new SkinHostWidget(&window);
    QString error;
    std::unique_ptr<Skin> skin = Skin::Create(
        o.folder, o.file, 0, 0, host,
        [](Skin&, SkinControl& b) {
            std::printf("event [%s] kind %s checked %d spin %d slider %d\n", qPrintable(b.Name),
                        KindName(b.Kind), b.Checked ? 1 : 0, b.SpinValue, b.SliderValue);
            std::fflush(stdout);
        },
        &error);
    if (!skin) {
        std::fprintf(stderr, "halvorn-skinview: %s\n", qPrintable(error));
        return kExitFailure;
    }
    // The shape and the first paint are done before the window is sized from the host.
    skin->ApplyShape(kWhite);
    skin->RepaintAll();
    // expandedTo keeps the window at least 1x1 even if the host reports an empty size.
    window.resize(host->size().expandedTo(QSize(1, 1)));
    const QPoint start = skin->StartPos();
    // A negative start coordinate in either axis leaves placement to the window system.
    if (start.x() >= 0 && start.y() >= 0) {
        window.move(start);
    }
    window.show();
    window.activateWindow();
    std::printf("showing %s: %d controls, %dx%d\n", qPrintable(o.file),
                int(skin->SkinButtons().size()), host->width(), host->height());
    std::fflush(stdout);
    const int status = app.exec();
    skin.reset();
    // Any non-zero event-loop status maps to the general failure code.
    return status == 0 ? kExitOk : kExitFailure;
}

} // namespace
} // namespace halvorn

int main(int argc, char** argv) {
    using namespace halvorn;
    Options options;
    // Help is checked before parsing, so --help or -h anywhere prints usage and succeeds even when
    // the other arguments are invalid.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
    }
    if (!ParseArguments(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const bool headless = options.list || !options.renderTo.isEmpty();
    // Listing and rendering need no display.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (options.list) {
        const int status = List(options);
        // With both --list and --render, rendering runs only after a successful listing. With
        // --list alone, main returns the listing status.
        if (status != kExitOk || options.renderTo.isEmpty()) {
            return status;
        }
    }
    if (!options.renderTo.isEmpty()) {
        return Render(options);
    }
    return Live(options, app);
}
