#include "dialogs/MenuSkin.h"

#include "desktop/MenuMetrics.h"
#include "desktop/ScreenGrab.h"
#include "skin/ImageLoader.h"
#include "skin/PictureScale.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOptionMenuItem>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace halvorn {

namespace mm = menu_metrics;

namespace {

// Menus nested deeper than this are drawn with a plain background and frame.
constexpr int kMaxMenuLevels = 20;
// The blur that turns the screen behind a menu into a soft background.
constexpr int kBackBlurRadius = 5;
constexpr int kSeparatorHeight = 8;
constexpr int kMinItemHeight = 18;
// Room beside the text for the check mark (left) and the submenu arrow (right).
constexpr int kTextInsetLeft = 22;
constexpr int kTextInsetRight = 12;
constexpr int kCheckPictureSide = 16;

// A picture with the colour that stands for "transparent": the colour of its
// bottom-left pixel, as skin artists expect from their tools.
struct KeyedPicture {
    QImage image;
    Colour24 key = kWhite;

    void Load(const QString& path) {
        image = path.isEmpty() ? QImage() : LoadImageFile(path, 0, 0);
        key = image.isNull() ? kWhite : PixelColour(image, 0, image.height() - 1);
    }
};

// A menu picture at both scales: the file as given, and the one drawn for
// denser screens ("name@2x.ext") read when a menu first shows on one. Menus
// use them as device pixels (stretched to what they cover), so a skin with
// 1x files only gets those on every screen.
struct ScaledPicture {
    QString path;
    KeyedPicture atScale[kLargestPictureScale];
    bool read[kLargestPictureScale] = {};

    void Load(const QString& file) {
        *this = {};
        path = file;
        atScale[0].Load(file);
        read[0] = true;
    }
    const KeyedPicture& At(int scale) {
        const int i = std::clamp(scale, 1, kLargestPictureScale) - 1;
        if (!read[i]) {
            read[i] = true;
            atScale[i].Load(PictureFileFor(path, i + 1, nullptr));
        }
        return atScale[i];
    }
};

// A rectangle in window units as device pixels at a device pixel ratio:
// each edge rounded on its own, so that neighbouring rectangles meet without
// a gap or an overlap at fractional ratios too.
QRect DeviceRectAt(const QRect& r, qreal ratio) {
    if (ratio == 1.0)
        return r;
    const int left = qRound(r.x() * ratio);
    const int top = qRound(r.y() * ratio);
    return QRect(left, top, qRound((r.x() + r.width()) * ratio) - left,
                 qRound((r.y() + r.height()) * ratio) - top);
}

QSize DeviceSizeAt(const QSize& size, qreal ratio) {
    return DeviceRectAt(QRect(QPoint(0, 0), size), ratio).size();
}

// Draws `source` (device pixels) of `picture` at `target` (window units)
// pixel for pixel: at a fractional ratio the units' corners fall between
// device pixels, and the painter would resample the picture to meet them.
void DrawDevicePixels(QPainter& painter, const QRect& target, const QImage& picture,
                      const QRect& source) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QTransform world = painter.worldTransform();
    if (ratio == 1.0 && picture.devicePixelRatio() == 1.0) {
        painter.drawImage(target.topLeft(), picture, source);
        return;
    }
    if (world.type() > QTransform::TxTranslate) {
        painter.drawImage(QRectF(target), picture, QRectF(source));
        return;
    }
    const QPoint at =
        DeviceRectAt(target.translated(qRound(world.dx()), qRound(world.dy())), ratio).topLeft();
    QImage plain = picture;
    plain.setDevicePixelRatio(1.0);
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
    painter.drawImage(at, plain, source);
    painter.restore();
}

// Paints on a picture of device pixels in window units: text and shapes come
// out at the screen's resolution. The picture is left with a ratio of 1, as
// the pixel copies below expect.
template <typename Paint>
void PaintInUnits(QImage& picture, qreal ratio, Paint paint) {
    picture.setDevicePixelRatio(ratio);
    {
        QPainter p(&picture);
        paint(p);
    }
    picture.setDevicePixelRatio(1.0);
}

