// halvorn-skinshots SKINS_DIR OUT_DIR
//
// Renders every window of a skin headless through the skin engine, with its
// controls made into the kinds their windows make of them and with English
// sample captions and values, then cuts each window to its mask over a plain
// desktop colour. The main window is the frame with its page laid in at
// "Page position". It shows a skin as users will see it, for whoever draws
// or reviews one; it is not the program and shares none of its window code.

#include "skin/MaskRegion.h"
#include "skin/Skin.h"
#include "skin/SkinControl.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace halvorn {
namespace {

// kLeft, kCentre and kRight are the align values handed to SetCaptionStyle; kWhiteText is the
// caption colour unless a caller passes another, with every colour byte set.
constexpr int kWhiteText = 0xFFFFFF;
constexpr int kLeft = -1;
constexpr int kCentre = 0;
constexpr int kRight = 1;

// Folder of the skin being shot, always ending in '/'. main sets it once before any Open, and
// picture paths such as MouseImage/ and BatteryState4.bmp are built by appending to it.
QString gFolder;

// Loads one description file from gFolder. On failure it prints the engine's error text and
// returns null, and every caller then gives up on that shot and reports false.
std::unique_ptr<Skin> Open(const QString& file) {
    QString error;
    std::unique_ptr<Skin> skin = Skin::Create(gFolder, file, 0, 0, nullptr, {}, &error);
    if (!skin) {
        std::fprintf(stderr, "halvorn-skinshots: %s: %s\n", qPrintable(file), qPrintable(error));
    }
    return skin;
}

// Wraps SetCaptionStyle's designated-initializer form. Any field not named here keeps the default
// the style type gives it. Disable and word wrap are off unless asked for.
void Caption(Skin& s, const QString& name, const QString& text, int align, int size,
             bool disable = false, bool wrap = false, int colour = kWhiteText) {
    s.SetCaptionStyle(
        name, text,
        {.align = align, .fontSize = size, .colour = colour, .disable = disable, .wordWrap = wrap});
}

// Static labels on the pages are all size 8 and passed disable = true; only the alignment varies.
void Label(Skin& s, const QString& name, const QString& text, int align = kLeft) {
    Caption(s, name, text, align, 8, true);
}

// Sets the flags the engine reads when the pointer is over a control. pressed = true adds the
// pressed flag on top of hover. Nothing shows until a later repaint, so callers must run this
// before RepaintAll or PaintButton. An unknown name is ignored.
void Hover(Skin& s, const QString& name, bool pressed = false) {
    if (SkinControl* b = s.FindButton(name)) {
        b->Area.Hover = true;
        b->Area.Pressed = pressed;
    }
}

// Clears Visible on a control. The control still exists, and FindButton still returns it with its
// rectangle.
void Hide(Skin& s, const QString& name) {
    if (SkinControl* b = s.FindButton(name)) {
        b->Visible = false;
    }
}

// A 24-bit colour from red, green, blue.
Colour24 Rgb(int r, int g, int b) {
    // Lets the colour tables below read as plain red, green and blue triples.
    return MakeColour24(r, g, b);
}

// ------------------------------------------------------------ main window

struct MainState {
    // 0 selects the button page; MainWindowShot treats any other value as the DPI page.
    int page = 0;
    // Index into the five Profile check boxes, so it must lie in 0..4.
    int profile = 0;
    // The next four fields name controls to show hovered or pressed, on the frame or on the page.
    // An empty string means none.
    QString hoverFrame;
    QString pressFrame;
    QString hoverPage;
    QString pressPage;
    // True labels the five colour captions DPI1..DPI5 and ticks BreathLightFunc. False labels them
    // Profile1..Profile5.
    bool indicator = true;
    // Index of the active DPI stage into the six Mode controls, 0..5. The default 1 is the "1000"
    // mode.
    int stage = 1;
    // Gauge value, inside the 212..255 range that SetUpFrame gives MakeGauge. The dpi-press shot
    // uses 214, near the bottom of that range.
    int battery = 240;
};

void SetUpFrame(Skin& s, const MainState& st) {
    // The profile name fields are shown disabled, and the check boxes below carry the names as
    // captions instead.
    for (int n = 1; n <= 5; ++n) {
        s.SetEnabled(QStringLiteral("Profile %1 name").arg(n), false);
    }
    QStringList profiles;
    for (int n = 1; n <= 5; ++n) {
        profiles << QStringLiteral("Profile%1").arg(n);
    }
    // Check lists within one skin get distinct numbers: 0 for the profiles, 1 for the two page
    // tabs. Lists where the shots tick several members at once are given -1.
    s.MakeCheckList(profiles, 0);
    s.MakeCheckList({QStringLiteral("Button Page"), QStringLiteral("DPI Page")}, 1);
    s.MakeGauge(QStringLiteral("Battery"), 212, 255, st.battery, 0, true, false);
    s.SetGaugeThreshold(QStringLiteral("Battery"), 10);
    s.MakePicture(QStringLiteral("BatteryImage"));
    Caption(s, QStringLiteral("Language"), QStringLiteral("English"), kLeft, 8, false, false,
            0xC0C0C0);
    // Pairs of control name and shown caption. The first member must match the name in the frame's
    // description.
    const std::pair<const char*, const char*> commands[] = {
        {"BUTTON_OK", "OK"},          {"BUTTON_CANCEL", "Cancel"}, {"BUTTON_APPLY", "Apply"},
        {"Save", "Save As"},          {"Load", "Load File"},       {"Reset", "Restore"},
        {"Reset All", "Restore All"}, {"Button Page", "GENERAL"},  {"DPI Page", "DPI / LIGHT"}};
    for (const auto& [name, text] : commands) {
        Caption(s, QString::fromLatin1(name), QString::fromLatin1(text), kCentre, 10);
    }
    for (int n = 1; n <= 5; ++n) {
        Caption(s, QStringLiteral("Profile%1").arg(n), QStringLiteral("Profile%1").arg(n), kCentre,
                8);
    }
    // Page position only marks where the page picture is laid. MainWindowShot reads its rectangle
    // before calling this function.
    Hide(s, QStringLiteral("Page position"));
    // profiles has five entries, so st.profile outside 0..4 would index past it.
    s.SetChecked(profiles[st.profile], true);
    s.SetChecked(st.page == 0 ? QStringLiteral("Button Page") : QStringLiteral("DPI Page"), true);
    s.RepaintAll();
    // The battery picture is loaded from the skin folder itself, not from a subfolder.
    s.ShowPicture(QStringLiteral("BatteryImage"), gFolder, QStringLiteral("BatteryState4.bmp"));
}

void SetUpButtonPage(Skin& s, const MainState& st) {
    const char* functions[] = {"Click", "Right Click", "Middle Button", "DPI -", "DPI +",
                               "ALT",   "CTRL",        "Ctrl+Shift+A",  "HOME",  "Fire Key"};
    // Buttons missing from the description are skipped, so a skin with fewer than ten still
    // renders.
    for (int n = 1; n <= 10; ++n) {
        const QString name = QStringLiteral("Btn%1").arg(n);
        SkinControl* b = s.FindButton(name);
        if (!b) {
            continue;
        }
        SkinRect text = b->Area.Rect;
        // The function caption starts 22 pixels in from the button's left edge, leaving that strip
        // free of text.
        text.left += 22;
        s.SetCaptionStyle(name, QString::fromLatin1(functions[n - 1]),
                          {.align = kLeft, .fontSize = 8, .colour = kWhiteText, .textRect = text});
        s.TakeImageRect(name, QStringLiteral("BtnExt%1").arg(n));
    }
    // The mouse picture is hidden as a control. Instead, each Btn gets MouseImage0.jpg for one
    // state and its own MouseImageN.jpg for the other two, all drawn in the mouse picture's
    // rectangle. That is why hovering Btn3 shows the marked mouse.
    if (SkinControl* mouse = s.FindButton(QStringLiteral("MouseImage"))) {
        mouse->Visible = false;
        const QString folder = gFolder + QStringLiteral("MouseImage/");
        for (int n = 1; n <= 10; ++n) {
            const QString marked = QStringLiteral("MouseImage%1.jpg").arg(n);
            s.SetButtonImages(QStringLiteral("Btn%1").arg(n), folder,
                              QStringLiteral("MouseImage0.jpg"), marked, marked, mouse->Area.Rect,
                              QString());
        }
    }
    // Polling rates form list 0 on the page's own skin. Numbers are kept apart per skin, not
    // across the frame and page.
    s.MakeCheckList({"125Hz", "250Hz", "500Hz", "1000Hz"}, 0);
    Label(s, QStringLiteral("ReportRateCaption"), QStringLiteral("POLLING RATE"));
    Label(s, QStringLiteral("Lower Power"), QStringLiteral("Lower Power"));
    Label(s, QStringLiteral("Moderate Power"), QStringLiteral("Moderate Power"));
    Label(s, QStringLiteral("High Power"), QStringLiteral("High Power"));
    s.MakeCheck(QStringLiteral("Enhance pointer precision"), -1);
    // The spin and slider ranges are built in pairs: pointer speed -4..5, double click 0..9,
    // scroll 1..10 starting at 3. Both members of each pair are then set to the same value.
    s.MakeSpin(QStringLiteral("Spin Pointer Speed"), -4, 5, 0, true, QString());
    s.MakeSlider(QStringLiteral("Slider Pointer Speed"), -4, 5, 0, false);
    s.MakeSpin(QStringLiteral("Spin Double Click Speed"), 0, 9, 0, true, QString());
    s.MakeSlider(QStringLiteral("Slider Double Click Speed"), 0, 9, 0, true);
    s.MakeSpin(QStringLiteral("Spin scroll speed"), 1, 10, 3, true, QString());
    s.MakeSlider(QStringLiteral("Scroll speed"), 1, 10, 3, false);
    s.MakeCheck(QStringLiteral("Radio one page"), -1);
    Label(s, QStringLiteral("EnhancePointCaption"), QStringLiteral("Enhance Pointer Precision"));
    Label(s, QStringLiteral("PointSpeedCaption"), QStringLiteral("Mouse Point Speed"));
    Label(s, QStringLiteral("DoubleClickSpeedCaption"), QStringLiteral("Mouse Double Click Speed"));
    Label(s, QStringLiteral("ScrollSpeedCaption"), QStringLiteral("Mouse Scroll Speed"));
    s.MakeSwatch(QStringLiteral("BreathLightColor"));
    Label(s, QStringLiteral("DPIModeCaption"), QStringLiteral("DPI"));
    const char* dpi[] = {"500", "1000", "2000", "3000", "4000", "7200"};
    QStringList modes;
    for (int n = 1; n <= 6; ++n) {
        modes << QStringLiteral("Mode%1").arg(n);
    }
    // The six DPI modes form list 1 here. On the DPI page the same names form list 0.
    s.MakeCheckList(modes, 1);
    for (int n = 1; n <= 6; ++n) {
        Caption(s, modes[n - 1], QString::fromLatin1(dpi[n - 1]), kCentre, 8);
    }
    // The factory profile, shown.
    s.SetChecked(QStringLiteral("1000Hz"), true);
    // st.stage picks the checked mode, so it must be 0..5.
    s.SetChecked(modes[st.stage], true);
    // The sixth mode, captioned 7200, is shown disabled, matching the DPI page where stage 6 is
    // out of use.
    s.SetEnabled(modes[5], false);
    s.SetChecked(QStringLiteral("Enhance pointer precision"), true);
    s.SetSpinValue(QStringLiteral("Spin Pointer Speed"), 1, QString());
    s.SetSliderValue(QStringLiteral("Slider Pointer Speed"), 1);
    s.SetSpinValue(QStringLiteral("Spin Double Click Speed"), 5, QString());
    s.SetSliderValue(QStringLiteral("Slider Double Click Speed"), 5);
    s.SetChecked(QStringLiteral("Radio scrollspeed_ON_OFF"), true);
    s.SetSwatchColour(QStringLiteral("BreathLightColor"), Rgb(0, 255, 120));
}

void SetUpDpiPage(Skin& s, const MainState& st) {
    QStringList checks;
    QStringList modes;
    for (int n = 1; n <= 6; ++n) {
        checks << QStringLiteral("DPICheck%1").arg(n);
        modes << QStringLiteral("Mode%1").arg(n);
    }
    // Several DPI stages are ticked at once, so this list gets -1.
    s.MakeCheckList(checks, -1);
    s.MakeCheckList(modes, 0);
    const char* dpi[] = {"500", "1000", "2000", "3000", "4000", "7200"};
    for (int n = 1; n <= 6; ++n) {
        Caption(s, modes[n - 1], QString::fromLatin1(dpi[n - 1]), kCentre, 8);
    }
    Label(s, QStringLiteral("DPIModeCaption"), QStringLiteral("DPI"), kRight);
    // Maps each stage spin to an index into dpi. The identity mapping gives DPI3 the value 2,
    // shown as "2000".
    const int stageDpi[] = {0, 1, 2, 3, 4, 5};
    for (int n = 1; n <= 6; ++n) {
        const QString spin = QStringLiteral("DPI%1").arg(n);
        // Each spin runs 0..5 so its value can index dpi directly.
        s.MakeSpin(spin, 0, 5, n - 1, false, QString());
        s.SetColours(spin, 0xFFFFFF, 0xFFFFFF, false);
        s.MakeSwatch(QStringLiteral("DPIColor%1").arg(n));
        // The spin gets both the number and its text. The text comes from dpi at that index, so
        // the two always agree.
        s.SetSpinValue(spin, stageDpi[n - 1], QString::fromLatin1(dpi[stageDpi[n - 1]]));
    }
    s.MakeCheck(QStringLiteral("BreathLightFunc"), -1);
    s.MakeSwatch(QStringLiteral("BreathLightColor"));
    Label(s, QStringLiteral("BreathLighFuncCaption"), QStringLiteral("DPI indicator"));
    // Only five colour captions exist, DPIColorMode1..5, one per stage or profile.
    Label(s, QStringLiteral("DPIColorCaption"),
          st.indicator ? QStringLiteral("DPI COLOR") : QStringLiteral("PROFILE COLOR"), kRight);
    for (int n = 1; n <= 5; ++n) {
        Caption(s, QStringLiteral("DPIColorMode%1").arg(n),
                (st.indicator ? QStringLiteral("DPI%1") : QStringLiteral("Profile%1")).arg(n),
                kCentre, 8, true);
    }
    s.MakeCheckList({QStringLiteral("Standard Mode"), QStringLiteral("Breath Mode")}, 1);
    // Light and Breath Speed each pair a 0..3 slider with a four-member step list. Both are set
    // together below, for example Light to 2 with LightLv2, so slider and ticks agree.
    s.MakeSlider(QStringLiteral("Light"), 0, 3, 0, false);
    s.MakeCheckList({"LightLv0", "LightLv1", "LightLv2", "LightLv3"}, 2);
    Label(s, QStringLiteral("BrightnessCaption"), QStringLiteral("BRIGHTNESS"), kRight);
    s.MakeSlider(QStringLiteral("Breath Speed"), 0, 3, 0, false);
    s.MakeCheckList({"BreathSpeed0", "BreathSpeed1", "BreathSpeed2", "BreathSpeed3"}, 3);
    Label(s, QStringLiteral("BreathingCaption"), QStringLiteral("BREATHING"), kRight);
    // Stages 1..5 in use, stage 6 off; colours of the stages.
    const Colour24 colours[] = {Rgb(255, 28, 28), Rgb(255, 170, 0), Rgb(0, 255, 0),
                                Rgb(0, 200, 255), Rgb(60, 90, 255), Rgb(200, 60, 255)};
    // The first five stages count as used; the active stage is always enabled and ticked. Its own
    // DPICheck is disabled. Traced for dpiPress (stage 3): k=3 is enabled, ticked and its check
    // disabled, while k=5 is neither used nor active, so Mode6 is disabled and unticked. With
    // stage 5, Mode6 would show enabled and ticked.
    for (int k = 0; k < 6; ++k) {
        const bool active = k == st.stage;
        const bool used = k < 5;
        s.SetEnabled(modes[k], used || active);
        s.SetChecked(checks[k], used || active);
        s.SetEnabled(checks[k], !active);
        s.SetSwatchColour(QStringLiteral("DPIColor%1").arg(k + 1), colours[k]);
    }
    s.SetChecked(modes[st.stage], true);
    s.SetChecked(QStringLiteral("Standard Mode"), true);
    s.SetChecked(QStringLiteral("BreathLightFunc"), st.indicator);
    // The breathing swatch takes the active stage's colour; stage 3 gives (0, 200, 255).
    s.SetSwatchColour(QStringLiteral("BreathLightColor"), colours[st.stage]);
    s.SetSliderValue(QStringLiteral("Light"), 2);
    s.SetChecked(QStringLiteral("LightLv2"), true);
    s.SetSliderValue(QStringLiteral("Breath Speed"), 1);
    s.SetChecked(QStringLiteral("BreathSpeed1"), true);
}

// The window cut to its mask over a desktop colour, with a margin.
QImage OnDesktop(const QImage& window, const QString& maskFile) {
    // The margin goes on every side, so a 600 × 400 window yields a 648 × 448 picture.
    const int margin = 24;
    QImage out(window.width() + 2 * margin, window.height() + 2 * margin, QImage::Format_RGB32);
    QPainter p(&out);
    // The gradient runs top to bottom over the whole output, behind the window.
    QLinearGradient desk(0, 0, 0, out.height());
    desk.setColorAt(0.0, QColor(0x3B, 0x45, 0x52));
    desk.setColorAt(1.0, QColor(0x24, 0x2B, 0x33));
    p.fillRect(out.rect(), desk);
    // The mask is in window coordinates, so it is shifted by the margin before clipping. When no
    // region is returned, the full rectangle of the window is drawn.
    const std::optional<QRegion> shape = RegionFromMask(maskFile, kWhite);
    if (shape) {
        p.setClipRegion(shape->translated(margin, margin));
    }
    p.drawImage(margin, margin, window);
    // Painting is finished before the image is returned.
    p.end();
    return out;
}

// The written path goes to standard output and failures to standard error, so the output can be
// collected as a list of files.
bool Save(const QImage& image, const QString& path) {
    if (!image.save(path, "png")) {
        std::fprintf(stderr, "halvorn-skinshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool MainWindowShot(const QString& path, const MainState& st) {
    std::unique_ptr<Skin> frame = Open(QStringLiteral("skin_config.ini"));
    if (!frame) {
        return false;
    }
    // The page's origin is read from the frame's placeholder before SetUpFrame hides it. The page
    // is then drawn at that point in its own coordinates.
    const SkinControl* position = frame->FindButton(QStringLiteral("Page position"));
    if (!position) {
        std::fprintf(stderr, "halvorn-skinshots: the frame has no Page position\n");
        return false;
    }
    const QPoint at(position->Area.Rect.left, position->Area.Rect.top);
    SetUpFrame(*frame, st);
    // The page file follows st.page: 0 gives the button page, any other value the DPI page.
    std::unique_ptr<Skin> page = Open(st.page == 0 ? QStringLiteral("skin_button_control.ini")
                                                   : QStringLiteral("skin_dpi_control.ini"));
    if (!page) {
        return false;
    }
    if (st.page == 0) {
        SetUpButtonPage(*page, st);
    } else {
        SetUpDpiPage(*page, st);
    }
    // Hover states are set after both setups and before the repaints, which are what draw them.
    if (!st.hoverFrame.isEmpty()) {
        Hover(*frame, st.hoverFrame);
    }
    if (!st.pressFrame.isEmpty()) {
        Hover(*frame, st.pressFrame, true);
    }
    if (!st.hoverPage.isEmpty()) {
        Hover(*page, st.hoverPage);
    }
    if (!st.pressPage.isEmpty()) {
        Hover(*page, st.pressPage, true);
    }
    frame->RepaintAll();
    page->RepaintAll();
    // The buttons of the button page share the mouse picture's rectangle, so
    // a full repaint leaves the last one's picture there; the engine repaints
    // only the hovered button when the pointer moves, which this repeats.
    for (const QString& name : {st.hoverPage, st.pressPage}) {
        // PaintButton after RepaintAll lets the hovered or pressed button draw last over the
        // shared rectangle.
        if (SkinControl* b = name.isEmpty() ? nullptr : page->FindButton(name)) {
            page->PaintButton(*b);
        }
    }
    // The frame's buffer is copied, so the page is laid onto a separate image rather than into the
    // engine's buffer.
    QImage window = frame->BackBuffer().copy();
    QPainter p(&window);
    p.drawImage(at, page->BackBuffer());
    p.end();
    // The frame's mask cuts the combined image, so the page area is clipped by the frame's shape
    // as well.
    return Save(OnDesktop(window, frame->MaskFile()), path);
}

// ------------------------------------------------------------ dialogs

// Native controls the dialogs lay over placeholders, drawn after the skin.
using Overlays = std::vector<std::function<void(QPainter&)>>;
using SetUp = std::function<void(Skin&, Overlays&)>;

// setUp runs before RepaintAll so captions, checks and hovers are drawn. Overlays run after it,
// over the repainted skin, so they cover the rectangles of the hidden placeholders.
bool DialogShot(const QString& path, const QString& file, const SetUp& setUp) {
    std::unique_ptr<Skin> skin = Open(file);
    if (!skin) {
        return false;
    }
    Overlays overlays;
    setUp(*skin, overlays);
    skin->RepaintAll();
    QImage window = skin->BackBuffer().copy();
    QPainter p(&window);
    for (const auto& draw : overlays) {
        draw(p);
    }
    p.end();
    return Save(OnDesktop(window, skin->MaskFile()), path);
}

// OK, BUTTON_OK and BUTTON_OK1 all get "OK", and Cancel and BUTTON_CANCEL get "Cancel". One call
// therefore covers dialogs that name these buttons differently.
void DialogCaptions(Skin& s, const QString& title) {
    Caption(s, QStringLiteral("Caption Title"), title, kCentre, 14, true);
    for (const char* ok : {"OK", "BUTTON_OK", "BUTTON_OK1"}) {
        Caption(s, QString::fromLatin1(ok), QStringLiteral("OK"), kCentre, 10);
    }
    for (const char* cancel : {"Cancel", "BUTTON_CANCEL"}) {
        Caption(s, QString::fromLatin1(cancel), QStringLiteral("Cancel"), kCentre, 10);
    }
}

void MessageBox(Skin& s, const QString& message, const QString& title, const QString& second) {
    DialogCaptions(s, title);
    // The main message is left-aligned and word-wrapped at size 12. The second line is centred at
    // size 10, and the hint dialog passes it empty.
    Caption(s, QStringLiteral("Caption Message"), message, kLeft, 12, true, true);
    Caption(s, QStringLiteral("Caption Message1"), second, kCentre, 10, true);
}

// A native edit or list laid over a placeholder, coloured as the dialogs
// colour them: edits from the placeholder's colours, lists black and white.
void FakeField(Skin& s, Overlays& overlays, const QString& name, const QString& text,
               bool list = false) {
    // A missing placeholder adds no overlay, so nothing is drawn for it.
    SkinControl* b = s.FindButton(name);
    if (!b) {
        return;
    }
    // The placeholder is hidden so the skin draws nothing there. Its rectangle and colours are
    // still read from it.
    b->Visible = false;
    const QRect r = b->Area.Rect.ToQRect();
    const QColor back = list ? QColor(Qt::black) : QColor::fromRgb(ToQRgb(b->BackColour));
    const QColor ink = list ? QColor(Qt::white) : QColor::fromRgb(ToQRgb(b->TextColour));
    QFont font = s.Font();
    font.setPointSize(9);
    const bool macroList = name == QLatin1String("BUTTON_List_MacroName");
    // The lambda copies the rectangle, colours, font and text. It does not depend on the control
    // after setUp returns.
    overlays.push_back([=](QPainter& p) {
        p.fillRect(r, back);
        p.setPen(ink);
        p.setFont(font);
        if (!list) {
            // Edits show one centred line with a 6-pixel inset on each side.
            p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignCenter, text);
            return;
        }
        // Lists draw 16-pixel rows from 2 pixels below the top. The six-line key sequence reaches
        // 98 pixels below the top.
        int y = r.top() + 2;
        bool first = true;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QRect row(r.left(), y, r.width(), 16);
            // Only the macro name list has its first row filled green, as its selected entry.
            if (first && macroList) {
                p.fillRect(row, QColor(0x00, 0x78, 0x28));
            }
            p.drawText(row.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 16;
            first = false;
        }
    });
}

} // namespace
} // namespace halvorn

