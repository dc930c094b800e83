#include "Windows.h"

#include "Artwork.h"
#include "Looks.h"
#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>

namespace halvorn::skingen {

namespace pal = palette;

namespace {

// Everything sits on an 8-pixel grid with 4-pixel half steps inside controls.
Item item(const QString& name, int x, int y, int w, int h, Look look, const QString& text = {},
          int number = 0) {
    Item it;
    it.name = name;
    it.rect = QRect(x, y, w, h);
    it.look = look;
    it.text = text;
    it.number = number;
    return it;
}

// A dial: a square control whose ring is centred in it. The arc runs
// clockwise from the lower left (135 degrees) to the lower right (45
// degrees), 270 degrees with the opening at the bottom, like a volume knob.
Item dial(const QString& name, int x, int y, int size, int stops) {
    Item it = item(name, x, y, size, size, Look::Dial, {}, stops);
    const int half = size / 2;
    it.centre = QPoint(x + half, y + half);
    it.outer = half - 6;
    it.inner = it.outer - 12;
    it.arcStart = it.centre + QPoint(-30, 30);
    it.arcEnd = it.centre + QPoint(30, 30);
    return it;
}

// Title band height of the dialogs and boxes.
constexpr int kDialogHeader = 44;

void dialogChrome(QPainter& p, const WindowSkin& w) {
    drawWindowBody(p, w.size, true, kDialogHeader);
    drawBrandMark(p, QRectF(20, 14, 16, 16), pal::kAccent);
}

// The close button, OK and Cancel of every dialog: the same places relative
// to the window's right and bottom edges.
void addDialogButtons(WindowSkin& w, bool cancel,
                      const QString& okName = QStringLiteral("BUTTON_OK")) {
    const int W = w.size.width();
    const int H = w.size.height();
    w.items.append(item(QStringLiteral("BUTTON_EXIT"), W - 46, 8, 30, 28, Look::IconClose));
    const int y = H - 52;
    if (cancel) {
        w.items.append(item(okName, W - 24 - 112 - 8 - 112, y, 112, 32, Look::Primary));
        w.items.append(item(QStringLiteral("BUTTON_CANCEL"), W - 24 - 112, y, 112, 32, Look::Push));
    } else {
        w.items.append(item(okName, (W - 112) / 2, y, 112, 32, Look::Primary));
    }
}

void addTitle(WindowSkin& w) {
    w.items.append(
        item(QStringLiteral("Caption Title"), 56, 8, w.size.width() - 112, 28, Look::Label));
}

// ---------------------------------------------------------------- main frame

constexpr QRect kPagePosition(224, 116, 740, 460);

WindowSkin frameSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_config.ini");
    w.stem = QStringLiteral("config");
    w.size = QSize(980, 640);
    const int header = 64;
    w.background = [header](QPainter& p, const WindowSkin& win) {
        drawWindowBody(p, win.size, true, header);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        // Side bar with the profiles and the file commands.
        QLinearGradient side(0, header, 208, header);
        side.setColorAt(0.0, pal::kHeader);
        side.setColorAt(1.0, pal::kWindow);
        QPainterPath sideArea;
        sideArea.addPolygon(QPolygonF(QPolygon() << QPoint(1, header) << QPoint(208, header)
                                                 << QPoint(208, win.size.height() - 1)
                                                 << QPoint(14, win.size.height() - 1)
                                                 << QPoint(1, win.size.height() - 14)));
        p.fillPath(sideArea, side);
        p.fillRect(QRect(208, header, 1, win.size.height() - header - 1), pal::kLineSoft);
        drawSectionRule(p, 16, 400, 184);
        drawSectionRule(p, 16, 500, 184);
        // Brand.
        drawBrandMark(p, QRectF(24, 18, 28, 28), pal::kAccent);
        drawText(p, QRectF(62, 12, 260, 26), QStringLiteral("HALVORN"), 22, pal::kText,
                 Qt::AlignLeft | Qt::AlignVCenter, true);
        drawText(p, QRectF(63, 37, 260, 14), QStringLiteral("WIRELESS GAMING MOUSE"), 9,
                 pal::kAccentSoft, Qt::AlignLeft | Qt::AlignVCenter, true);
        // Header separators between the battery, language and links.
        p.fillRect(QRect(676, 18, 1, 28), pal::kLineSoft);
        p.fillRect(QRect(886, 18, 1, 28), pal::kLineSoft);
        // The page well: the pages lie exactly inside this frame.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.save();
        alignAliasedLines(p);
        p.setPen(pal::kLineSoft);
        p.setBrush(pal::kPanel);
        p.drawRect(kPagePosition.adjusted(-1, -1, 0, 0));
        p.restore();
        p.fillRect(QRect(kPagePosition.left() - 1, kPagePosition.top() - 1, 48, 1),
                   pal::kAccentDim);
        p.restore();
    };
    // Header: battery, language, links, window buttons.
    w.items.append(item(QStringLiteral("BatteryImage"), 580, 22, kBatterySize.width(),
                        kBatterySize.height(), Look::Hidden));
    w.items.append(item(QStringLiteral("Battery"), 620, 24, 48, 16, Look::Gauge));
    w.items.append(item(QStringLiteral("Language"), 688, 19, 112, 26, Look::Dropdown));
    w.items.append(item(QStringLiteral("WWW"), 812, 18, 30, 28, Look::IconWeb));
    w.items.append(item(QStringLiteral("Help"), 846, 18, 30, 28, Look::IconHelp));
    w.items.append(item(QStringLiteral("BUTTON_MIN"), 896, 18, 30, 28, Look::IconMin));
    w.items.append(item(QStringLiteral("BUTTON_EXIT"), 930, 18, 30, 28, Look::IconClose));
    // Profiles: a tab each, with the line for its name under it.
    for (int i = 0; i < 5; ++i) {
        const int y = 88 + i * 60;
        w.items.append(
            item(QStringLiteral("Profile%1").arg(i + 1), 16, y, 184, 40, Look::ProfileTab));
        w.items.append(
            item(QStringLiteral("Profile %1 name").arg(i + 1), 16, y + 42, 184, 14, Look::Label));
    }
    // Profile file commands, and the shown profile's name and game.
    w.items.append(item(QStringLiteral("Load"), 16, 416, 88, 32, Look::Push));
    w.items.append(item(QStringLiteral("Save"), 112, 416, 88, 32, Look::Push));
    w.items.append(item(QStringLiteral("Edit"), 16, 456, 184, 32, Look::Push));
    w.items.append(item(QStringLiteral("Reset"), 16, 516, 184, 32, Look::Push));
    w.items.append(item(QStringLiteral("Reset All"), 16, 556, 184, 32, Look::Push));
    // Page tabs and the page placeholder.
    w.items.append(item(QStringLiteral("Button Page"), 224, 76, 168, 34, Look::Tab));
    w.items.append(item(QStringLiteral("DPI Page"), 396, 76, 168, 34, Look::Tab));
    w.items.append(item(QStringLiteral("Page position"), kPagePosition.x(), kPagePosition.y(),
                        kPagePosition.width(), kPagePosition.height(), Look::Hidden));
    // Main actions along the bottom, right-aligned with the page.
    const int by = 592;
    w.items.append(item(QStringLiteral("BUTTON_OK"), 612, by, 112, 32, Look::Push));
    w.items.append(item(QStringLiteral("BUTTON_CANCEL"), 732, by, 112, 32, Look::Push));
    w.items.append(item(QStringLiteral("BUTTON_APPLY"), 852, by, 112, 32, Look::Primary));
    return w;
}

// Fills a page picture with the panel colour and its texture.
void pageBase(QPainter& p, const WindowSkin& w) {
    const QRect all(QPoint(0, 0), w.size);
    p.fillRect(all, pal::kPanel);
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 4), 1.0));
    for (int x = -w.size.height(); x < w.size.width(); x += 6) {
        p.drawLine(x, w.size.height(), x + w.size.height(), 0);
    }
    p.restore();
}

