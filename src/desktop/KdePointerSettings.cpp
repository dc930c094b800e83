// KDE Plasma's pointer settings. On Wayland KWin owns the input devices and
// offers each on D-Bus (org.kde.KWin, /org/kde/KWin/InputDevice/<sysName>);
// its own settings module changes them there and keeps them per device in
// kcminputrc, which KWin reads when the device appears. Settings every
// program reads (double-click interval, wheel lines) live in kdeglobals, and
// a notifyChange signal tells running programs to read them again.

#include "desktop/DesktopPointerSettings.h"

#include "desktop/KConfigText.h"
#include "platform/PointerMapping.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QVariantMap>

#include <algorithm>

namespace halvorn {

namespace {

// KWin's input devices are objects under kDevicesPath, each named by its sysName, read and set
// through the standard Properties interface.
constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kDevicesPath = "/org/kde/KWin/InputDevice";
constexpr const char* kManagerInterface = "org.kde.KWin.InputDeviceManager";
constexpr const char* kDeviceInterface = "org.kde.KWin.InputDevice";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// KWin and the settings module number the profiles so in kcminputrc.
constexpr int kProfileFlat = 1;
constexpr int kProfileAdaptive = 2;
// Plasma's reload signal: "settings changed", category "mouse".
constexpr int kSettingsChanged = 3;
constexpr int kSettingsMouse = 0;
// An Apply waits no longer than this on the desktop in all, unless one call
// alone may take longer (and as long again to put back a half-done change).
constexpr int kBudgetMs = 900;

// The properties of one matching device as FindDevices read them. Commit uses them as the values
// to put back after a refusal and updates them after success; WriteLasting saves them.
struct KWinDevice {
    QString path;
    QString name;
    uint vendor = 0;
    uint product = 0;
    double speed = 0;
    bool adaptive = true;
    double scrollFactor = 1;
};

// Records the requested values between Begin and Commit, applies them to every KWin device with
// the wanted vendor and product, puts back what was set if KWin refuses a property, then saves the
// result in kcminputrc.
class KWinPointerSettings final : public PointerSettings {
public:
    // The budget is at least one call's timeout, so a single slow call always fits: a 2000 ms call
    // timeout gives a 2000 ms budget, and 300 ms gives 900.
    KWinPointerSettings(PointerDeviceIds ids, int callTimeoutMs)
        : ids_(ids)
        , callTimeoutMs_(callTimeoutMs)
        , budgetMs_(std::max(kBudgetMs, callTimeoutMs)) {}

    // The IDs are printed as four-digit lowercase hex, e.g. vendor 0x1a becomes "001a". Commit's
    // error message drops the leading "KWin " with mid(5).
    QString Where(PointerSetting setting) const override {
        return ReachesDesktop(setting) ? QStringLiteral("KWin %1:%2")
                                             .arg(ids_.vendorId, 4, 16, QLatin1Char('0'))
                                             .arg(ids_.productId, 4, 16, QLatin1Char('0'))
                                       : QString();
    }
    // Double-click time is the only setting this class cannot reach; SetDoubleClickTime refuses
    // it.
    bool ReachesDesktop(PointerSetting setting) const override {
        return setting != PointerSetting::DoubleClickTime;
    }
    QString DesktopName() const override { return QStringLiteral("KDE Plasma"); }
    QString Error() const override { return error_; }

    // Only the first matching device is read; other devices with the same IDs may hold other
    // values.
    std::optional<PointerAcceleration> Acceleration() const override {
        const KWinDevice* device = First();
        if (!device)
            return std::nullopt;
        PointerAcceleration value;
        // Adaptive maps to 1 and flat to 0.
        value.acceleration = device->adaptive ? 1 : 0;
        return value;
    }
    std::optional<int> Speed() const override {
        const KWinDevice* device = First();
        return device ? std::optional<int>(SpeedFromLibinput(device->speed)) : std::nullopt;
    }
    std::optional<int> DoubleClickTime() const override { return std::nullopt; }
    std::optional<int> WheelLines() const override {
        const KWinDevice* device = First();
        return device ? std::optional<int>(LinesFromScrollFactor(device->scrollFactor))
                      : std::nullopt;
    }

