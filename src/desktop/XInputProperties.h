#pragma once
// The libinput properties of X11 pointer devices through XInput2: which
// devices are the receiver's, and how the values are encoded. Apart from the
// session's store so that the encoding can be checked on any X server.

#include "desktop/DesktopPointerSettings.h"
#include "platform/PointerMapping.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace halvorn {

inline constexpr const char* kLibinputAccelSpeed = "libinput Accel Speed";
inline constexpr const char* kLibinputAccelProfile = "libinput Accel Profile Enabled";
inline constexpr const char* kDeviceProductId = "Device Product ID";

// One 32-bit item of a FLOAT property (IEEE single precision), and back.
uint32_t FloatItem(float value);
float FloatFromItem(uint32_t item);

// The 8-bit items of "libinput Accel Profile Enabled" (adaptive, flat and,
// on newer drivers, custom) that select `profile`; `count` is how many the
// device has. Empty when count is below 2.
std::vector<uint8_t> AccelProfileItems(AccelProfile profile, size_t count);
// The profile the items select; nothing when they select neither.
std::optional<AccelProfile> AccelProfileFromItems(const std::vector<uint8_t>& items);

// True when a "Device Product ID" value (vendor, product) names ids.
bool ProductIdMatches(const std::vector<uint32_t>& items, PointerDeviceIds ids);

struct XInputPointer {
    int id = 0;
    QString name;
};

// The slave pointers whose "Device Product ID" names ids and that have
// libinput's speed property.
QList<XInputPointer> FindLibinputPointers(Display* display, PointerDeviceIds ids);

// A property's 32-bit items (INTEGER, CARDINAL or FLOAT) or 8-bit items;
// nothing when the device or the property is missing or has another format.
std::optional<std::vector<uint32_t>> ReadItems32(Display* display, int device,
                                                 const char* property);
std::optional<std::vector<uint8_t>> ReadItems8(Display* display, int device, const char* property);
// Replaces a property's items, keeping its type; false when the server
// refused (checked with a round trip).
bool WriteItems32(Display* display, int device, const char* property,
                  const std::vector<uint32_t>& items);
bool WriteItems8(Display* display, int device, const char* property,
                 const std::vector<uint8_t>& items);

} // namespace halvorn