// --------------------------------------------------------------- button page

WindowSkin buttonPageSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_button_control.ini");
    w.stem = QStringLiteral("button_control");
    w.size = kPagePosition.size();
    w.chamfered = false;
    const QRect mouse(QPoint(220, 14), kMouseSize);
    const int px = 476; // right panel
    const int pw = 248;
    w.background = [=](QPainter& p, const WindowSkin& win) {
        pageBase(p, win);
        p.save();
        p.fillRect(QRect(460, 14, 1, 432), pal::kLineSoft);
        drawSectionRule(p, px, 8, pw);
        drawSectionRule(p, px, 104, pw);
        drawSectionRule(p, px, 168, pw);
        // Power use grows with the report rate: a green-to-red line under the
        // four rates.
        QLinearGradient power(px, 0, px + pw, 0);
        power.setColorAt(0.0, pal::kAccent);
        power.setColorAt(0.55, pal::kWarn);
        power.setColorAt(1.0, pal::kDanger);
        p.fillRect(QRect(px, 70, pw, 2), power);
        p.restore();
    };
    w.overlay = [mouse](QImage& img, const WindowSkin&, State state) {
        // The picture area shows the mouse; in the hover and pressed pictures
        // every button is marked, so that a button area cut from them shows
        // that button marked even without the mouse pictures.
        const unsigned all = 0x7FE; // bits 1..10
        const unsigned lit = state == State::Over || state == State::Down ? all : 0;
        // The picture may be drawn at a multiple of the window's size; the
        // rectangle is in window units.
        const int s = int(img.devicePixelRatio());
        QImage under = img.copy(QRect(mouse.topLeft() * s, mouse.size() * s));
        under.setDevicePixelRatio(s);
        const QImage pic = drawMouse(lit, under);
        QPainter p(&img);
        p.drawImage(mouse.topLeft(), pic);
    };
    // Button rows beside the mouse: number badge, then the function's name.
    for (int n = 1; n <= 10; ++n) {
        w.items.append(item(QStringLiteral("Btn%1").arg(n), 16, 14 + (n - 1) * 44, 196, 36,
                            Look::ButtonRow, {}, n));
    }
    for (int n = 1; n <= 10; ++n) {
        w.items.append(item(QStringLiteral("BtnExt%1").arg(n), 0, 0, 0, 0, Look::Hidden));
        w.items.last().rect = mouseButtonBox(n).translated(mouse.topLeft());
    }
    w.items.append(item(QStringLiteral("MouseImage"), mouse.x(), mouse.y(), mouse.width(),
                        mouse.height(), Look::Hidden));
    // Report rate with the power it costs.
    w.items.append(item(QStringLiteral("ReportRateCaption"), px, 14, pw, 16, Look::Label));
    const char* rates[] = {"125Hz", "250Hz", "500Hz", "1000Hz"};
    for (int i = 0; i < 4; ++i) {
        Item chip = item(
            QString::fromLatin1(rates[i]), px + i * 64, 36, 56, 28, Look::Chip,
            QString::fromLatin1(rates[i]).replace(QStringLiteral("Hz"), QStringLiteral(" Hz")));
        chip.textPx = 11;
        w.items.append(chip);
    }
    w.items.append(item(QStringLiteral("Lower Power"), px - 4, 76, 84, 16, Look::Label));
    w.items.append(item(QStringLiteral("Moderate Power"), px + 80, 76, 96, 16, Look::Label));
    w.items.append(item(QStringLiteral("High Power"), px + 176, 76, 72, 16, Look::Label));
    // DPI stage selectors with the colour of the current stage.
    w.items.append(item(QStringLiteral("DPIModeCaption"), px, 110, 160, 16, Look::Label));
    w.items.append(
        item(QStringLiteral("BreathLightColor"), px + pw - 48, 110, 48, 18, Look::Swatch));
    for (int i = 0; i < 6; ++i) {
        w.items.append(
            item(QStringLiteral("Mode%1").arg(i + 1), px + i * 42, 134, 38, 28, Look::Chip));
    }
    // Pointer settings: caption, slider with its spin.
    const auto sliderRow = [&](const QString& caption, const QString& slider, const QString& spin,
                               int y) {
        w.items.append(item(caption, px, y, pw, 16, Look::Label));
        w.items.append(item(slider, px, y + 24, 176, 16, Look::Slider, {}, 10));
        w.items.append(item(spin, px + pw - 56, y + 18, 56, 28, Look::Spin));
    };
    sliderRow(QStringLiteral("PointSpeedCaption"), QStringLiteral("Slider Pointer Speed"),
              QStringLiteral("Spin Pointer Speed"), 176);
    w.items.append(item(QStringLiteral("EnhancePointCaption"), px, 234, 192, 16, Look::Label));
    w.items.append(
        item(QStringLiteral("Enhance pointer precision"), px + pw - 40, 232, 40, 20, Look::Toggle));
    sliderRow(QStringLiteral("DoubleClickSpeedCaption"),
              QStringLiteral("Slider Double Click Speed"),
              QStringLiteral("Spin Double Click Speed"), 264);
    sliderRow(QStringLiteral("ScrollSpeedCaption"), QStringLiteral("Scroll speed"),
              QStringLiteral("Spin scroll speed"), 324);
    // Their words are captions the window draws in the current language.
    w.items.append(
        item(QStringLiteral("Radio scrollspeed_ON_OFF"), px, 384, 120, 28, Look::RadioRow));
    w.items.append(item(QStringLiteral("Radio one page"), px + 128, 384, 120, 28, Look::RadioRow));
    // Under the controls: which of them this desktop applies (two lines).
    w.items.append(item(QStringLiteral("PointerDesktopCaption"), px, 418, pw, 34, Look::Label));
    return w;
}

