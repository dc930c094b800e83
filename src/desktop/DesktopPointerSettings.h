#pragma once
// The desktop's pointer settings: which store a session's settings live in.

#include "platform/PointerSettings.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

namespace halvorn {

// The receiver's USB IDs: the pointer device a per-device desktop changes.
struct PointerDeviceIds {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// The desktops that keep the mouse settings in GSettings, each with its schema.
enum class GSettingsDesktop { Gnome, Cinnamon, Mate };

// A GSettings desktop's mouse settings: acceleration on/off, speed and
// double-click time, each only when the installed schema has its key.
// Nullptr when the schema is missing.
std::unique_ptr<PointerSettings> CreateGSettingsPointerSettings(GSettingsDesktop desktop);
std::unique_ptr<PointerSettings> CreateGnomePointerSettings();

// KDE Plasma on Wayland: speed, acceleration profile and scroll factor of the
// receiver's pointer devices through KWin's D-Bus input devices, made lasting
// in kcminputrc. Each D-Bus call waits at most callTimeoutMs, or
// HALVORN_DESKTOP_WAIT_MS where that is longer (a machine far slower than a
// desktop).
std::unique_ptr<PointerSettings> CreateKWinPointerSettings(PointerDeviceIds ids,
                                                           int callTimeoutMs = 250);

// KDE's settings for every program: the double-click interval and, where no
// per-device scroll factor applies (withWheelLines), the wheel's scroll lines
// in kdeglobals, with the signal that tells running programs to reload.
std::unique_ptr<PointerSettings> CreateKdeGlobalsPointerSettings(bool withWheelLines);

// An X11 session: the libinput speed and acceleration profile of the
// receiver's pointer devices through XInput2. Nullptr without an X display.
std::unique_ptr<PointerSettings> CreateXInputPointerSettings(PointerDeviceIds ids);

// sway (and compositors that speak its IPC): speed, acceleration profile and
// scroll factor of the receiver's pointer inputs over the SWAYSOCK socket.
std::unique_ptr<PointerSettings> CreateSwayPointerSettings(PointerDeviceIds ids,
                                                           int timeoutMs = 250);

// Sends each setting to the first desktop store that applies it, the rest to
// the file store; when a desktop store refuses its part at Commit, that part
// goes to the file store too, with one line on stderr.
std::unique_ptr<PointerSettings>
CreateLayeredPointerSettings(const QString& desktopName,
                             std::vector<std::unique_ptr<PointerSettings>> desktop,
                             std::unique_ptr<PointerSettings> file);

// The program's store for this session, chosen from XDG_CURRENT_DESKTOP,
// XDG_SESSION_TYPE and which services are there: GNOME, Cinnamon or MATE
// through GSettings, KDE Plasma (KWin on Wayland, XInput2 on X11, kdeglobals),
// sway, any other X11 session through XInput2; the file at fileStorePath for
// what the desktop has no place for, and for everything elsewhere.
// HALVORN_POINTER_BACKEND forces one: file, gnome, cinnamon, mate, kde, sway,
// x11.
std::unique_ptr<PointerSettings> CreatePointerSettings(const QString& fileStorePath,
                                                       PointerDeviceIds ids = {});

} // namespace halvorn
