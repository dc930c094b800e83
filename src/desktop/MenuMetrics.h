#pragma once
// The fixed sizes the skinned popup menus are laid out with. The menu look was
// designed against a classic desktop at 96 dpi; these are that desktop's
// values, chosen once here so that menus have the same size on every Linux
// desktop, whatever theme it runs.

namespace halvorn::menu_metrics {

// Width and height of the border drawn around a menu window (the dialog frame
// of that desktop). The menu's frame line and its background strips use them.
inline constexpr int kFrameWidth = 3;
inline constexpr int kFrameHeight = 3;

// Width of a check mark. That desktop widened every owner-drawn item by the
// check mark width less one, so item widths are computed without it and the
// difference is added back when the item is laid out (kItemExtraWidth).
inline constexpr int kCheckWidth = 13;
inline constexpr int kItemExtraWidth = kCheckWidth - 1;

// The size a menu item starts from before its text is measured.
inline constexpr int kItemWidth = 19;
inline constexpr int kItemHeight = 19;

// The menu font is the toolkit's menu font (QApplication::font("QMenu")),
// which follows the desktop's choice; only its size decides item heights.

} // namespace halvorn::menu_metrics