// ------------------------------------------------------------------ DPI page

WindowSkin dpiPageSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_dpi_control.ini");
    w.stem = QStringLiteral("dpi_control");
    w.size = kPagePosition.size();
    w.chamfered = false;
    const int cx = 144; // first stage column
    const int step = 96;
    w.background = [=](QPainter& p, const WindowSkin& win) {
        pageBase(p, win);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        // One card per DPI stage, numbered.
        for (int k = 0; k < 6; ++k) {
            const QRect card(cx + k * step, 14, 88, 118);
            const QPainterPath path = cutCornerPath(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8);
            QLinearGradient g(card.topLeft(), card.bottomLeft());
            g.setColorAt(0.0, QColor(0x19, 0x1C, 0x1A));
            g.setColorAt(1.0, QColor(0x13, 0x15, 0x14));
            p.fillPath(path, g);
            p.setPen(QPen(pal::kLineSoft, 1.0));
            p.drawPath(path);
            drawText(p, QRectF(card.left() + 10, card.top() + 6, 30, 24), QString::number(k + 1),
                     18, QColor(0x3A, 0x40, 0x3C), Qt::AlignLeft | Qt::AlignVCenter, true);
        }
        drawSectionRule(p, 16, 146, 708);
        drawSectionRule(p, 16, 268, 708);
        p.restore();
    };
    w.items.append(item(QStringLiteral("DPIModeCaption"), 16, 57, 112, 16, Look::Label));
    for (int k = 0; k < 6; ++k) {
        const int x0 = cx + k * step;
        const QString n = QString::number(k + 1);
        w.items.append(item(QStringLiteral("DPICheck") + n, x0 + 62, 22, 18, 18, Look::CheckBox));
        w.items.append(item(QStringLiteral("Mode") + n, x0 + 8, 48, 72, 30, Look::Chip));
        w.items.append(item(QStringLiteral("DPI") + n, x0 + 8, 90, 72, 28, Look::Spin));
    }
    // Colours: a swatch per stage (or per profile, with the indicator off).
    w.items.append(item(QStringLiteral("DPIColorCaption"), 16, 168, 112, 16, Look::Label));
    for (int k = 0; k < 6; ++k) {
        const int x0 = cx + k * step;
        const QString n = QString::number(k + 1);
        w.items.append(item(QStringLiteral("DPIColor") + n, x0 + 20, 156, 48, 40, Look::Swatch));
        if (k < 5) {
            w.items.append(item(QStringLiteral("DPIColorMode") + n, x0, 200, 88, 16, Look::Label));
        }
    }
    w.items.append(item(QStringLiteral("BreathLightFunc"), cx, 232, 40, 20, Look::Toggle));
    w.items.append(
        item(QStringLiteral("BreathLighFuncCaption"), cx + 48, 234, 240, 16, Look::Label));
    w.items.append(
        item(QStringLiteral("BreathLightColor"), cx + 5 * step + 20, 228, 48, 28, Look::Swatch));
    // Lighting: steady or breathing, then brightness and breathing speed as
    // dials with their four levels beside them.
    // The chips carry their mode's icon; the words are the window's captions.
    Item steady = item(QStringLiteral("Standard Mode"), cx, 284, 152, 34, Look::Chip, {}, 1);
    Item breath = item(QStringLiteral("Breath Mode"), cx + 160, 284, 152, 34, Look::Chip, {}, 2);
    w.items.append(steady);
    w.items.append(breath);
    const auto dialGroup = [&](const QString& caption, const QString& slider, const QString& radio,
                               int x) {
        w.items.append(item(caption, x - 128, 382, 112, 16, Look::Label));
        w.items.append(dial(slider, x, 334, 112, 4));
        for (int level = 3; level >= 0; --level) {
            w.items.append(item(radio + QString::number(level), x + 120, 336 + (3 - level) * 27, 44,
                                23, Look::Chip, {}, 100 + level));
        }
    };
    dialGroup(QStringLiteral("BrightnessCaption"), QStringLiteral("Light"),
              QStringLiteral("LightLv"), cx);
    dialGroup(QStringLiteral("BreathingCaption"), QStringLiteral("Breath Speed"),
              QStringLiteral("BreathSpeed"), cx + 304);
    return w;
}