// One open menu window: where it lies on the screen and its background.
struct MenuLevel {
    QPointer<QMenu> menu;
    QPoint position;
    QImage picture; // null: plain background
};

class MenuSkinStyle;

// A background made before: the screen it was made from and the result. A
// menu that opens again over the same pixels takes the result as it is
// instead of blurring and mixing again.
struct MadeBackground {
    QRect area;
    QImage screen;
    QImage picture;
};
// Enough for a menu and the submenus opened from it.
constexpr size_t kMadeBackgrounds = 6;

// Everything the menu look keeps, one per process.
struct MenuSkinState {
    MenuSkinSettings settings;
    int hiliteAlpha = 256;
    int backAlpha = 256;
    ScaledPicture hilitePicture;
    ScaledPicture backPicture;
    ScaledPicture checkPicture;
    MenuScreenGrabber grabber;
    bool installed = false;
    // No screen to copy (Wayland): menu windows are translucent and the
    // compositor mixes their background with what lies beneath, unblurred.
    bool translucent = false;

    // The popup call in progress.
    bool capturing = false;
    QPointer<QMenu> root;
    int minWidth = 0;
    std::vector<MenuLevel> levels;
    // Most recently made first.
    std::vector<MadeBackground> made;
    // Menus whose style the popup call replaced, with the style to give back
    // (null: the application's).
    std::vector<std::pair<QPointer<QMenu>, QPointer<QStyle>>> restyled;

    QPointer<MenuSkinStyle> style;
    QPointer<QObject> watcher;
};

MenuSkinState& MenuState() {
    static MenuSkinState state;
    return state;
}

QColor ToQColor(Colour24 c) {
    return QColor::fromRgb(ToQRgb(c));
}

const MenuLevel* LevelOf(const QWidget* widget) {
    for (const MenuLevel& level : MenuState().levels) {
        if (level.menu && level.menu == widget)
            return &level;
    }
    return nullptr;
}

QImage LevelPictureOf(const QWidget* widget) {
    const MenuLevel* level = LevelOf(widget);
    return level ? level->picture : QImage();
}

// A picture with its key colour made transparent, for drawing on the
// translucent pictures of menus without a screen copy.
QImage KeyedToAlpha(const QImage& picture, Colour24 key) {
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyPixel = ToQRgb(key) & 0xFFFFFF;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == keyPixel)
                line[x] = 0;
        }
    }
    return result;
}