    // The setters only record values; nothing reaches KWin until Commit.
    bool SetAcceleration(const PointerAcceleration& value) override {
        adaptive_ = AccelProfileFor(value.acceleration) == AccelProfile::Adaptive;
        return true;
    }
    bool SetSpeed(int speed) override {
        speed_ = LibinputSpeed(speed);
        return true;
    }
    bool SetDoubleClickTime(int) override { return false; }
    bool SetWheelLines(int lines) override {
        scrollFactor_ = ScrollFactorFor(lines);
        return true;
    }

    // Clears earlier requests and errors, starts a fresh time budget, and looks the devices up at
    // once, so Commit works on the list and old values seen here.
    void Begin() override {
        adaptive_.reset();
        speed_.reset();
        scrollFactor_.reset();
        error_.clear();
        deadline_ = QDeadlineTimer(budgetMs_);
        FindDevices();
        looked_ = true;
    }

    bool Commit() override {
        // With nothing requested, Commit succeeds without any bus call, even when the lookup
        // failed.
        if (!adaptive_ && !speed_ && !scrollFactor_)
            return true;
        // An error from FindDevices (no session bus, no answer) stops Commit before any property
        // is set.
        if (!error_.isEmpty())
            return false;
        if (devices_.isEmpty()) {
            error_ = QStringLiteral("KWin shows no pointer device %1")
                         .arg(Where(PointerSetting::Speed).mid(5));
            return false;
        }
        // KWin takes one property at a time; when one is refused, those
        // already set are put back, so the device is left as it was.
        struct Done {
            const KWinDevice* device;
            const char* property;
            QVariant old;
        };
        // Each successful Set is recorded in order with the value it replaced, so the rollback
        // below can undo them newest first.
        QList<Done> done;
        const auto set = [&](const KWinDevice& device, const char* property, const QVariant& value,
                             const QVariant& old) {
            if (!SetProperty(device.path, property, value))
                return false;
            done.append({&device, property, old});
            return true;
        };
        bool ok = true;
        // Once `ok` is false, no further property is set on this device or on any later one.
        for (const KWinDevice& d : devices_) {
            // KWin has a separate flag for each profile, so both are set, always to opposite
            // values.
            if (ok && adaptive_)
                ok = set(d, "pointerAccelerationProfileAdaptive", *adaptive_, d.adaptive) &&
                     set(d, "pointerAccelerationProfileFlat", !*adaptive_, !d.adaptive);
            if (ok && speed_)
                ok = set(d, "pointerAcceleration", *speed_, d.speed);
            if (ok && scrollFactor_)
                ok = set(d, "scrollFactor", *scrollFactor_, d.scrollFactor);
        }
        if (!ok) {
            // A KWin that stopped answering may have used up the Apply's
            // time: putting back gets as long again, since a device left
            // half changed would not be what the Apply reports.
            const QString reason = error_;
            deadline_ = QDeadlineTimer(budgetMs_);
            // Failures while putting values back are not reported beyond the first reason.
            for (qsizetype i = done.size() - 1; i >= 0; --i)
                SetProperty(done[i].device->path, done[i].property, done[i].old);
            error_ = reason;
            return false;
        }
        // The cached values change only after every Set succeeded, so WriteLasting saves what KWin
        // now holds.
        for (KWinDevice& d : devices_) {
            d.adaptive = adaptive_.value_or(d.adaptive);
            d.speed = speed_.value_or(d.speed);
            d.scrollFactor = scrollFactor_.value_or(d.scrollFactor);
        }
        // A false result here means KWin already has the new values but they were not saved for
        // later sessions.
        return WriteLasting();
    }

private:
    // Looks the devices up on first use when a getter is called before Begin. The getters are
    // const, so the lookup goes through const_cast and starts its own budget.
    const KWinDevice* First() const {
        if (!looked_) {
            auto* self = const_cast<KWinPointerSettings*>(this);
            self->deadline_ = QDeadlineTimer(budgetMs_);
            self->FindDevices();
            self->looked_ = true;
        }
        return devices_.isEmpty() ? nullptr : &devices_.first();
    }