// ------------------------------------------------------------- message boxes

WindowSkin messageSkin(bool question) {
    WindowSkin w;
    w.file =
        question ? QStringLiteral("skin_message.ini") : QStringLiteral("skin_message_hint.ini");
    w.stem = question ? QStringLiteral("message") : QStringLiteral("message_hint");
    // Wide enough for the longest title at the boxes' 14-point title size.
    w.size = QSize(560, 236);
    w.background = [question](QPainter& p, const WindowSkin& win) {
        dialogChrome(p, win);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF icon(24, 64, 40, 40);
        const QColor colour = question ? pal::kAccent : pal::kWarn;
        if (question) {
            const QPainterPath tile = cutCornerPath(icon, 10);
            p.fillPath(tile, pal::kAccentDeeper);
            p.setPen(QPen(colour, 1.5));
            p.drawPath(tile);
            drawText(p, icon, QStringLiteral("?"), 24, colour, Qt::AlignCenter, true);
        } else {
            QPainterPath tri;
            tri.moveTo(icon.center().x(), icon.top() + 2);
            tri.lineTo(icon.right() - 1, icon.bottom() - 3);
            tri.lineTo(icon.left() + 1, icon.bottom() - 3);
            tri.closeSubpath();
            p.fillPath(tri, QColor(0x2A, 0x1E, 0x08));
            p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawPath(tri);
            drawText(p, icon.adjusted(0, 8, 0, 0), QStringLiteral("!"), 20, colour, Qt::AlignCenter,
                     true);
        }
        p.restore();
    };
    addTitle(w);
    w.items.append(item(QStringLiteral("Caption Message"), 80, 56, 456, 88, Look::Label));
    w.items.append(item(QStringLiteral("Caption Message1"), 24, 150, 512, 20, Look::Label));
    addDialogButtons(w, question,
                     question ? QStringLiteral("BUTTON_OK") : QStringLiteral("BUTTON_OK1"));
    return w;
}

