// The libinput driver of the X server offers each device's speed and
// acceleration profile as XInput2 properties; setting them on the receiver's
// pointer devices changes that mouse only. The X server keeps them until the
// device or the session goes: lasting across sessions is the desktop's job.

#include "desktop/XInputProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>

namespace halvorn {

// Copies the float's bits unchanged into the 32-bit item that a FLOAT property carries, for
// example 1.0f becomes 0x3F800000. memcpy avoids aliasing the two types.
uint32_t FloatItem(float value) {
    uint32_t item = 0;
    std::memcpy(&item, &value, sizeof item);
    return item;
}

float FloatFromItem(uint32_t item) {
    float value = 0;
    std::memcpy(&value, &item, sizeof value);
    return value;
}

// Builds one byte per profile the device lists, all zero except the chosen one: index 0 for
// adaptive, index 1 for flat. For example, count 3 with Flat gives {0, 1, 0}. A count below 2
// gives an empty list, which Commit takes to mean the device has no profiles.
std::vector<uint8_t> AccelProfileItems(AccelProfile profile, size_t count) {
    if (count < 2)
        return {};
    std::vector<uint8_t> items(count, 0);
    items[profile == AccelProfile::Adaptive ? 0 : 1] = 1;
    return items;
}

// Index 0 is checked first, so {1, 1} reads as adaptive. {0, 0, 1} and any list shorter than two
// read as nothing.
std::optional<AccelProfile> AccelProfileFromItems(const std::vector<uint8_t>& items) {
    if (items.size() >= 2 && items[0])
        return AccelProfile::Adaptive;
    if (items.size() >= 2 && items[1])
        return AccelProfile::Flat;
    return std::nullopt;
}

// The property must be exactly two items, vendor first and product second.
bool ProductIdMatches(const std::vector<uint32_t>& items, PointerDeviceIds ids) {
    return items.size() == 2 && items[0] == ids.vendorId && items[1] == ids.productId;
}

namespace {

// X reports refusals asynchronously; while a write is checked, errors are
// counted here instead of ending the program (Xlib's default handler exits).
int g_xErrors = 0;
// Returning 0 lets Xlib carry on after the error; the count is shared by every ErrorTrap.
int CountError(Display*, XErrorEvent*) {
    ++g_xErrors;
    return 0;
}

// The constructor syncs before installing the counting handler, so errors from earlier requests go
// to the previous handler and are not counted. The destructor puts that handler back, so a trap
// should live only around the requests it checks.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display)
        : display_(display) {
        XSync(display_, False);
        g_xErrors = 0;
        previous_ = XSetErrorHandler(CountError);
    }
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server to have handled everything sent so far.
    bool Failed() {
        XSync(display_, False);
        return g_xErrors != 0;
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

// The property as the server reports it: its type atom, its item size in bits (8, 16 or 32), and
// count items of format/8 bytes each.
struct RawProperty {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long count = 0;
};

// The atom is only looked up, never created, so an unknown property name returns nothing. Any X
// error, failed status, missing data or None type also gives nothing, and the reply buffer is
// freed on every path.
std::optional<RawProperty> ReadRaw(Display* display, int device, const char* property) {
    const Atom atom = XInternAtom(display, property, True);
    if (atom == None)
        return std::nullopt;
    ErrorTrap trap(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // 64 items is more than any property read here holds.
    const Status status = XIGetProperty(display, device, atom, 0, 64, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data);
    const bool failed = trap.Failed();
    if (status != Success || failed || !data || type == None) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    RawProperty raw;
    raw.type = type;
    raw.format = format;
    raw.count = count;
    // The byte length follows from count and item size: one 32-bit item is 4 bytes, and three
    // 8-bit items are 3 bytes.
    raw.bytes.assign(data, data + count * size_t(format / 8));
    XFree(data);
    return raw;
}

// Reads the property first to learn its type, and refuses a write whose item size differs from the
// current one without sending it. Writing 8-bit items to a 32-bit property returns false. The
// replacement always keeps the type the property already has.
bool WriteRaw(Display* display, int device, const char* property, int format,
              const unsigned char* data, int count) {
    const std::optional<RawProperty> current = ReadRaw(display, device, property);
    if (!current || current->format != format)
        return false;
    const Atom atom = XInternAtom(display, property, True);
    ErrorTrap trap(display);
    XIChangeProperty(display, device, atom, current->type, format, XIPropModeReplace,
                     const_cast<unsigned char*>(data), count);
    // A refusal arrives as an X error, which the trap's round trip turns into false.
    return !trap.Failed();
}

} // namespace

std::optional<std::vector<uint32_t>> ReadItems32(Display* display, int device,
                                                 const char* property) {
    const std::optional<RawProperty> raw = ReadRaw(display, device, property);
    if (!raw || raw->format != 32)
        return std::nullopt;
    // count 32-bit items fill exactly the count * 4 bytes that ReadRaw kept.
    std::vector<uint32_t> items(raw->count);
    std::memcpy(items.data(), raw->bytes.data(), raw->bytes.size());
    return items;
}

std::optional<std::vector<uint8_t>> ReadItems8(Display* display, int device, const char* property) {
    const std::optional<RawProperty> raw = ReadRaw(display, device, property);
    if (!raw || raw->format != 8)
        return std::nullopt;
    return std::vector<uint8_t>(raw->bytes.begin(), raw->bytes.end());
}

bool WriteItems32(Display* display, int device, const char* property,
                  const std::vector<uint32_t>& items) {
    return WriteRaw(display, device, property, 32,
                    reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
}

bool WriteItems8(Display* display, int device, const char* property,
                 const std::vector<uint8_t>& items) {
    return WriteRaw(display, device, property, 8, items.data(), int(items.size()));
}

// Lists every device and keeps only slave pointers, the physical devices under a master. Each must
// have a matching product ID and libinput's speed property, which devices under other drivers
// lack. Names are copied before the device list is freed.
QList<XInputPointer> FindLibinputPointers(Display* display, PointerDeviceIds ids) {
    QList<XInputPointer> found;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    if (!devices)
        return found;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& d = devices[i];
        if (d.use != XISlavePointer)
            continue;
        const auto product = ReadItems32(display, d.deviceid, kDeviceProductId);
        if (!product || !ProductIdMatches(*product, ids))
            continue;
        if (!ReadItems32(display, d.deviceid, kLibinputAccelSpeed))
            continue;
        found.append({d.deviceid, QString::fromUtf8(d.name)});
    }
    XIFreeDeviceInfo(devices);
    return found;
}

namespace {

// Set* calls record a profile and a speed, and Commit writes them to every device found. Getters
// read the first device's properties from the server on each call, using the device list cached at
// Begin or at the first getter.
class XInputPointerSettings final : public PointerSettings {
public:
    XInputPointerSettings(Display* display, PointerDeviceIds ids)
        : display_(display)
        , ids_(ids) {}
    // The object owns its own display connection and closes it here, which is why copying is
    // deleted.
    ~XInputPointerSettings() override { XCloseDisplay(display_); }
    XInputPointerSettings(const XInputPointerSettings&) = delete;
    XInputPointerSettings& operator=(const XInputPointerSettings&) = delete;

    QString Where(PointerSetting setting) const override {
        return ReachesDesktop(setting) ? QStringLiteral("XInput2 %1:%2")
                                             .arg(ids_.vendorId, 4, 16, QLatin1Char('0'))
                                             .arg(ids_.productId, 4, 16, QLatin1Char('0'))
                                       : QString();
    }
    bool ReachesDesktop(PointerSetting setting) const override {
        return setting == PointerSetting::Acceleration || setting == PointerSetting::Speed;
    }
    QString DesktopName() const override { return QStringLiteral("X11"); }
    QString Error() const override { return error_; }

    std::optional<PointerAcceleration> Acceleration() const override {
        const int device = First();
        if (device < 0)
            return std::nullopt;
        const auto items = ReadItems8(display_, device, kLibinputAccelProfile);
        const std::optional<AccelProfile> profile =
            items ? AccelProfileFromItems(*items) : std::nullopt;
        if (!profile)
            return std::nullopt;
        PointerAcceleration value;
        value.acceleration = *profile == AccelProfile::Adaptive ? 1 : 0;
        return value;
    }
    std::optional<int> Speed() const override {
        const int device = First();
        if (device < 0)
            return std::nullopt;
        const auto items = ReadItems32(display_, device, kLibinputAccelSpeed);
        // The speed property is a single FLOAT item; any other length reads as no value.
        if (!items || items->size() != 1)
            return std::nullopt;
        return SpeedFromLibinput(FloatFromItem(items->front()));
    }
    std::optional<int> DoubleClickTime() const override { return std::nullopt; }
    std::optional<int> WheelLines() const override { return std::nullopt; }

    bool SetAcceleration(const PointerAcceleration& value) override {
        profile_ = AccelProfileFor(value.acceleration);
        return true;
    }
    bool SetSpeed(int speed) override {
        speed_ = float(LibinputSpeed(speed));
        return true;
    }
    bool SetDoubleClickTime(int) override { return false; }
    bool SetWheelLines(int) override { return false; }

    // Starts a round by dropping earlier wanted values and errors and listing the devices again.
    void Begin() override {
        profile_.reset();
        speed_.reset();
        error_.clear();
        devices_ = FindLibinputPointers(display_, ids_);
        looked_ = true;
    }

    // Steps run in this order: succeed when nothing is wanted, fail when no device matched, check
    // the profile property on every device, and only then write. Devices are written speed first,
    // then profile, and the first refusal stops the loop with an error naming the device.
    bool Commit() override {
        if (!profile_ && !speed_)
            return true;
        if (devices_.isEmpty()) {
            // mid(8) drops the "XInput2 " prefix of Where, leaving for example "1234:abcd".
            error_ = QStringLiteral("no libinput pointer device %1")
                         .arg(Where(PointerSetting::Speed).mid(8));
            return false;
        }
        // Each property is checked before anything is written, so that a
        // device without one gets neither.
        for (const XInputPointer& d : devices_) {
            // A device without the profile property has a count of 0, so it fails this check
            // before anything is written.
            if (profile_ && AccelProfileItems(*profile_, ProfileCount(d.id)).empty()) {
                error_ = QStringLiteral("%1 has no acceleration profiles").arg(d.name);
                return false;
            }
        }
        for (const XInputPointer& d : devices_) {
            if (speed_ &&
                !WriteItems32(display_, d.id, kLibinputAccelSpeed, {FloatItem(*speed_)})) {
                error_ = QStringLiteral("%1 refused the speed").arg(d.name);
                return false;
            }
            // The items are rebuilt with this device's own profile count, so the write keeps the
            // length the server already has.
            if (profile_ && !WriteItems8(display_, d.id, kLibinputAccelProfile,
                                         AccelProfileItems(*profile_, ProfileCount(d.id)))) {
                error_ = QStringLiteral("%1 refused the acceleration profile").arg(d.name);
                return false;
            }
        }
        return true;
    }

private:
    // Returns 0 when the profile property is missing or is not 8-bit.
    size_t ProfileCount(int device) const {
        const auto items = ReadItems8(display_, device, kLibinputAccelProfile);
        return items ? items->size() : 0;
    }

    // Lists the devices on the first getter call when Begin has not run; the fields are mutable
    // for that reason. Returns -1 when no device matched.
    int First() const {
        if (!looked_) {
            devices_ = FindLibinputPointers(display_, ids_);
            looked_ = true;
        }
        return devices_.isEmpty() ? -1 : devices_.first().id;
    }

    Display* display_;
    PointerDeviceIds ids_;
    mutable bool looked_ = false;
    mutable QList<XInputPointer> devices_;
    std::optional<AccelProfile> profile_;
    std::optional<float> speed_;
    QString error_;
};

} // namespace

// Returns nullptr when no X display can be opened or the server lacks XInput. XIQueryVersion tells
// the server the client speaks version 2.0. On success, the settings object owns the display.
std::unique_ptr<PointerSettings> CreateXInputPointerSettings(PointerDeviceIds ids) {
    // A connection of our own: the window may run on another platform
    // (Wayland with XWayland), and these requests must not mix with Qt's.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<XInputPointerSettings>(display, ids);
}

} // namespace halvorn