    // The remaining budget is capped at one call's timeout and kept at least 1 ms: with a 900 ms
    // budget, 700 ms used and a 500 ms call timeout, the call gets 200 ms.
    int CallTimeout() const {
        return int(std::clamp<qint64>(deadline_.remainingTime(), 1, callTimeoutMs_));
    }

    // Every failure sets error_ and returns nothing; a NoReply error is reported as KWin not
    // answering in time.
    std::optional<QDBusMessage> Call(QDBusMessage message) {
        if (deadline_.hasExpired()) {
            error_ = QStringLiteral("KWin did not answer in time");
            return std::nullopt;
        }
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(message, QDBus::Block, CallTimeout());
        if (reply.type() != QDBusMessage::ReplyMessage) {
            error_ = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
                error_ = QStringLiteral("KWin did not answer in time");
            if (error_.isEmpty())
                error_ = QStringLiteral("KWin did not answer");
            return std::nullopt;
        }
        return reply;
    }

    // devices_ is cleared first. If a GetAll call fails, the search stops with the devices found
    // so far and error_ set.
    void FindDevices() {
        devices_.clear();
        if (!QDBusConnection::sessionBus().isConnected()) {
            error_ = QStringLiteral("no session bus");
            return;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(kKWinService), QString::fromLatin1(kDevicesPath),
            QString::fromLatin1(kProperties), QStringLiteral("Get"));
        get << QString::fromLatin1(kManagerInterface) << QStringLiteral("devicesSysNames");
        const std::optional<QDBusMessage> names = Call(get);
        // An empty reply leaves no devices and no error, and Commit then reports that no device
        // was found.
        if (!names || names->arguments().isEmpty())
            return;
        const QStringList sysNames =
            names->arguments().first().value<QDBusVariant>().variant().toStringList();
        for (const QString& sysName : sysNames) {
            // A name that is not a path element cannot be a device of KWin's.
            if (sysName.isEmpty() || sysName.contains(u'/'))
                continue;
            const QString path = QString::fromLatin1(kDevicesPath) + u'/' + sysName;
            QDBusMessage getAll = QDBusMessage::createMethodCall(
                QString::fromLatin1(kKWinService), path, QString::fromLatin1(kProperties),
                QStringLiteral("GetAll"));
            getAll << QString::fromLatin1(kDeviceInterface);
            const std::optional<QDBusMessage> reply = Call(getAll);
            if (!reply)
                return;
            if (reply->arguments().isEmpty())
                continue;
            // GetAll answers with a map of property names to variants.
            const QVariantMap p = qdbus_cast<QVariantMap>(reply->arguments().first());
            // Devices whose pointer property is false, or whose vendor or product differs, are
            // skipped.
            if (!p.value(QStringLiteral("pointer")).toBool() ||
                p.value(QStringLiteral("vendor")).toUInt() != ids_.vendorId ||
                p.value(QStringLiteral("product")).toUInt() != ids_.productId)
                continue;
            KWinDevice d;
            d.path = path;
            d.name = p.value(QStringLiteral("name")).toString();
            d.vendor = ids_.vendorId;
            d.product = ids_.productId;
            d.speed = p.value(QStringLiteral("pointerAcceleration")).toDouble();
            d.adaptive = p.value(QStringLiteral("pointerAccelerationProfileAdaptive")).toBool();
            // A missing scrollFactor counts as 1.0; any other missing property becomes 0 or false.
            d.scrollFactor = p.value(QStringLiteral("scrollFactor"), 1.0).toDouble();
            devices_.append(d);
        }
    }

    // The value is wrapped in a QDBusVariant because Properties.Set takes a variant argument.
    bool SetProperty(const QString& path, const char* property, const QVariant& value) {
        QDBusMessage set =
            QDBusMessage::createMethodCall(QString::fromLatin1(kKWinService), path,
                                           QString::fromLatin1(kProperties), QStringLiteral("Set"));
        set << QString::fromLatin1(kDeviceInterface) << QString::fromLatin1(property)
            << QVariant::fromValue(QDBusVariant(value));
        return Call(set).has_value();
    }