// The menu's own background at `alpha` (0..256) in a premultiplied picture:
// laid over what lies beneath by the compositor, it gives the same mix as
// BlendBitmaps gives over a copy of the screen.
QImage WithAlpha(const QImage& own, int alpha) {
    QImage result(own.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setOpacity(alpha / 256.0);
    p.drawImage(0, 0, own);
    return result;
}

// The background of a menu window: the menu colour (or background picture)
// mixed over the blurred screen behind it, in device pixels at the window's
// ratio. Null when the background is plain.
QImage MakeLevelPicture(const QRect& area, qreal ratio) {
    MenuSkinState& s = MenuState();
    const int scale = PictureScaleFor(ratio);
    const QImage& back = s.backPicture.At(scale).image;
    if (s.backAlpha >= 256 && back.isNull())
        return QImage();
    const QSize size = DeviceSizeAt(area.size(), ratio);
    QImage screen;
    if (s.backAlpha < 256 && s.grabber) {
        screen = s.grabber(area);
        if (!screen.isNull()) {
            // The screen's copy has the window's device pixels; one of another
            // density is blurred anyway and is scaled as it is.
            if (screen.size() != size)
                screen = screen.scaled(size);
            if (screen.format() != kPictureFormat)
                screen = screen.convertToFormat(kPictureFormat);
            const auto same = std::find_if(s.made.begin(), s.made.end(), [&](const auto& m) {
                return m.area == area && m.screen == screen;
            });
            if (same != s.made.end()) {
                std::rotate(s.made.begin(), same, same + 1);
                return s.made.front().picture;
            }
        }
    }
    QImage picture = NewBitmap24(size.width(), size.height());
    if (picture.isNull())
        return QImage();
    if (!back.isNull())
        SmoothStretch(picture, SkinRect::FromQRect(picture.rect()), back,
                      SkinRect::FromQRect(back.rect()));
    else
        picture.fill(ToQRgb(s.settings.backColour));
    if (s.translucent) {
        picture = WithAlpha(picture, s.backAlpha);
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    if (!screen.isNull()) {
        MadeBackground made{area, screen, QImage()};
        BoxBlur(screen, std::max(1, qRound(kBackBlurRadius * ratio)), 0);
        BlendBitmaps(picture, screen, s.backAlpha);
        picture.setDevicePixelRatio(ratio);
        made.picture = picture;
        s.made.insert(s.made.begin(), std::move(made));
        if (s.made.size() > kMadeBackgrounds)
            s.made.pop_back();
    }
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void PaintMenuBackground(QPainter& painter, const QRect& area, const QWidget* menu) {
    const QImage picture = LevelPictureOf(menu);
    if (picture.isNull()) {
        painter.fillRect(area, ToQColor(MenuState().settings.backColour));
        return;
    }
    // A translucent picture replaces what is there: drawn over itself it
    // would grow less transparent with every layer.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawDevicePixels(painter, area, picture, DeviceRectAt(area, picture.devicePixelRatio()));
    painter.setCompositionMode(mode);
}

// The ring `width` pixels wide along the inside of `r`, filled rather than
// stroked: a stroked one-pixel line lies half outside the window and, on a
// scaled screen, shows half as wide as the frame it stands for. Each pixel is
// filled once, so that a ring drawn half opaque is even at its corners.
void FillRing(QPainter& painter, const QRect& r, const QColor& colour, int width = 1) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    painter.fillRect(QRect(r.left(), r.top() + width, width, r.height() - 2 * width), colour);
    painter.fillRect(QRect(r.right() - width + 1, r.top() + width, width, r.height() - 2 * width),
                     colour);
}

// How many device pixels a line one window unit wide takes at `ratio`: whole
// pixels, so that the line is as sharp at 1.25 and 1.5 as at 1 and 2.
int LineWidthAt(qreal ratio) {
    return std::max(1, qRound(ratio));
}

void PaintMenuFrame(QPainter& painter, const QRect& window, const QWidget* menu) {
    const MenuSkinSettings& set = MenuState().settings;
    const QImage picture = LevelPictureOf(menu);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    if (!picture.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int w = window.width();
        const int h = window.height();
        for (const QRect strip :
             {QRect(0, 0, mm::kFrameWidth, h), QRect(w - mm::kFrameWidth, 0, mm::kFrameWidth, h),
              QRect(0, 0, w, mm::kFrameHeight),
              QRect(0, h - mm::kFrameHeight, w, mm::kFrameHeight)})
            DrawDevicePixels(painter, strip, picture,
                             DeviceRectAt(strip, picture.devicePixelRatio()));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    FillRing(painter, window, ToQColor(set.frameColour));
    if (picture.isNull()) {
        const int n = std::min(mm::kFrameWidth, mm::kFrameHeight);
        for (int i = 1; i < n; ++i)
            FillRing(painter, window.adjusted(i, i, -i, -i), ToQColor(set.backColour));
    }
    painter.restore();
}

// The highlight over the whole of `item` (an item's own picture, in device
// pixels at `ratio`).
void DrawHighlight(QImage& item, qreal ratio) {
    MenuSkinState& s = MenuState();
    const int alpha = s.hiliteAlpha;
    if (alpha < 1)
        return;
    const KeyedPicture& hilite = s.hilitePicture.At(PictureScaleFor(ratio));
    const int line = LineWidthAt(ratio);
    if (item.hasAlphaChannel()) {
        // A translucent item: the highlight goes over it at its weight, and
        // the compositor mixes the rest as it does for the background.
        QPainter p(&item);
        p.setOpacity(alpha / 256.0);
        if (!hilite.image.isNull()) {
            p.drawImage(item.rect(), KeyedToAlpha(hilite.image, hilite.key));
            return;
        }
        p.fillRect(item.rect(), ToQColor(s.settings.hiliteColour));
        FillRing(p, item.rect(), ToQColor(s.settings.hiliteFrameColour), line);
        if (alpha < 256 && s.settings.hiliteColour != s.settings.hiliteFrameColour) {
            p.setOpacity(1.0);
            FillRing(p, item.rect(), ToQColor(s.settings.hiliteFrameColour), line);
        }
        return;
    }
    const SkinRect whole = SkinRect::FromQRect(item.rect());
    QImage layer = alpha < 256 ? item.copy() : item;
    if (!hilite.image.isNull()) {
        const QImage stretched =
            hilite.image.scaled(item.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        KeyedCopy(layer, stretched, whole, hilite.key);
        if (alpha < 256)
            BlendBitmaps(layer, item, alpha);
    } else {
        {
            QPainter p(&layer);
            p.fillRect(item.rect(), ToQColor(s.settings.hiliteColour));
            FillRing(p, item.rect(), ToQColor(s.settings.hiliteFrameColour), line);
        }
        if (alpha < 256) {
            BlendBitmaps(layer, item, alpha);
            // The mix fades the outline too; draw it once more at full strength.
            if (s.settings.hiliteColour != s.settings.hiliteFrameColour) {
                QPainter p(&layer);
                FillRing(p, item.rect(), ToQColor(s.settings.hiliteFrameColour), line);
            }
        }
    }
    item = layer;
}

QString ItemText(const QStyleOptionMenuItem& option) {
    // The shortcut part after a tab is not shown: our menus have none, and a
    // single line cannot hold a second column.
    const qsizetype tab = option.text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? option.text : option.text.left(tab);
}

constexpr int kTextFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

QFont ItemFont(const QStyleOptionMenuItem& option) {
    QFont font = option.font;
    if (option.menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    return font;
}

// Draws one item of `units` window units into `item`, which already holds the
// background under it in device pixels at `ratio`: the text, the marks and the
// lines at the screen's resolution.
void DrawMenuItem(QImage& item, const QStyleOptionMenuItem& option, qreal ratio,
                  const QSize& units) {
    const MenuSkinSettings& set = MenuState().settings;
    const int w = units.width();
    const int h = units.height();
    const int line = LineWidthAt(ratio);
    if (option.menuItemType == QStyleOptionMenuItem::Separator) {
        QPainter p(&item);
        p.fillRect(QRect(line, qRound(h / 2 * ratio), item.width() - 2 * line, line),
                   ToQColor(set.frameColour));
        return;
    }
    Colour24 colour = set.textColour;
    if (option.menuItemType == QStyleOptionMenuItem::DefaultItem)
        colour = set.defaultTextColour;
    const bool highlighted = option.state & QStyle::State_Selected;
    if (!(option.state & QStyle::State_Enabled))
        colour = set.grayTextColour;
    else if (highlighted)
        colour = set.hiliteTextColour;

    if (highlighted)
        DrawHighlight(item, ratio);

    const QColor textColour = ToQColor(colour);
    if (option.menuItemType == QStyleOptionMenuItem::SubMenu) {
        PaintInUnits(item, ratio, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, false);
            const int y = (h - 6) / 2;
            const QPoint corners[] = {{w - 10, y}, {w - 10, y + 6}, {w - 7, y + 3}};
            p.setPen(textColour);
            p.setBrush(textColour);
            p.drawPolygon(corners, 3);
        });
    }
    if (option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked) {
        const KeyedPicture& check = MenuState().checkPicture.At(PictureScaleFor(ratio));
        if (!check.image.isNull()) {
            const QRect place = DeviceRectAt(
                QRect(2, (h - kCheckPictureSide) / 2, kCheckPictureSide, kCheckPictureSide), ratio);
            const QImage mark =
                check.image.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (item.hasAlphaChannel()) {
                QPainter p(&item);
                p.drawImage(place.topLeft(), KeyedToAlpha(mark, check.key));
            } else {
                KeyedCopy(item, mark, SkinRect::FromQRect(place), check.key);
            }
        } else {
            // Three strokes, one pixel apart: a short one down and a long one up.
            PaintInUnits(item, ratio, [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(textColour);
                const int y0 = (h - 7) / 2 + 2;
                for (int y = y0; y < y0 + 3; ++y) {
                    p.drawLine(4, y, 6, y + 2);
                    p.drawLine(6, y + 2, 10, y - 2); // the stroke ends one short of (11, y - 3)
                }
            });
        }
    }
    const QString text = ItemText(option);
    if (!text.isEmpty()) {
        PaintInUnits(item, ratio, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setFont(ItemFont(option));
            p.setPen(textColour);
            p.drawText(QRect(QPoint(0, 0), units).adjusted(kTextInsetLeft, 0, -kTextInsetRight, 0),
                       kTextFlags, text);
        });
    }
}

// The bounds of an item's text. Menus are measured again at every opening,
// always with the same few texts in the same font: the bounds are kept per
// font and text.
QRect TextBounds(const QFont& font, const QString& text) {
    static QFont measuredFont;
    static QHash<QString, QRect> bounds;
    if (!(font == measuredFont) || font.resolveMask() != measuredFont.resolveMask()) {
        measuredFont = font;
        bounds.clear();
    }
    const auto found = bounds.constFind(text);
    if (found != bounds.constEnd())
        return *found;
    const QRect measured = QFontMetrics(font).boundingRect(QRect(), kTextFlags, text);
    bounds.insert(text, measured);
    return measured;
}

QSize MeasureMenuItem(const QStyleOptionMenuItem& option, bool firstLevel) {
    int width = mm::kItemWidth;
    int height = mm::kItemHeight;
    if (option.menuItemType == QStyleOptionMenuItem::Separator) {
        height = kSeparatorHeight;
    } else {
        const QRect text = TextBounds(ItemFont(option), ItemText(option));
        // Twice the text height plus 4: rows keep air above and below the
        // text whatever the font.
        const int measured = text.height() + text.height() + 4;
        height = std::max({height, measured, kMinItemHeight});
        width = std::max(width, text.width() + 47 - mm::kCheckWidth);
    }
    const int minWidth = MenuState().minWidth;
    if (firstLevel && minWidth > 0)
        width = std::max(width, minWidth);
    return QSize(width + mm::kItemExtraWidth, height);
}

class MenuSkinStyle : public QProxyStyle {
public:
    // Fusion underneath: it draws menus square and opaque on every desktop,
    // which the frame and background painting rely on.
    MenuSkinStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
            return mm::kFrameWidth;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
        case SH_Menu_AllowActiveAndDisabled:
            return 1; // disabled items highlight too, drawn grey
        case SH_Menu_FadeOutOnHide:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        return MeasureMenuItem(*item, widget && widget == MenuState().root);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_PanelMenu:
            PaintMenuBackground(*painter, option->rect, widget);
            return;
        case PE_FrameMenu:
            PaintMenuFrame(*painter, option->rect, widget);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuEmptyArea) {
            PaintMenuBackground(*painter, option->rect, widget);
            return;
        }
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        if (r.isEmpty())
            return;
        // The item is drawn on its own copy of the background so that the
        // highlight can be mixed with exactly what lies under it.
        // It is drawn at the resolution of what it is drawn on, the window's.
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QRect device = DeviceRectAt(r, ratio);
        const QImage level = LevelPictureOf(widget);
        QImage picture;
        if (!level.isNull() && level.devicePixelRatio() == ratio && level.rect().contains(device)) {
            picture = level.copy(device);
            picture.setDevicePixelRatio(1.0);
        } else {
            picture = NewBitmap24(device.width(), device.height());
            picture.fill(ToQRgb(MenuState().settings.backColour));
        }
        if (!picture.isNull() && MenuState().translucent && !picture.hasAlphaChannel())
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return;
        DrawMenuItem(picture, *item, ratio, r.size());
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        DrawDevicePixels(*painter, r, picture, picture.rect());
        painter->restore();
    }
};

