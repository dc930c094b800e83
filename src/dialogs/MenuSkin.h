#pragma once
// Popup menus in the program's own colours: a frame in the frame colour, a
// background that mixes the menu colour with a blurred copy of the screen
// behind the menu, highlighted items as coloured bars, our own check marks and
// submenu arrows. Where the screen cannot be copied (Wayland), the menu
// windows are translucent instead and the compositor mixes the background
// with what lies beneath, without the blur. One set of settings per process. Menus keep their
// actions; only the popup call (PopupMenu) changes how they are sized and drawn while they are
// open.

#include "skin/Picture.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace halvorn {

// The thirteen settings of the menu look. Colours are 24-bit values with red
// in the lowest byte; the alphas are percentages; empty file names give no
// picture.
struct MenuSkinSettings {
    Colour24 frameColour = 0x00FF00;
    Colour24 backColour = 0x000000;
    Colour24 textColour = 0xFFFFFF;
    Colour24 hiliteColour = 0x00FF00;
    Colour24 hiliteFrameColour = 0x00FF00;
    Colour24 hiliteTextColour = 0x000000;
    Colour24 defaultTextColour = 0x000000;
    Colour24 grayTextColour = 0x808080;
    int hiliteAlphaPercent = 100;
    int backAlphaPercent = 75;
    QString hilitePicture;
    QString backPicture;
    QString checkPicture;
};

// Copies the screen under a menu window (global coordinates), best at the
// menu window's device pixels; a copy of another size (in window units, say)
// is scaled to them before the blur. A null picture means nothing could be
// copied.
using MenuScreenGrabber = std::function<QImage(const QRect& area)>;

// A percentage clamped to 0..100 and scaled to a weight 0..256.
int PercentToWeight(int percent);

// Switches the menu look on with these settings, replacing earlier ones.
// `grabber` copies the screen under each menu window; when it is empty the
// session's own screen copy is used, or, where the screen cannot be copied
// (Wayland, no display), translucent menu windows. False without an
// application.
bool InstallMenuSkin(const MenuSkinSettings& settings, MenuScreenGrabber grabber = {});
// Switches the look off and frees its pictures.
void UninstallMenuSkin();
// True between a successful InstallMenuSkin and UninstallMenuSkin.
bool MenuSkinActive();

// The width of the control the next popup opens from: the first level's items
// are made at least that wide less the check mark and the two frame widths,
// plus 1, so that the open menu is as wide as the control. Reset to 0 when the
// popup call ends.
void SetMenuMinWidth(int width);
int MenuMinWidth();

// The control the next popup opens from, in global coordinates: a press on
// it within the double-click interval of the menu opening (the second click
// of a double click) leaves the menu open instead of closing it, so that a
// quick double click does not open the menu and take it away again; a later
// click there still closes it. Cleared when the popup call ends.
void SetMenuOpener(const QRect& globalArea);

// Opens `menu` at `screenPos` and waits until it closes, as QMenu::exec does;
// the chosen action or null. Every popup menu of the program goes through
// here. With the look switched off the menu opens as it is.
// The menu stands on `owner`'s window, in whose coordinates `screenPos` was
// worked out; without one, on the modal window in front, else on the active
// window.
QAction* PopupMenu(QMenu& menu, const QPoint& screenPos, QWidget* owner = nullptr);

// The drawing part of a popup call, for callers that run the menu themselves
// (tests, benchmarks): while it lives, `menu` and its submenus are sized and
// drawn in the menu look, and each menu window that shows takes its
// background from the screen under it. Nothing happens when the look is off.
class MenuCapture {
public:
    explicit MenuCapture(QMenu& menu);
    ~MenuCapture();
    MenuCapture(const MenuCapture&) = delete;
    MenuCapture& operator=(const MenuCapture&) = delete;

private:
    bool active_ = false;
};

// Open menu windows with a level (at most 20; deeper ones are drawn plain).
int MenuLevelDepth();
// The background picture of an open menu window; null when it has no level
// or a plain background.
QImage MenuLevelPicture(const QMenu& menu);

} // namespace halvorn