    // kcminputrc keeps each device's settings under its vendor, product and
    // name (decimal IDs), where KWin finds them when the device comes back.
    // The device has the values already; a file that cannot be written, or
    // an administrator's lock on them, costs their lasting beyond this
    // session, and the Apply says so.
    bool WriteLasting() {
        QList<KdeConfig::Change> changes;
        for (const KWinDevice& d : devices_) {
            // A device whose name would need escaping is skipped; its values then last only for
            // this session, and no error is reported.
            if (!KConfigText::PlainGroupName(d.name))
                continue;
            const QStringList group = {QStringLiteral("Libinput"), QString::number(d.vendor),
                                       QString::number(d.product), d.name};
            changes.append({{group, QStringLiteral("PointerAccelerationProfile")},
                            QString::number(d.adaptive ? kProfileAdaptive : kProfileFlat)});
            changes.append({{group, QStringLiteral("PointerAcceleration")}, MappingText(d.speed)});
            changes.append({{group, QStringLiteral("ScrollFactor")}, MappingText(d.scrollFactor)});
        }
        if (changes.isEmpty())
            return true;
        // Write waits up to its default 1000 ms for the file lock; that wait is not counted
        // against deadline_.
        const KdeConfig::WriteResult result =
            KdeConfig(QStringLiteral("kcminputrc")).Write(changes);
        if (!result.error.isEmpty()) {
            error_ = QStringLiteral("KWin took them for now, but %1").arg(result.error);
            return false;
        }
        if (!result.locked.isEmpty()) {
            error_ = QStringLiteral("KWin took them for now, but the administrator locked %1")
                         .arg(result.locked.join(QStringLiteral(", ")));
            return false;
        }
        return true;
    }

    PointerDeviceIds ids_;
    int callTimeoutMs_;
    int budgetMs_;
    // Shared by every call from Begin to Commit, and restarted once for the rollback.
    QDeadlineTimer deadline_;
    bool looked_ = false;
    QList<KWinDevice> devices_;
    // An empty optional means that setting was not requested in this Apply.
    std::optional<bool> adaptive_;
    std::optional<double> speed_;
    std::optional<double> scrollFactor_;
    QString error_;
};

// Handles the double-click interval and, when asked, the wheel lines in kdeglobals group [KDE];
// nothing here talks to KWin.
class KdeGlobalsPointerSettings final : public PointerSettings {
public:
    explicit KdeGlobalsPointerSettings(bool withWheelLines)
        : withWheelLines_(withWheelLines) {}

    // Gives the user's kdeglobals path, then the group and the key of that setting.
    QString Where(PointerSetting setting) const override {
        if (!ReachesDesktop(setting))
            return {};
        return QStringLiteral("KDE %1 [KDE] %2")
            .arg(Path(), setting == PointerSetting::DoubleClickTime
                             ? QStringLiteral("DoubleClickInterval")
                             : QStringLiteral("WheelScrollLines"));
    }
    bool ReachesDesktop(PointerSetting setting) const override {
        return setting == PointerSetting::DoubleClickTime ||
               (withWheelLines_ && setting == PointerSetting::WheelLines);
    }
    QString DesktopName() const override { return QStringLiteral("KDE Plasma"); }
    QString Error() const override { return error_; }
    // Asks every configuration file for each key; the wheel key is checked only when this object
    // handles wheel lines.
    QString AdministratorLocks() const override {
        QStringList locked;
        for (const KdeConfig::Key& key : {DoubleClickKey(), WheelLinesKey()}) {
            // Both keys share the [KDE] group, so comparing the key names is enough to tell them
            // apart.
            if (key.key == WheelLinesKey().key && !withWheelLines_)
                continue;
            const QString file = Config().LockedIn(key);
            if (!file.isEmpty())
                locked << QStringLiteral("%1 (%2)").arg(KdeConfig::Describe(key), file);
        }
        return locked.isEmpty() ? QString()
                                : QStringLiteral("the administrator locked %1")
                                      .arg(locked.join(QStringLiteral(", ")));
    }

