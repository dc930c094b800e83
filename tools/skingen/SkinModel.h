#pragma once

// The layout data of one skinned window: its size, its items with the look each
// one is drawn with, and the static artwork behind them. The same table writes
// the description file and draws the four state pictures, so a rectangle in a
// description always matches its picture.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

class QPainter;

namespace halvorn::skingen {

// The four whole-window pictures a description names, in the order of its keys.
enum class State { Normal, Over, Down, Disable };

inline constexpr State kStates[] = {State::Normal, State::Over, State::Down, State::Disable};

// How an item is drawn in each state picture. The owner decides the kind of
// control at run time; the look only has to fit the kind the owner makes.
enum class Look {
    Hidden,     // placeholder the owner hides or covers (page position, picture areas)
    Label,      // caption drawn by the engine on the plain background, often disabled
    Push,       // push button with an engine caption
    Primary,    // push button of the main action (OK, Apply)
    Tab,        // page tab; checked = current page
    ProfileTab, // profile tab in the side bar; checked = shown profile
    Chip,       // radio button drawn as a chip; caption from the engine or `text`
    KeyCap,     // check box drawn as a key cap with its key name in `text`
    CheckBox,   // square check box
    Toggle,     // check box drawn as a switch
    RadioRow,   // radio button: a dot followed by the text in `text`
    Record,     // check box that starts and stops recording
    Swatch,     // colour swatch: the white pixels take the chosen colour
    Spin,       // number field with up and down arrows in its 15 right columns
    Slider,     // straight slider track; the fill comes from the Down picture
    Dial,       // slider on an arc of a ring
    Gauge,      // battery gauge; Over holds the normal fill, Down the low fill
    Field,      // area the owner covers with a native edit or list
    Dropdown,   // push control that opens a menu below it
    ButtonRow,  // a mouse button's row on the button page: number badge, then caption
    IconMin,    // window button: minimise
    IconClose,  // window button: close
    IconWeb,    // link to the web site
    IconHelp,   // link to the help pages
};

struct Item {
    QString name;
    QRect rect;
    Look look = Look::Hidden;
    QString text;    // artwork text for controls the owner gives no caption
    int number = 0;  // badge of a button row, icon of a chip, tick count of a slider
    int textPx = 12; // pixel size of the artwork text
    // Ring and arc, in window coordinates; only dials set them.
    QPoint centre{-1, -1};
    int outer = -1;
    int inner = -1;
    QPoint arcStart{-1, -1};
    QPoint arcEnd{-1, -1};

    bool hasRing() const { return outer > 0 && inner > 0 && inner < outer; }
};

struct WindowSkin {
    QString file; // description file name, e.g. "skin_config.ini"
    QString stem; // base of its picture names, e.g. "config"
    QSize size;
    QPoint startPos{-1, -1};
    bool chamfered = true; // shaped outline; pages lie inside the frame and stay rectangles
    // Static artwork behind the items, the same in every state.
    std::function<void(QPainter&, const WindowSkin&)> background;
    // Artwork drawn over the finished state picture (for example the mouse in
    // its picture area, lit in the hover and pressed pictures).
    std::function<void(QImage&, const WindowSkin&, State)> overlay;
    QVector<Item> items;

    const Item* find(const QString& name) const {
        for (const Item& item : items) {
            if (item.name == name) {
                return &item;
            }
        }
        return nullptr;
    }
};

} // namespace halvorn::skingen