// A menu window that lets the compositor mix its background with what lies
// beneath. A surface's format is fixed when it is made: a menu made opaque
// before gets a new one at its next showing.
void MakeTranslucent(QMenu* menu) {
    if (menu->testAttribute(Qt::WA_TranslucentBackground))
        return;
    menu->setAttribute(Qt::WA_TranslucentBackground);
    if (QWindow* window = menu->windowHandle(); window && !menu->isVisible())
        window->destroy();
}

void MenuShown(QMenu* menu) {
    MenuSkinState& s = MenuState();
    if (s.translucent)
        MakeTranslucent(menu);
    if (menu->style() != s.style.data()) {
        // A menu that joined while the popup was open (built on demand).
        s.restyled.emplace_back(menu,
                                menu->testAttribute(Qt::WA_SetStyle) ? menu->style() : nullptr);
        menu->setStyle(s.style);
        menu->resize(menu->sizeHint());
    }
    if (int(s.levels.size()) >= kMaxMenuLevels)
        return;
    // The screen is copied now, before the window is mapped: once it is on
    // screen, a copy would show the menu itself.
    const QRect area = menu->geometry();
    s.levels.push_back({menu, area.topLeft(), MakeLevelPicture(area, menu->devicePixelRatioF())});
}

void MenuHidden(QMenu* menu) {
    std::vector<MenuLevel>& levels = MenuState().levels;
    std::erase_if(levels, [menu](const MenuLevel& level) { return level.menu == menu; });
}

