// Feeds arbitrary bytes to the report-descriptor parser, which reads what any
// device plugged into the machine declares. Besides the sanitizers' checks it
// traps when a result breaks the limits the parser promises.

#include "platform/HidReportDescriptor.h"

#include <cstddef>
#include <cstdint>

namespace {

bool LengthOk(int length) {
    return length >= 0 && length <= halvorn::kMaxReportBytes + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const halvorn::HidDescriptorInfo info =
        halvorn::ParseHidReportDescriptor(std::span<const uint8_t>(data, size));
    if (!info.Ok() && !info.collections.empty()) {
        __builtin_trap();
    }
    if (info.collections.size() > size_t(halvorn::kMaxTopLevelCollections)) {
        __builtin_trap();
    }
    for (const halvorn::HidCollectionCaps& caps : info.collections) {
        if (!LengthOk(caps.inputReportByteLength) || !LengthOk(caps.outputReportByteLength) ||
            !LengthOk(caps.featureReportByteLength) ||
            caps.inputValueReportIds.size() > size_t(halvorn::kMaxValueCaps) ||
            caps.outputValueReportIds.size() > size_t(halvorn::kMaxValueCaps)) {
            __builtin_trap();
        }
        // A collection with input has an input report ID, and only then.
        if ((caps.inputReportByteLength > 0) != !caps.inputReportIds.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
