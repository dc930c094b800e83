#pragma once
// What a window says about each control of a skin it shows, so that the
// keyboard and assistive tools treat the pictures as the controls they are.

#include <QAccessible>
#include <QString>

class QWidget;

#include <functional>

namespace halvorn {

class Skin;
class SkinControl;

struct SkinControlFacts {
    // False for what is no control of its own: decorations, placeholders,
    // labels whose words another control's name already carries.
    bool present = true;
    // What a screen reader says, in the window's language; empty: the caption.
    QString name;
    // NoRole: the role the control's kind gives.
    QAccessible::Role role = QAccessible::NoRole;
    // Controls with the same non-negative group are one row: the arrow keys
    // move among them. Negative: a radio button's own group, else none.
    int group = -1;
    // Where the control comes in Tab order: lower sections first, reading
    // order (rows, then left to right) within one section.
    int section = 0;
    // Clicking opens a menu: the Menu key and Shift+F10 open it too, and
    // assistive tools offer ShowMenu.
    bool opensMenu = false;
    // That menu: tools find its items under the control while it is open
    // (popups are no children of the application).
    QWidget* menu = nullptr;
    QString description;
};

// Asked for every control each time a tool or the keyboard looks at it.
using SkinDescriber = std::function<SkinControlFacts(const Skin& skin, const SkinControl& control)>;

} // namespace halvorn
