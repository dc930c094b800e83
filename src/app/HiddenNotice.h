#pragma once
// A program hidden without a tray icon cannot be seen or reached: nothing on
// the screen stands for it. Where no tray host shows our icon (a desktop
// without a tray, GNOME without an extension for one), the first time the
// window goes away the desktop says once, in a notification, that the
// program runs and how to bring its window back.

#include <QString>

#include <functional>

namespace halvorn {

class HiddenNotice {
public:
    // Whether a tray host shows the icon now.
    using TrayProbe = std::function<bool()>;
    // Shows a notification (summary, body, icon name); false when none could be.
    using Notifier = std::function<bool(const QString&, const QString&, const QString&)>;

    // By default the probe asks Qt whether a tray exists and the notifier is
    // the desktop's notification service.
    explicit HiddenNotice(TrayProbe probe = {}, Notifier notify = {});

    // The main window is hidden (or the program started hidden): tells the
    // user when no tray host can show the icon and this run has not told
    // yet. True when a notification went out now.
    bool WindowHidden();
    bool Told() const { return told_; }

private:
    TrayProbe probe_;
    Notifier notify_;
    bool told_ = false;
};

} // namespace halvorn