// Follows the menu windows of the popup call in progress.
class MenuWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move) {
            if (auto* menu = qobject_cast<QMenu*>(object)) {
                if (type == QEvent::Show)
                    MenuShown(menu);
                else if (type == QEvent::Hide)
                    MenuHidden(menu);
                else
                    MenuMoved(menu);
            }
        }
        return QObject::eventFilter(object, event);
    }

private:
    static void MenuMoved(QMenu* menu) {
        for (MenuLevel& level : MenuState().levels) {
            if (level.menu == menu)
                level.position = menu->pos();
        }
    }
};

void CollectMenus(QMenu& menu, std::vector<QMenu*>& out) {
    if (std::find(out.begin(), out.end(), &menu) != out.end())
        return;
    out.push_back(&menu);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu<QMenu*>())
            CollectMenus(*sub, out);
    }
}

// Gives a menu without a parent widget the window it belongs to. Without
// one, a Wayland client guesses the popup's parent from the window with the
// keyboard focus, which the compositor may hand over only after the click
// that opens the menu: the menu then stands on another window of the program
// (hidden under the one clicked) or, with no window focused, becomes a
// window of its own that the compositor tiles. The position is worked out in
// the owner's coordinates, so the popup lands beside the item it opens from.
void StandOnOwner(QMenu& menu, QWidget* owner) {
    if (menu.parentWidget())
        return; // submenus stand on the menu they open from
    if (!owner)
        owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QWindow* parent = owner ? owner->window()->windowHandle() : nullptr;
    if (!parent)
        return;
    // The menu's window is made now (as exec would), after the look chose
    // its surface format.
    menu.winId();
    if (QWindow* window = menu.windowHandle())
        window->setTransientParent(parent);
}

} // namespace

