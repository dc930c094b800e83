// sway configures each input device by its identifier ("vendor:product:name",
// decimal IDs) with `input` commands over its IPC socket, so the receiver's
// pointer changes and a touchpad keeps its own. The commands last as long as
// the session; sway's config file is the user's to keep.

#include "desktop/DesktopPointerSettings.h"

#include "desktop/SwayIpc.h"
#include "desktop/SwayPointerCommands.h"
#include "platform/PointerMapping.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace halvorn {

// Builds one IPC message that sets every value present in `values` on one device, joining the
// separate `input` commands with "; " so sway runs them together. For example, identifier
// "1234:5678:Foo_Mouse" with only a Flat profile gives `input "1234:5678:Foo_Mouse" accel_profile
// flat`. The result is empty when the identifier is refused or when no value is set, because
// joining an empty list gives an empty string.
QString SwayPointerCommand(const QString& identifier, const SwayPointerValues& values) {
    // Identifiers are sway's own, made of the device's name with spaces
    // turned to underscores; one that would need escaping is not ours to
    // quote.
    for (const QChar c : identifier) {
        // A quote or backslash would end or escape the quoted identifier, and a semicolon or comma
        // would split the message into further commands, so such an identifier is refused rather
        // than sent.
        if (c == u'"' || c == u'\\' || c == u';' || c == u',' || c.unicode() < 0x20)
            return {};
    }
    // An empty identifier would address `input ""`, so it is refused as well, and Commit reports
    // it like an unquotable one.
    if (identifier.isEmpty())
        return {};
    const QString input = QStringLiteral("input \"%1\" ").arg(identifier);
    QStringList commands;
    if (values.profile)
        commands << input + QStringLiteral("accel_profile ") +
                        (*values.profile == AccelProfile::Adaptive ? QStringLiteral("adaptive")
                                                                   : QStringLiteral("flat"));
    if (values.speed)
        commands << input + QStringLiteral("pointer_accel ") + MappingText(*values.speed);
    if (values.scrollFactor)
        commands << input + QStringLiteral("scroll_factor ") + MappingText(*values.scrollFactor);
    return commands.join(QStringLiteral("; "));
}

// Walks the array in a get_inputs reply; a document that is not an array yields nothing. Only
// entries of type "pointer" whose vendor and product both equal `ids` are kept, in reply order. A
// missing vendor or product reads as -1. Every kept entry has all three values filled: speed falls
// back to 0, any profile but "adaptive" reads as Flat, and scroll factor falls back to 1.0. Commit
// relies on that to build complete restore commands.
QList<SwayPointerInput> SwayPointerInputs(const QJsonDocument& inputs, PointerDeviceIds ids) {
    QList<SwayPointerInput> found;
    for (const QJsonValue& entry : inputs.array()) {
        const QJsonObject input = entry.toObject();
        if (input.value(QLatin1String("type")).toString() != QLatin1String("pointer") ||
            input.value(QLatin1String("vendor")).toInt(-1) != ids.vendorId ||
            input.value(QLatin1String("product")).toInt(-1) != ids.productId)
            continue;
        const QJsonObject libinput = input.value(QLatin1String("libinput")).toObject();
        SwayPointerInput p;
        p.identifier = input.value(QLatin1String("identifier")).toString();
        p.values.speed = libinput.value(QLatin1String("accel_speed")).toDouble(0);
        const QString profile = libinput.value(QLatin1String("accel_profile")).toString();
        // "none" is a device without acceleration, which reads as off.
        p.values.profile =
            profile == QLatin1String("adaptive") ? AccelProfile::Adaptive : AccelProfile::Flat;
        // Unlike speed and profile, scroll_factor is read from the input object itself, not from
        // its libinput object.
        p.values.scrollFactor = input.value(QLatin1String("scroll_factor")).toDouble(1.0);
        // An entry without an identifier cannot be addressed by a command, so it is dropped.
        if (!p.identifier.isEmpty())
            found.append(p);
    }
    return found;
}

namespace {

// One budget covers a whole round, starting at Look: connecting, listing inputs and every command
// in Commit, including the commands that put earlier devices back.
constexpr int kBudgetMs = 900;

// Set* calls only record wanted values, and Commit sends them to every matching input. The getters
// report the first matching input as cached by the last Look.
class SwayPointerSettings final : public PointerSettings {
public:
    SwayPointerSettings(PointerDeviceIds ids, int timeoutMs)
        : ids_(ids)
        , timeoutMs_(timeoutMs) {}

    // With vendor 0x1234 and product 0xabcd this gives "sway 1234:abcd". It is empty for the
    // double-click time, which this class never sets.
    QString Where(PointerSetting setting) const override {
        return ReachesDesktop(setting) ? QStringLiteral("sway %1:%2")
                                             .arg(ids_.vendorId, 4, 16, QLatin1Char('0'))
                                             .arg(ids_.productId, 4, 16, QLatin1Char('0'))
                                       : QString();
    }
    bool ReachesDesktop(PointerSetting setting) const override {
        return setting != PointerSetting::DoubleClickTime;
    }
    QString DesktopName() const override { return QStringLiteral("sway"); }
    QString Error() const override { return error_; }