// ---------------------------------------------------------- assignment dialogs

WindowSkin comboSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_combo.ini");
    w.stem = QStringLiteral("combo");
    w.size = QSize(440, 272);
    w.background = [](QPainter& p, const WindowSkin& win) {
        dialogChrome(p, win);
        // "None" stands apart from the four modifiers; a plus joins the
        // modifiers to the key.
        p.fillRect(QRect(106, 64, 1, 36), pal::kLineSoft);
        drawText(p, QRectF(win.size.width() / 2.0 - 10, 102, 20, 18), QStringLiteral("+"), 16,
                 pal::kAccentSoft, Qt::AlignCenter, true);
    };
    addTitle(w);
    w.items.append(
        item(QStringLiteral("None"), 24, 60, 70, 40, Look::KeyCap, QStringLiteral("None")));
    const char* keys[][2] = {{"Ctrl", "Ctrl"}, {"Shift", "Shift"}, {"Alt", "Alt"}, {"Win+", "Win"}};
    for (int i = 0; i < 4; ++i) {
        w.items.append(item(QString::fromLatin1(keys[i][0]), 118 + i * 76, 60, 70, 40, Look::KeyCap,
                            QString::fromLatin1(keys[i][1])));
    }
    w.items.append(item(QStringLiteral("Single Key"), 24, 124, 392, 32, Look::Field));
    w.items.append(item(QStringLiteral("Caption Single Key"), 24, 160, 392, 16, Look::Label));
    // How to leave the dialog while the key field takes every key.
    w.items.append(item(QStringLiteral("Caption Capture Hint"), 24, 178, 392, 18, Look::Label));
    // Where the desktop keeps some keys for itself, a line says so.
    w.items.append(item(QStringLiteral("Caption Capture Limit"), 24, 198, 392, 18, Look::Label));
    addDialogButtons(w, true);
    return w;
}