int PercentToWeight(int percent) {
    return std::clamp(percent, 0, 100) * 256 / 100;
}

bool InstallMenuSkin(const MenuSkinSettings& settings, MenuScreenGrabber grabber) {
    if (!qApp)
        return false;
    MenuSkinState& s = MenuState();
    s.translucent = !grabber && !ScreenGrabAvailable();
    if (!grabber && !s.translucent)
        grabber = GrabScreenArea;
    s.settings = settings;
    s.hiliteAlpha = PercentToWeight(settings.hiliteAlphaPercent);
    s.backAlpha = PercentToWeight(settings.backAlphaPercent);
    s.hilitePicture.Load(settings.hilitePicture);
    s.backPicture.Load(settings.backPicture);
    s.checkPicture.Load(settings.checkPicture);
    s.grabber = std::move(grabber);
    s.made.clear();
    if (!s.style) {
        s.style = new MenuSkinStyle;
        s.style->setParent(qApp); // freed with the application, after every menu
        s.watcher = new MenuWatcher(qApp);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, s.style,
                         [] { UninstallMenuSkin(); });
    }
    s.installed = true;
    return true;
}

void UninstallMenuSkin() {
    MenuSkinState& s = MenuState();
    s.installed = false;
    s.hilitePicture = {};
    s.backPicture = {};
    s.checkPicture = {};
    s.levels.clear();
    s.made.clear();
    s.grabber = {};
}

