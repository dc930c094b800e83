#pragma once
// Keeps the whole keyboard for one window while keys are being captured, so
// that keys the desktop would take for itself (Alt+Tab, the Windows key,
// function keys bound to shortcuts) reach that window and no other program.
// While it holds the keyboard, a held key's automatic repeats come as further
// presses without releases in between (X11 otherwise sends release and press
// pairs that look like the key being let go and pressed again), so that the
// capture can tell a repeat from a new press.

#include <cstdint>

namespace halvorn {

class KeyboardGrab {
public:
    KeyboardGrab() = default;
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Directs all keyboard input to the top-level window (a native window
    // id). False when no grab can be had: not an X11 session (Wayland keeps
    // grabs from clients), the window not yet mapped, or another program
    // holding the keyboard. Keys delivered to the window are still seen then.
    bool Grab(uintptr_t window);
    // Gives the keyboard back; nothing when not grabbed.
    void Release();
    bool IsGrabbed() const { return grabbed_; }

private:
    bool grabbed_ = false;
    // Whether the repeat mode was changed by Grab and must be put back.
    bool repeatChanged_ = false;
};

} // namespace halvorn