    std::optional<PointerAcceleration> Acceleration() const override {
        const SwayPointerInput* input = First();
        if (!input)
            return std::nullopt;
        PointerAcceleration value;
        // Adaptive reads as acceleration 1 and flat as 0, the same split that AccelProfileFor is
        // given back in SetAcceleration.
        value.acceleration = input->values.profile == AccelProfile::Adaptive ? 1 : 0;
        return value;
    }
    std::optional<int> Speed() const override {
        const SwayPointerInput* input = First();
        // speed and scrollFactor are always set for a cached input, because SwayPointerInputs
        // fills both for every entry it keeps.
        return input ? std::optional<int>(SpeedFromLibinput(*input->values.speed)) : std::nullopt;
    }
    std::optional<int> DoubleClickTime() const override { return std::nullopt; }
    std::optional<int> WheelLines() const override {
        const SwayPointerInput* input = First();
        return input ? std::optional<int>(LinesFromScrollFactor(*input->values.scrollFactor))
                     : std::nullopt;
    }

    // Nothing reaches sway here; the value waits for Commit, so the call always succeeds.
    bool SetAcceleration(const PointerAcceleration& value) override {
        wanted_.profile = AccelProfileFor(value.acceleration);
        return true;
    }
    bool SetSpeed(int speed) override {
        wanted_.speed = LibinputSpeed(speed);
        return true;
    }
    bool SetDoubleClickTime(int) override { return false; }
    bool SetWheelLines(int lines) override {
        wanted_.scrollFactor = ScrollFactorFor(lines);
        return true;
    }

    // Starts a round, so it must precede the Set* calls and Commit. It drops earlier wanted values
    // and errors, lists the inputs again and restarts the time budget.
    void Begin() override {
        wanted_ = {};
        error_.clear();
        Look();
    }

    bool Commit() override {
        // When nothing was requested, Commit succeeds without touching sway, even if Look failed.
        if (!wanted_.profile && !wanted_.speed && !wanted_.scrollFactor)
            return true;
        // A failure left by Look (no socket, no connection, no reply) ends the commit before any
        // command is sent.
        if (!error_.isEmpty())
            return false;
        if (inputs_.isEmpty()) {
            // mid(5) drops the "sway " prefix of Where, leaving for example "1234:abcd".
            error_ =
                QStringLiteral("sway shows no pointer %1").arg(Where(PointerSetting::Speed).mid(5));
            return false;
        }
        QList<SwayPointerInput> done;
        for (const SwayPointerInput& input : inputs_) {
            const QString command = SwayPointerCommand(input.identifier, wanted_);
            // wanted_ holds at least one value here, so an empty command can only come from a
            // refused identifier. A failed Run has already set error_ from the connection.
            if (command.isEmpty() || !Run(command)) {
                if (command.isEmpty())
                    error_ =
                        QStringLiteral("the identifier %1 cannot be quoted").arg(input.identifier);
                // Puts back what the earlier devices had, so none is left
                // half set.
                for (const SwayPointerInput& old : done)
                    Run(SwayPointerCommand(old.identifier, old.values));
                // The restore commands use the values read at Look, and their results are not
                // checked.
                return false;
            }
            done.append(input);
        }
        return true;
    }

private:
    // Lets a getter work without Begin by running Look once. looked_ stays set afterwards, so
    // later getters reuse the cache until the next Begin.
    const SwayPointerInput* First() const {
        if (!looked_)
            const_cast<SwayPointerSettings*>(this)->Look();
        return inputs_.isEmpty() ? nullptr : &inputs_.first();
    }

    // Gives each IPC call what is left of the round's budget, capped at timeoutMs_ and never below
    // 1 ms. With timeoutMs_ 250, 900 ms left gives 250 and 120 ms left gives 120.
    int Timeout() const {
        return int(std::clamp<qint64>(deadline_.remainingTime(), 1, timeoutMs_));
    }

    bool Run(const QString& command) {
        // Checked before sending, so no command goes out once the round's 900 ms are spent.
        if (deadline_.hasExpired()) {
            error_ = QStringLiteral("sway did not answer in time");
            return false;
        }
        if (!ipc_.RunCommand(command, Timeout())) {
            error_ = ipc_.Error();
            return false;
        }
        return true;
    }

    void Look() {
        // Set before any step can fail, so a failed lookup is not retried by First. Clearing
        // inputs_ makes every failure leave no devices.
        looked_ = true;
        inputs_.clear();
        deadline_ = QDeadlineTimer(kBudgetMs);
        const QString socket = SwayIpc::SocketPath();
        if (socket.isEmpty()) {
            error_ = QStringLiteral("SWAYSOCK is not set");
            return;
        }
        // A socket that went away (sway restarted) is opened anew.
        if (!ipc_.IsConnected() && !ipc_.Connect(socket, Timeout())) {
            error_ = ipc_.Error();
            return;
        }
        const std::optional<QJsonDocument> inputs =
            ipc_.Request(SwayMessage::GetInputs, {}, Timeout());
        if (!inputs) {
            error_ = ipc_.Error();
            return;
        }
        inputs_ = SwayPointerInputs(*inputs, ids_);
    }

    PointerDeviceIds ids_;
    int timeoutMs_;
    SwayIpc ipc_;
    QDeadlineTimer deadline_;
    bool looked_ = false;
    // The matching inputs from the last Look; First reads only the first of them.
    QList<SwayPointerInput> inputs_;
    SwayPointerValues wanted_;
    // The last failure, cleared only by Begin.
    QString error_;
};

} // namespace

// No connection is made here; the first Begin or getter opens it.
std::unique_ptr<PointerSettings> CreateSwayPointerSettings(PointerDeviceIds ids, int timeoutMs) {
    return std::make_unique<SwayPointerSettings>(ids, timeoutMs);
}

} // namespace halvorn