WindowSkin fireClickSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_fire_click.ini");
    w.stem = QStringLiteral("fire_click");
    w.size = QSize(440, 236);
    w.background = [](QPainter& p, const WindowSkin& win) {
        dialogChrome(p, win);
        const char* labels[] = {"Key", "Speed", "Times"};
        for (int i = 0; i < 3; ++i) {
            drawText(p, QRectF(24, 60 + i * 40, 88, 28), QString::fromLatin1(labels[i]), 12,
                     pal::kTextDim, Qt::AlignLeft | Qt::AlignVCenter, true);
        }
    };
    addTitle(w);
    w.items.append(item(QStringLiteral("btn"), 120, 60, 296, 28, Look::Field));
    w.items.append(item(QStringLiteral("speed"), 120, 100, 96, 28, Look::Field));
    w.items.append(item(QStringLiteral("times"), 120, 140, 96, 28, Look::Field));
    addDialogButtons(w, true);
    return w;
}

WindowSkin macroManagerSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_macro_manager.ini");
    w.stem = QStringLiteral("macro_manager");
    w.size = QSize(600, 448);
    w.background = [](QPainter& p, const WindowSkin& win) {
        dialogChrome(p, win);
        p.fillRect(QRect(284, 56, 1, 332), pal::kLineSoft);
    };
    addTitle(w);
    w.items.append(item(QStringLiteral("Caption Macro Select"), 24, 54, 248, 18, Look::Label));
    w.items.append(item(QStringLiteral("BUTTON_List_MacroName"), 24, 78, 248, 264, Look::Field));
    w.items.append(item(QStringLiteral("BUTTON_New"), 24, 356, 120, 32, Look::Push));
    w.items.append(item(QStringLiteral("BUTTON_Delete"), 152, 356, 120, 32, Look::Push));
    w.items.append(item(QStringLiteral("Caption Key Sequence"), 296, 54, 280, 18, Look::Label));
    w.items.append(
        item(QStringLiteral("BUTTON_List_key_sequence"), 296, 78, 280, 200, Look::Field));
    w.items.append(item(QStringLiteral("BUTTON_Start_Record"), 296, 290, 280, 32, Look::Record));
    // Check rows; their words are the dialog's captions.
    Item delay =
        item(QStringLiteral("BUTTON_Delay_ON_OFF"), 296, 334, 120, 28, Look::RadioRow, {}, 1);
    Item loop =
        item(QStringLiteral("BUTTON_LoopTimes_ON_OFF"), 424, 334, 88, 28, Look::RadioRow, {}, 1);
    w.items.append(delay);
    w.items.append(loop);
    w.items.append(item(QStringLiteral("Edit_Times"), 520, 336, 56, 24, Look::Field));
    // How to end a recording, which takes every key.
    w.items.append(item(QStringLiteral("Caption Capture Hint"), 24, 396, 300, 32, Look::Label));
    // Where the desktop keeps some keys for itself, a line says so.
    w.items.append(item(QStringLiteral("Caption Capture Limit"), 24, 428, 552, 16, Look::Label));
    addDialogButtons(w, true);
    return w;
}

