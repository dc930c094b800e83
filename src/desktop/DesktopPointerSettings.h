#pragma once
// The desktop's pointer settings: which store a session's settings live in.

#include "platform/PointerSettings.h"

#include <memory>

namespace halvorn {

// The GNOME desktop's settings (org.gnome.desktop.peripherals.mouse) through
// GSettings: acceleration on/off, speed and double-click time, each only when
// the installed schema has its key. Nullptr when the schema is missing.
std::unique_ptr<PointerSettings> CreateGnomePointerSettings();

// The program's store: the GNOME settings where the session is GNOME and the
// schema is installed, the file at fileStorePath for the rest.
// HALVORN_POINTER_BACKEND=file uses the file alone, =gnome GNOME regardless
// of the session.
std::unique_ptr<PointerSettings> CreatePointerSettings(const QString& fileStorePath);

} // namespace halvorn
