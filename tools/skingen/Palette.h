#pragma once

// The colours and type of the default skin. One dark scheme with the green of
// the program's popup menus as its only accent; red marks danger and low
// battery.

#include <QColor>
#include <QFont>

namespace halvorn::skingen::palette {

// The popup menus are black with pure green; the skin uses the same green for
// every lit element so that menus and windows read as one product.
inline const QColor kAccent{0x00, 0xFF, 0x00};
inline const QColor kAccentSoft{0x22, 0xC5, 0x3E}; // hover outlines, less glare than pure green
inline const QColor kAccentDim{0x14, 0x6E, 0x27};  // idle outlines of main actions
inline const QColor kAccentDeep{0x0B, 0x33, 0x15}; // checked and pressed fills
inline const QColor kAccentDeeper{0x07, 0x1F, 0x0D};

inline const QColor kWindow{0x0E, 0x10, 0x0F}; // window body
inline const QColor kHeader{0x13, 0x16, 0x14}; // title bars and side bar
inline const QColor kPanel{0x11, 0x13, 0x12};  // page panels
inline const QColor kCard{0x18, 0x1B, 0x19};   // cards and control faces
inline const QColor kCardHover{0x1F, 0x24, 0x21};
inline const QColor kField{0x0A, 0x0B, 0x0A};    // native fields, lists, sunken tracks
inline const QColor kLine{0x2E, 0x33, 0x30};     // borders of idle controls
inline const QColor kLineSoft{0x22, 0x26, 0x24}; // separators
inline const QColor kFrame{0x3A, 0x40, 0x3C};    // window outline

inline const QColor kText{0xF2, 0xF4, 0xF2};
inline const QColor kTextDim{0x8C, 0x93, 0x8F};
inline const QColor kTextOff{0x4A, 0x50, 0x4C}; // disabled artwork text
inline const QColor kDanger{0xE5, 0x39, 0x35};
inline const QColor kWarn{0xF5, 0xB0, 0x2E};

// Pixels of this colour in the slider thumb are not copied.
inline const QColor kThumbKey{0xFF, 0x00, 0xFF};

// DejaVu Sans is on every Debian desktop; the artwork text uses it at pixel
// sizes so that it does not depend on the screen's resolution.
inline QFont font(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace halvorn::skingen::palette
