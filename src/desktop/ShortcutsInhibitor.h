#pragma once
// The Wayland side of key capture: a zwp_keyboard_shortcuts_inhibitor_v1 for
// one window's surface on the default seat, which asks the compositor to
// send every key to that window, its own shortcuts included, while the window
// has the keyboard focus.

#include <functional>
#include <memory>

class QWindow;

namespace halvorn {

class ShortcutsInhibitor {
public:
    enum class State {
        // Asked; no answer yet. A compositor that grants answers as soon as
        // the window has the focus; GNOME Shell first asks the user; one
        // that refuses may say nothing at all (sway with its inhibitors
        // disabled). Either way the shortcuts are still the compositor's.
        Requested,
        Active,   // the compositor passes its shortcuts on
        Inactive, // the compositor keeps them again: taken back, or the focus is elsewhere
    };

    // True on a Wayland session whose compositor offers the protocol.
    static bool Supported();
    // Asks for the window's shortcuts to be passed on; null when the
    // protocol is missing or the window has no surface yet.
    static std::unique_ptr<ShortcutsInhibitor> Create(QWindow* window,
                                                      std::function<void()> onChanged);
    virtual ~ShortcutsInhibitor() = default;

    virtual State Current() const = 0;
};

} // namespace halvorn