bool MenuSkinActive() {
    return MenuState().installed;
}

void SetMenuMinWidth(int width) {
    MenuState().minWidth = width > 0 ? width - mm::kCheckWidth - 2 * mm::kFrameWidth + 1 : 0;
}

int MenuMinWidth() {
    return MenuState().minWidth;
}

MenuCapture::MenuCapture(QMenu& menu) {
    MenuSkinState& s = MenuState();
    if (!s.installed || s.capturing || !s.style)
        return;
    active_ = true;
    s.capturing = true;
    s.levels.clear();
    s.root = &menu;
    std::vector<QMenu*> menus;
    CollectMenus(menu, menus);
    for (QMenu* m : menus) {
        s.restyled.emplace_back(m, m->testAttribute(Qt::WA_SetStyle) ? m->style() : nullptr);
        m->setStyle(s.style);
        if (s.translucent)
            MakeTranslucent(m);
    }
    qApp->installEventFilter(s.watcher);
}

MenuCapture::~MenuCapture() {
    if (!active_)
        return;
    MenuSkinState& s = MenuState();
    if (s.watcher)
        qApp->removeEventFilter(s.watcher);
    // Root first: giving its style back reaches every child without a style of
    // its own, and the children get theirs right after.
    for (auto& [menu, previous] : s.restyled) {
        if (menu)
            menu->setStyle(previous);
    }
    s.restyled.clear();
    s.levels.clear();
    s.root = nullptr;
    s.capturing = false;
}

namespace {

QRect& MenuOpener() {
    static QRect area;
    return area;
}

// Keeps the menu open through the second press of a double click on the
// control it opened from (and that press's release), which would otherwise
// close it right after it opened.
class SecondClickKeeper : public QObject {
public:
    explicit SecondClickKeeper(QRect opener)
        : opener_(opener) {
        opened_.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, event);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonRelease) {
            const bool kept = swallowRelease_;
            swallowRelease_ = false;
            return kept;
        }
        const auto* menu = qobject_cast<QMenu*>(watched);
        const QPoint at = mouse->globalPosition().toPoint();
        if (!menu || menu->geometry().contains(at) || !opener_.contains(at) ||
            opened_.elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval())
            return false;
        swallowRelease_ = true;
        return true;
    }

private:
    QRect opener_;
    QElapsedTimer opened_;
    bool swallowRelease_ = false;
};

} // namespace

void SetMenuOpener(const QRect& globalArea) {
    MenuOpener() = globalArea;
}

QAction* PopupMenu(QMenu& menu, const QPoint& screenPos, QWidget* owner) {
    QAction* chosen = nullptr;
    SecondClickKeeper keeper(MenuOpener());
    if (!MenuOpener().isEmpty())
        menu.installEventFilter(&keeper);
    // A screen reader's Press triggers an item without the menu's own
    // activation, which would leave the menu open and the choice unseen:
    // such an item is the choice, and the menu closes as after a click.
    QPointer<QAction> triggered;
    std::vector<QMenu*> menus;
    CollectMenus(menu, menus);
    std::vector<QMetaObject::Connection> links;
    for (QMenu* m : menus) {
        links.push_back(QObject::connect(m, &QMenu::triggered, &menu, [&](QAction* action) {
            if (triggered || !action || action->menu())
                return;
            triggered = action;
            if (menu.isVisible())
                menu.close();
        }));
    }
    {
        MenuCapture capture(menu);
        StandOnOwner(menu, owner);
        chosen = menu.exec(screenPos);
    }
    for (const QMetaObject::Connection& link : links)
        QObject::disconnect(link);
    menu.removeEventFilter(&keeper);
    SetMenuMinWidth(0);
    SetMenuOpener(QRect());
    return chosen ? chosen : triggered.data();
}

int MenuLevelDepth() {
    return int(MenuState().levels.size());
}

QImage MenuLevelPicture(const QMenu& menu) {
    return LevelPictureOf(&menu);
}

} // namespace halvorn