WindowSkin selectMacroSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_select_macro.ini");
    w.stem = QStringLiteral("select_macro");
    w.size = QSize(440, 268);
    w.background = [](QPainter& p, const WindowSkin& win) {
        dialogChrome(p, win);
    };
    addTitle(w);
    w.items.append(item(QStringLiteral("Macro"), 24, 60, 392, 32, Look::Dropdown));
    const char* modes[] = {"Repeat the set number of times", "Repeat until pressed again",
                           "Repeat while held"};
    for (int i = 0; i < 3; ++i) {
        w.items.append(item(QStringLiteral("repeat%1").arg(i + 1), 24, 104 + i * 32, 392, 28,
                            Look::RadioRow, QString::fromLatin1(modes[i])));
    }
    addDialogButtons(w, true);
    return w;
}

// A profile's name and game program: the name field, the game with its
// three ways to choose it, the programs with open windows, and a line that
// says whether game switching can see the program in front here.
WindowSkin profileSkin() {
    WindowSkin w;
    w.file = QStringLiteral("skin_profile.ini");
    w.stem = QStringLiteral("profile");
    w.size = QSize(520, 436);
    w.background = [](QPainter& p, const WindowSkin& win) {
        dialogChrome(p, win);
    };
    addTitle(w);
    w.items.append(item(QStringLiteral("Caption Name"), 24, 56, 472, 18, Look::Label));
    w.items.append(item(QStringLiteral("Name"), 24, 76, 472, 28, Look::Field));
    w.items.append(item(QStringLiteral("Caption Game"), 24, 116, 472, 18, Look::Label));
    w.items.append(item(QStringLiteral("Game"), 24, 136, 472, 28, Look::Field));
    w.items.append(item(QStringLiteral("BUTTON_Browse"), 24, 172, 152, 32, Look::Push));
    w.items.append(item(QStringLiteral("BUTTON_Pick"), 184, 172, 152, 32, Look::Push));
    w.items.append(item(QStringLiteral("BUTTON_Clear"), 344, 172, 152, 32, Look::Push));
    w.items.append(item(QStringLiteral("Caption Programs"), 24, 216, 472, 18, Look::Label));
    w.items.append(item(QStringLiteral("Programs"), 24, 236, 472, 104, Look::Field));
    w.items.append(item(QStringLiteral("Caption Switching"), 24, 346, 472, 30, Look::Label));
    addDialogButtons(w, true);
    return w;
}

} // namespace

QVector<WindowSkin> buildWindows() {
    return {frameSkin(),        buttonPageSkin(), dpiPageSkin(),   messageSkin(true),
            messageSkin(false), comboSkin(),      fireClickSkin(), macroManagerSkin(),
            selectMacroSkin(),  profileSkin()};
}

} // namespace halvorn::skingen
