#pragma once
// Keeps the whole keyboard for one window while keys are being captured, so
// that keys the desktop would take for itself (Alt+Tab, the Windows key,
// function keys bound to shortcuts) reach that window and no other program.
//
// On X11 the window grabs the keyboard. While it holds it, a held key's
// automatic repeats come as further presses without releases in between (X11
// otherwise sends release and press pairs that look like the key being let go
// and pressed again), so that the capture can tell a repeat from a new press.
// On Wayland, where clients cannot grab, the window asks the compositor to
// pass its shortcuts on (the keyboard-shortcuts-inhibit protocol); the
// compositor may lack the protocol or refuse, which DesktopKeysReach says.

#include <functional>
#include <memory>

class QWindow;

namespace halvorn {

class ShortcutsInhibitor;

class KeyboardGrab {
public:
    KeyboardGrab();
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Directs all keyboard input to the top-level window. False when no grab
    // can be had: the window not yet shown, another program holding the
    // keyboard (X11), a compositor without the protocol (Wayland), or a
    // platform without either. Keys delivered to the window are still seen.
    bool Grab(QWindow* window);
    // Gives the keyboard back; nothing when not grabbed.
    void Release();
    bool IsGrabbed() const { return grabbed_; }
    // Whether keys the desktop keeps for itself reach the window now: the
    // grab is held and, on Wayland, the compositor has not refused it (an
    // answer still to come counts as yes).
    bool DesktopKeysReach() const;
    // Called when the compositor's answer changes DesktopKeysReach.
    std::function<void()> OnReachChanged;

private:
    bool grabbed_ = false;
    // Whether the repeat mode was changed by Grab and must be put back (X11).
    bool repeatChanged_ = false;
    std::unique_ptr<ShortcutsInhibitor> inhibitor_;
};

} // namespace halvorn
