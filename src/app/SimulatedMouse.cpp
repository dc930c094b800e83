/*
 * Wraps one receiver of a SimHidController and turns the user's actions into calls on it. Present
 * gives the device only while it is plugged in; every action checks it first, returns false
 * without it, and emits Changed when done. device_ keeps the last receiver after an unplug, so
 * Plug can carry the mouse's state over to a new device object. Execute parses a control line into
 * one of these actions and formats its reply. A timer repeats battery reports while charging, and
 * shownStage_ lets an upload that moves the stage emit Changed.
 */
#include "app/SimulatedMouse.h"

#include <QStringList>

namespace halvorn {

SimulatedMouse::SimulatedMouse(uint16_t vendorId, uint16_t productId, bool plugged, QObject* parent)
    : QObject(parent)
    , description_(SimDeviceDescription::Receiver(vendorId, productId)) {
    if (plugged) {
        // When `plugged` is false, device_ stays null until Plug, so ActiveStage reports 0 and
        // StateJson "{}".
        device_ = controller_.AddDevice(description_, false);
    }
    // The window's charging animation ends about 2 s after the last charging
    // report; a charging mouse repeats it well within that.
    chargingTimer_.setInterval(1000);
    connect(&chargingTimer_, &QTimer::timeout, this, [this] {
        // The timer keeps ticking after an unplug, but sends nothing without a present receiver;
        // only EndCharging stops it.
        if (SimHidDevice* device = Present()) {
            device->SendBatteryReport();
        }
    });
    // An upload moves the mouse to the stage sent last: the panel follows.
    controller_.OnOutputReport = [this](SimHidDevice& device) {
        // Only the current receiver, and only when its stage differs from the one last announced,
        // so uploads that leave the stage alone cause no redraw.
        if (&device == device_ && device.Mouse().ActiveStage() != shownStage_) {
            Q_EMIT Changed();
        }
    };
    connect(this, &SimulatedMouse::Changed, this, [this] { shownStage_ = ActiveStage(); });
}

SimulatedMouse::~SimulatedMouse() = default;

bool SimulatedMouse::SetLogFile(const QString& path) {
    return controller_.SetLogFile(path);
}

SimHidDevice* SimulatedMouse::Present() const {
    // device_ may point at a receiver that went away; this filters it out.
    return device_ != nullptr && device_->IsPluggedIn() ? device_ : nullptr;
}

bool SimulatedMouse::IsPlugged() const {
    return Present() != nullptr;
}

int SimulatedMouse::ActiveStage() const {
    // Reads device_ even when unplugged, giving the stage the mouse kept.
    return device_ == nullptr ? 0 : device_->Mouse().ActiveStage();
}

bool SimulatedMouse::PressDpiButton(int direction) {
    SimHidDevice* device = Present();
    // Only exactly 1 or -1 is a press; 2 or 0 is refused.
    if (device == nullptr || (direction != 1 && direction != -1)) {
        return false;
    }
    device->PressDpiButton(direction);
    Q_EMIT Changed();
    return true;
}

bool SimulatedMouse::SetBattery(int value) {
    SimHidDevice* device = Present();
    // Checked before narrowing to uint8_t, where 256 would otherwise become 0.
    if (device == nullptr || value < 0 || value > 255) {
        return false;
    }
    device->Mouse().SetBattery(static_cast<uint8_t>(value));
    device->SendBatteryReport();
    Q_EMIT Changed();
    return true;
}

bool SimulatedMouse::StartCharging() {
    SimHidDevice* device = Present();
    if (device == nullptr) {
        return false;
    }
    device->Mouse().SetCharging(true);
    device->SendBatteryReport();
    // Reported once now, then again every interval until EndCharging.
    chargingTimer_.start();
    Q_EMIT Changed();
    return true;
}

bool SimulatedMouse::EndCharging(bool full) {
    SimHidDevice* device = Present();
    if (device == nullptr) {
        return false;
    }
    // Stopped first, so the report below, carrying the ended state, is the last one.
    chargingTimer_.stop();
    if (full) {
        device->Mouse().SetFull();
    } else {
        device->Mouse().SetCharging(false);
    }
    device->SendBatteryReport();
    Q_EMIT Changed();
    return true;
}

bool SimulatedMouse::Unplug() {
    SimHidDevice* device = Present();
    if (device == nullptr) {
        return false;
    }
    // The controller and device_ still refer to the old device afterwards; Plug relies on that.
    controller_.Unplug(device);
    Q_EMIT Changed();
    return true;
}

bool SimulatedMouse::Plug() {
    if (Present() != nullptr) {
        return false;
    }
    // A new device object stands for the receiver plugged in again; the
    // mouse behind it keeps its programming, as a real one does.
    SimHidDevice* previous = device_;
    SimHidDevice* device = controller_.AddDevice(description_, false);
    if (previous != nullptr) {
        // The mouse state is copied before the arrival callback runs, so the program sees the
        // mouse as it was programmed.
        device->Mouse() = previous->Mouse();
        // The program let go of the old receiver when it went away.
        controller_.Forget(previous);
    }
    device_ = device;
    // Announce only now that the mouse is complete.
    if (controller_.OnArrival) {
        controller_.OnArrival(*device);
    }
    Q_EMIT Changed();
    return true;
}

QString SimulatedMouse::StateJson() const {
    return device_ == nullptr ? QStringLiteral("{}") : device_->Mouse().StateJson();
}

QString SimulatedMouse::Execute(const QString& line) {
    // Runs of spaces collapse, so "dpi   up" reads as two words.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return QStringLiteral("error empty line");
    }
    const QString& verb = words.front();
    const QString argument = words.size() > 1 ? words.at(1) : QString();
    // More than two words is refused before any verb is looked at.
    if (words.size() > 2) {
        return QStringLiteral("error too many words");
    }
    auto done = [](bool ok) {
        return ok ? QStringLiteral("ok") : QStringLiteral("error receiver not plugged in");
    };
    // A dpi line with any other argument falls through to the unknown-command reply.
    if (verb == QLatin1String("dpi") &&
        (argument == QLatin1String("up") || argument == QLatin1String("down"))) {
        return done(PressDpiButton(argument == QLatin1String("up") ? 1 : -1));
    }
    if (verb == QLatin1String("battery")) {
        bool number = false;
        const int value = argument.toInt(&number);
        // A non-number or a value outside 0..255 is refused without touching the mouse, e.g.
        // "battery 300".
        if (!number || value < 0 || value > 255) {
            return QStringLiteral("error battery takes a value of 0..255");
        }
        return done(SetBattery(value));
    }
    if (verb == QLatin1String("charge")) {
        if (argument == QLatin1String("start")) {
            return done(StartCharging());
        }
        if (argument == QLatin1String("end") || argument == QLatin1String("full")) {
            return done(EndCharging(argument == QLatin1String("full")));
        }
        return QStringLiteral("error charge takes start, end or full");
    }
    // Verbs that take no argument match only without one; "plug now" is unknown.
    if (argument.isEmpty()) {
        if (verb == QLatin1String("unplug")) {
            return Unplug() ? QStringLiteral("ok") : QStringLiteral("error already unplugged");
        }
        if (verb == QLatin1String("plug")) {
            return Plug() ? QStringLiteral("ok") : QStringLiteral("error already plugged in");
        }
        if (verb == QLatin1String("state")) {
            return QStringLiteral("ok ") + StateJson();
        }
        if (verb == QLatin1String("plugged")) {
            return IsPlugged() ? QStringLiteral("ok yes") : QStringLiteral("ok no");
        }
        if (verb == QLatin1String("ping")) {
            return QStringLiteral("ok");
        }
        if (verb == QLatin1String("help")) {
            // The help lines are joined with "; " so the reply stays a single line.
            return QStringLiteral("ok ") +
                   CommandHelp().replace(QLatin1Char('\n'), QLatin1String("; "));
        }
    }
    // The echoed line is cut to 60 characters after its spaces are collapsed.
    return QStringLiteral("error unknown command: %1").arg(line.simplified().left(60));
}

QString SimulatedMouse::CommandHelp() {
    return QStringLiteral("dpi up|down\nbattery 0..255\ncharge start|end|full\nunplug\nplug\n"
                          "plugged\nstate\nping\nhelp");
}

} // namespace halvorn
