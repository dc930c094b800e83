#pragma once
// What the device link asks of the program around it. The main window fills
// these in; each one left empty does nothing (IsReady then counts as ready),
// which is what the command-line tool and the tests want.

#include "device/EventWait.h"

#include <functional>

namespace halvorn {

struct DeviceHooks {
    // The start-up checks succeeded; device events are ignored before.
    std::function<bool()> IsReady;
    // The program is ending (besides the event loop quitting, which every wait sees).
    std::function<bool()> IsTerminating;
    // Tray icon, Config item and window visibility from whether a receiver is attached.
    std::function<void()> UpdateAttachedState;
    // Shows the main window (show) and reloads the profiles from their files (reload).
    std::function<void(bool show, bool reload)> ShowMainWindow;
    // Closes the main window, which only hides it.
    std::function<void()> CloseMainWindow;
    // Locks (true) or unlocks (false) the user interface around an upload:
    // tray icon, busy cursor, controls, the skins' pressed and hover states.
    std::function<void(bool locked)> LockUserInterface;
    // Redraws the battery display.
    std::function<void()> ShowBattery;
    // Redraws the DPI page after the mouse changed the current stage.
    std::function<void()> RefreshDpiPage;

    bool Ready() const { return !IsReady || IsReady(); }
    bool Terminating() const { return ApplicationQuitting() || (IsTerminating && IsTerminating()); }
};

} // namespace halvorn
