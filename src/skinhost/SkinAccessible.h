#pragma once
// The skin's controls as assistive tools see them: one accessible object per
// control under the host widget's own (role, name, states, value, actions
// that click), and the focus ring the keyboard's focus shows.

#include <QAccessible>
#include <QRect>

class QPainter;
class QWidget;

namespace halvorn {

class SkinControl;
class SkinHostWidget;

// Installs the factory that gives host widgets and skinned windows their
// objects; once per program, before the first window shows.
void InstallSkinAccessibility();

// The role a skinned top-level window has for tools (Window for a main
// window, Dialog for a dialog): its title is its name.
void SetAccessibleWindowRole(QWidget* window, QAccessible::Role role);

// The role a control's kind gives it.
QAccessible::Role KindRole(const SkinControl& control);
// Whether a control of this role is used (Tab stops at it) rather than read.
bool RoleIsOperable(QAccessible::Role role);

// The object of one control; the host registers and owns it.
QAccessibleInterface* MakeControlAccessible(SkinHostWidget* host, SkinControl* control);

// How far the ring lies outside the control, and how it is drawn: a light
// band two pixels wide between two dark lines, so that it stands out at
// least 3:1 on dark and on light pictures alike.
inline constexpr int FocusRingOutset = 3;
void PaintFocusRing(QPainter& painter, const QRect& ring);

} // namespace halvorn
