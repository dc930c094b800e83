#pragma once
// A HID report descriptor parser of our own: it derives, for each top-level
// collection, what a HID stack reports as the collection's capabilities. Pure
// code on bytes: no device access, no operating-system headers, so it can be
// tested on a table of descriptors and fuzzed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// What one top-level (application) collection declares. Report byte lengths
// follow the convention of the HID class driver the program was first written
// against: the longest report of that type in the collection plus one byte for
// the report ID, which is counted even when the descriptor uses no report IDs;
// 0 when the collection has no report of that type.
struct HidCollectionCaps {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    int inputReportByteLength = 0;
    int outputReportByteLength = 0;
    int featureReportByteLength = 0;
    // Report IDs of the value items (variable items wider than one bit), one
    // entry per usage or usage range of each item, in descriptor order; report
    // ID 0 when the descriptor uses none. At most kMaxValueCaps entries.
    std::vector<uint8_t> inputValueReportIds;
    std::vector<uint8_t> outputValueReportIds;
    // Every report ID that carries input of this collection (sorted, unique);
    // {0} when the descriptor uses no report IDs and the collection has input.
    std::vector<uint8_t> inputReportIds;
};

struct HidDescriptorInfo {
    // Empty when the descriptor was parsed completely; otherwise why it was
    // rejected, and then collections is empty.
    std::string error;
    bool usesReportIds = false;
    std::vector<HidCollectionCaps> collections;

    bool Ok() const { return error.empty(); }
};

// Limits that keep a lying descriptor from costing memory or time.
inline constexpr int kMaxValueCaps = 512;
inline constexpr int kMaxCollectionDepth = 64;
inline constexpr int kMaxGlobalStackDepth = 16;
inline constexpr int kMaxReportSizeBits = 256;
inline constexpr int kMaxReportCount = 65535;
// The largest report a hidraw node can carry (bytes, without the report ID).
inline constexpr int kMaxReportBytes = 16384;
inline constexpr int kMaxTopLevelCollections = 64;

// Parses a report descriptor. Never throws, never reads past the span, and
// works in time linear in its length.
HidDescriptorInfo ParseHidReportDescriptor(std::span<const uint8_t> descriptor);

} // namespace halvorn
