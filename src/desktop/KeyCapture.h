#pragma once
// Keeps the whole keyboard for one window while keys are being captured, so
// that keys the desktop would take for itself (Alt+Tab, the Windows key,
// function keys bound to shortcuts) reach that window and no other program.
//
// On X11 the window grabs the keyboard. A window manager maps a new window
// only when it gets to it, and may hold the keyboard for a moment itself, so
// a grab that cannot be had at once is tried again when the window is mapped
// or gets the focus, and a few times shortly after; a grab the server ends
// (the window unmapped) is taken again the same way. While the grab holds, a
// held key's automatic repeats come as further presses without releases in
// between (X11 otherwise sends release and press pairs that look like the key
// being let go and pressed again), so that the capture can tell a repeat from
// a new press.
// On Wayland, where clients cannot grab, the window asks the compositor to
// pass its shortcuts on (the keyboard-shortcuts-inhibit protocol); the
// compositor may lack the protocol, refuse, or ask the user first (GNOME
// Shell), and the keys reach the window only once it has said yes.

#include <functional>
#include <memory>

class QWindow;

namespace halvorn {

class ShortcutsInhibitor;
class GrabRetry;

class KeyboardGrab {
public:
    // Makes the Wayland inhibitor for a window; it calls the function given
    // whenever the compositor's answer changes. Tests give their own.
    using InhibitorFactory =
        std::function<std::unique_ptr<ShortcutsInhibitor>(QWindow*, std::function<void()>)>;

    explicit KeyboardGrab(InhibitorFactory inhibitors = {});
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Directs all keyboard input to the top-level window, now or as soon as
    // it can (X11: once the window manager has mapped the window, or another
    // program has let go of the keyboard). False while no grab holds: the
    // window not yet shown, another program holding the keyboard (X11), a
    // compositor without the protocol (Wayland), or a platform without
    // either. Keys delivered to the window are still seen.
    bool Grab(QWindow* window);
    // Gives the keyboard back and stops trying; nothing when not grabbed.
    void Release();
    // Whether a grab is held or asked of the compositor.
    bool IsGrabbed() const { return grabbed_; }
    // Whether keys the desktop keeps for itself reach the window now: the
    // X11 grab holds, or the compositor has said that it passes its
    // shortcuts on (an answer still to come, such as GNOME Shell's question
    // to the user, counts as no).
    bool DesktopKeysReach() const;
    // Called when DesktopKeysReach changes after Grab returned: the X11 grab
    // taken or lost later, or the compositor's answer.
    std::function<void()> OnReachChanged;

private:
    friend class GrabRetry;
    // One attempt at the X11 grab of the wanted window.
    bool TryX11Grab();
    // The server ended the grab (the window was unmapped).
    void X11GrabLost();
    void ReachChanged();

    InhibitorFactory inhibitors_;
    bool grabbed_ = false;
    // Whether the repeat mode was changed by Grab and must be put back (X11).
    bool repeatChanged_ = false;
    std::unique_ptr<ShortcutsInhibitor> inhibitor_;
    // While an X11 grab is wanted: the window's events and the retry timer.
    std::unique_ptr<GrabRetry> retry_;
};

} // namespace halvorn