int main(int argc, char** argv) {
    using namespace halvorn;
    // An explicitly set platform is kept. Otherwise the offscreen platform lets this run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // The argument count is checked after QGuiApplication has removed the Qt options it recognises
    // from argc.
    if (argc != 3) {
        std::fprintf(stderr, "usage: halvorn-skinshots SKINS_DIR OUT_DIR\n");
        return 2;
    }
    gFolder = QString::fromLocal8Bit(argv[1]);
    // Open and the picture paths append file names to gFolder, so it must end in '/'.
    if (!gFolder.endsWith(QLatin1Char('/'))) {
        gFolder += QLatin1Char('/');
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "halvorn-skinshots: cannot create %s\n", qPrintable(out));
        return 1;
    }
    const auto path = [&](const char* name) {
        return out + QLatin1Char('/') + QLatin1String(name) + ".png";
    };
    // Results are combined with &=, so every shot is attempted even after one fails, and the exit
    // code is 1 if any failed.
    bool ok = true;

    MainState buttons;
    ok &= MainWindowShot(path("window-main-buttons"), buttons);
    // Each variant copies a base state and changes a few fields. Here that is the third profile,
    // Btn3 hovered on the page and Load hovered on the frame.
    MainState buttonsHover = buttons;
    buttonsHover.profile = 2;
    buttonsHover.hoverPage = QStringLiteral("Btn3");
    buttonsHover.hoverFrame = QStringLiteral("Load");
    ok &= MainWindowShot(path("window-main-buttons-hover"), buttonsHover);
    MainState dpi;
    dpi.page = 1;
    ok &= MainWindowShot(path("window-main-dpi"), dpi);
    // The DPI variant turns the indicator off, so the captions read Profile1..5. It also moves to
    // stage 3, lowers the battery, presses Apply and hovers the second stage's swatch.
    MainState dpiPress = dpi;
    dpiPress.indicator = false;
    dpiPress.stage = 3;
    dpiPress.battery = 214;
    dpiPress.pressFrame = QStringLiteral("BUTTON_APPLY");
    dpiPress.hoverPage = QStringLiteral("DPIColor2");
    ok &= MainWindowShot(path("window-main-dpi-press"), dpiPress);

    ok &= DialogShot(
        path("window-message"), QStringLiteral("skin_message.ini"), [](Skin& s, Overlays&) {
            MessageBox(
                s,
                QStringLiteral(
                    "Are you sure you want to reset the current profile to the factory settings?"),
                QStringLiteral("Reset current profile to factory settings"),
                QStringLiteral("We recommend saving before resetting your profile!"));
            Hover(s, QStringLiteral("BUTTON_OK"));
        });
    ok &= DialogShot(path("window-message-hint"), QStringLiteral("skin_message_hint.ini"),
                     [](Skin& s, Overlays&) {
                         MessageBox(s, QStringLiteral("At least one key must be \"click.\""),
                                    QStringLiteral("Warning!"), QString());
                     });
    ok &= DialogShot(path("window-combo"), QStringLiteral("skin_combo.ini"),
                     [](Skin& s, Overlays& o) {
                         DialogCaptions(s, QStringLiteral("Combo Key"));
                         // Ctrl and Alt are both ticked, so this list is given -1.
                         s.MakeCheckList({"None", "Ctrl", "Shift", "Alt", "Win+"}, -1);
                         s.SetChecked(QStringLiteral("Ctrl"), true);
                         s.SetChecked(QStringLiteral("Alt"), true);
                         Hover(s, QStringLiteral("Shift"));
                         Caption(s, QStringLiteral("Caption Single Key"),
                                 QStringLiteral("(Single key)"), kLeft, 8, true, false, 0x808080);
                         FakeField(s, o, QStringLiteral("Single Key"), QStringLiteral("A"));
                     });
    ok &= DialogShot(path("window-combo-none"), QStringLiteral("skin_combo.ini"),
                     [](Skin& s, Overlays& o) {
                         DialogCaptions(s, QStringLiteral("Combo Key"));
                         s.MakeCheckList({"None", "Ctrl", "Shift", "Alt", "Win+"}, -1);
                         s.SetChecked(QStringLiteral("None"), true);
                         // With None ticked, the four modifiers are shown disabled.
                         s.SetEnabledList({"Ctrl", "Shift", "Alt", "Win+"}, false);
                         Hover(s, QStringLiteral("BUTTON_CANCEL"), true);
                         Caption(s, QStringLiteral("Caption Single Key"),
                                 QStringLiteral("(Single key)"), kLeft, 8, true, false, 0x808080);
                         FakeField(s, o, QStringLiteral("Single Key"), QStringLiteral("F5"));
                     });
    ok &= DialogShot(path("window-fire-click"), QStringLiteral("skin_fire_click.ini"),
                     [](Skin& s, Overlays& o) {
                         DialogCaptions(s, QStringLiteral("Keyboard keys"));
                         FakeField(s, o, QStringLiteral("btn"), QStringLiteral("Space"));
                         FakeField(s, o, QStringLiteral("speed"), QStringLiteral("2"));
                         FakeField(s, o, QStringLiteral("times"), QStringLiteral("0"));
                     });
    // Returns a set-up lambda with the recording flag copied in. The same code then serves both
    // macro manager shots.
    const auto macroManager = [](bool recording) {
        return [recording](Skin& s, Overlays& o) {
            DialogCaptions(s, QStringLiteral("Macro Manager"));
            s.MakeCheckList(
                {"BUTTON_Delay_ON_OFF", "BUTTON_LoopTimes_ON_OFF", "BUTTON_Start_Record"}, -1);
            s.SetChecked(QStringLiteral("BUTTON_LoopTimes_ON_OFF"), true);
            s.SetChecked(QStringLiteral("BUTTON_Delay_ON_OFF"), true);
            Caption(s, QStringLiteral("Caption Macro Select"), QStringLiteral("Macro definitions"),
                    kCentre, 8, true);
            Caption(s, QStringLiteral("Caption Key Sequence"), QStringLiteral("Key sequence"),
                    kCentre, 8, true);
            Caption(s, QStringLiteral("BUTTON_New"), QStringLiteral("New"), kCentre, 10);
            Caption(s, QStringLiteral("BUTTON_Delete"), QStringLiteral("Delete"), kCentre, 10);
            Caption(s, QStringLiteral("BUTTON_Start_Record"),
                    recording ? QStringLiteral("Stop Recording")
                              : QStringLiteral("Start Recording"),
                    kCentre, 10);
            // While recording, the record toggle is ticked and the controls that edit macros are
            // shown disabled. Otherwise New is shown hovered.
            if (recording) {
                s.SetChecked(QStringLiteral("BUTTON_Start_Record"), true);
                s.SetEnabledList(
                    {"BUTTON_New", "BUTTON_Delete", "BUTTON_Delay_ON_OFF", "BUTTON_OK"}, false);
            } else {
                Hover(s, QStringLiteral("BUTTON_New"));
            }
            FakeField(s, o, QStringLiteral("BUTTON_List_MacroName"),
                      QStringLiteral("Reload\nGrenade combo\nBuild wall"), true);
            FakeField(s, o, QStringLiteral("BUTTON_List_key_sequence"),
                      QStringLiteral("R  down\nR  up\nL-CTRL  down\nG  down\nG  up\nL-CTRL  up"),
                      true);
            FakeField(s, o, QStringLiteral("Edit_Times"), QStringLiteral("1"));
        };
    };
    ok &= DialogShot(path("window-macro-manager"), QStringLiteral("skin_macro_manager.ini"),
                     macroManager(false));
    ok &= DialogShot(path("window-macro-manager-recording"),
                     QStringLiteral("skin_macro_manager.ini"), macroManager(true));
    ok &= DialogShot(path("window-select-macro"), QStringLiteral("skin_select_macro.ini"),
                     [](Skin& s, Overlays&) {
                         DialogCaptions(s, QStringLiteral("Select"));
                         s.MakeCheckList({"repeat1", "repeat2", "repeat3"}, 0);
                         s.SetChecked(QStringLiteral("repeat2"), true);
                         // SetCaption changes only the text, keeping the style the description
                         // gives Macro.
                         s.SetCaption(QStringLiteral("Macro"), QStringLiteral("Grenade combo"));
                         Hover(s, QStringLiteral("repeat3"));
                     });
    // Every shot has been attempted by this point, and 1 reports that any one of them failed.
    return ok ? 0 : 1;
}