    std::optional<PointerAcceleration> Acceleration() const override { return std::nullopt; }
    std::optional<int> Speed() const override { return std::nullopt; }
    // KDE's own defaults when the file has no value.
    std::optional<int> DoubleClickTime() const override { return Read(DoubleClickKey(), 400); }
    std::optional<int> WheelLines() const override {
        if (!withWheelLines_)
            return std::nullopt;
        return Read(WheelLinesKey(), 3);
    }

    bool SetAcceleration(const PointerAcceleration&) override { return false; }
    bool SetSpeed(int) override { return false; }
    // The value is stored as given; no range check is done here.
    bool SetDoubleClickTime(int milliseconds) override {
        doubleClick_ = milliseconds;
        return true;
    }
    bool SetWheelLines(int lines) override {
        if (!withWheelLines_)
            return false;
        wheelLines_ = lines;
        return true;
    }

    void Begin() override {
        doubleClick_.reset();
        wheelLines_.reset();
        error_.clear();
    }

    bool Commit() override {
        if (!doubleClick_ && !wheelLines_)
            return true;
        QList<KdeConfig::Change> changes;
        if (doubleClick_)
            changes.append({DoubleClickKey(), QString::number(*doubleClick_)});
        if (wheelLines_)
            changes.append({WheelLinesKey(), QString::number(*wheelLines_)});
        const KdeConfig::WriteResult result = Config().Write(changes);
        // Pending values are cleared whatever the result, so a second Commit writes nothing.
        doubleClick_.reset();
        wheelLines_.reset();
        // The signal goes out whenever the file was written, even when some of the changes were
        // locked.
        if (result.written) {
            // Running programs read the file again on this signal; it needs
            // no answer, so a bus without listeners costs nothing.
            QDBusMessage notify = QDBusMessage::createSignal(
                QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"),
                QStringLiteral("notifyChange"));
            // The two integers are the change type and its category, named by the constants above.
            notify << kSettingsChanged << kSettingsMouse;
            QDBusConnection::sessionBus().send(notify);
        }
        if (!result.error.isEmpty()) {
            error_ = result.error;
            return false;
        }
        if (!result.locked.isEmpty()) {
            // KDE goes on with the administrator's value; what the profile
            // asked for is kept beside it.
            error_ = QStringLiteral("the administrator locked %1")
                         .arg(result.locked.join(QStringLiteral(", ")));
            return false;
        }
        return true;
    }

private:
    // A new KdeConfig each time means every read loads the files again.
    static KdeConfig Config() { return KdeConfig(QStringLiteral("kdeglobals")); }
    static KdeConfig::Key DoubleClickKey() {
        return {{QStringLiteral("KDE")}, QStringLiteral("DoubleClickInterval")};
    }
    static KdeConfig::Key WheelLinesKey() {
        return {{QStringLiteral("KDE")}, QStringLiteral("WheelScrollLines")};
    }
    static QString Path() { return Config().Path(); }

    static std::optional<int> Read(const KdeConfig::Key& key, int fallback) {
        bool ok = false;
        // A missing value and one that is not a number both give the fallback: "abc" fails toInt
        // and yields 400 for the double-click interval.
        const int value = Config().Value(key).value_or(QString()).toInt(&ok);
        return ok ? value : fallback;
    }

    bool withWheelLines_;
    std::optional<int> doubleClick_;
    std::optional<int> wheelLines_;
    QString error_;
};

} // namespace

// The environment variable can only raise the call timeout, and a value that is not a number is
// ignored: a 500 ms timeout with 3000 set becomes 3000 ms, which also makes the budget 3000 ms.
std::unique_ptr<PointerSettings> CreateKWinPointerSettings(PointerDeviceIds ids,
                                                           int callTimeoutMs) {
    // A machine far slower than any desktop (an emulated one) may give each
    // call more time; never less.
    bool ok = false;
    const int slow = qEnvironmentVariableIntValue("HALVORN_DESKTOP_WAIT_MS", &ok);
    if (ok)
        callTimeoutMs = std::max(callTimeoutMs, slow);
    return std::make_unique<KWinPointerSettings>(ids, callTimeoutMs);
}

std::unique_ptr<PointerSettings> CreateKdeGlobalsPointerSettings(bool withWheelLines) {
    return std::make_unique<KdeGlobalsPointerSettings>(withWheelLines);
}

} // namespace halvorn
