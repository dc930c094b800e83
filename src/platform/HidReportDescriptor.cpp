/*
 * Parses a HID report descriptor into one capability record per top-level collection. Parser walks
 * the short items in order, keeping the global state (with its push/pop stack), the local usages
 * (cleared after each main item) and the collection depth. Each top-level collection opened adds a
 * HidCollectionCaps and a CollectionBits that sums report bits by kind and report ID. Run then
 * turns those sums into byte lengths and lists the input report IDs. The first error stops the
 * walk, and the result then carries only that error and no collections.
 */
#include "platform/HidReportDescriptor.h"

#include <algorithm>
#include <array>
#include <memory>

namespace halvorn {

namespace {

// Item types and tags of the short item format (HID 1.11, 6.2.2).
enum ItemType : uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

// Main tags that OnMain handles; any other main tag is accepted and ignored.
enum MainTag : uint8_t {
    TagInput = 0x8,
    TagOutput = 0x9,
    TagCollection = 0xA,
    TagFeature = 0xB,
    TagEndCollection = 0xC,
};

enum GlobalTag : uint8_t {
    TagUsagePage = 0x0,
    TagReportSize = 0x7,
    TagReportId = 0x8,
    TagReportCount = 0x9,
    TagPush = 0xA,
    TagPop = 0xB,
};

enum LocalTag : uint8_t {
    TagUsage = 0x0,
    TagUsageMinimum = 0x1,
    TagUsageMaximum = 0x2,
};

// A long item is this prefix, a data-size byte and a tag byte, followed by that many data bytes.
constexpr uint8_t kLongItemPrefix = 0xFE;
// Bits 0 and 1 of an Input, Output or Feature item's data: Constant and Variable.
constexpr uint32_t kMainConstant = 0x01;
constexpr uint32_t kMainVariable = 0x02;

// Also the index into CollectionBits::bits.
enum class ReportKind : std::size_t { Input, Output, Feature };

// Persists across main items and is only copied out and back by Push and Pop.
struct GlobalState {
    uint16_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// Describes only the items since the last main item, because OnMain clears it after each one.
struct LocalState {
    // Usages and usage ranges seen; a range counts once, as a HID stack
    // reports one capability for a usage range.
    size_t usageCount = 0;
    // The first usage as written: a short one takes the usage page in effect
    // when the main item comes, not the one before it.
    bool haveFirst = false;
    // Kept raw, so that FullUsage applies the usage page that is current when the collection
    // opens.
    uint32_t firstValue = 0;
    int firstSize = 0;
    // A usage minimum waits for its maximum.
    bool rangeOpen = false;

    void Clear() { *this = LocalState{}; }

    void Add(uint32_t value, int size) {
        if (!haveFirst) {
            haveFirst = true;
            firstValue = value;
            firstSize = size;
        }
        ++usageCount;
    }
};

// Holds 3×256 totals of eight bytes each plus 256 flags, about 6.4 KB per top-level collection.
// Index 0 holds items declared before any Report ID.
struct CollectionBits {
    // Bits of every report of one kind, by report ID.
    std::array<std::array<uint64_t, 256>, 3> bits{};
    std::array<bool, 256> inputIds{};

    std::array<uint64_t, 256>& Of(ReportKind kind) { return bits[std::size_t(kind)]; }
    const std::array<uint64_t, 256>& Of(ReportKind kind) const { return bits[std::size_t(kind)]; }
};

// Little-endian. For example, bytes 0x34 0x12 with size 2 give 0x1234, and size 0 gives 0.
uint32_t UnsignedData(const uint8_t* data, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value |= uint32_t(data[i]) << (8 * i);
    }
    return value;
}

// The full usage: a four-byte usage carries its own page; a shorter one
// takes the current usage page.
uint32_t FullUsage(uint32_t value, int size, uint16_t usagePage) {
    // For example, page 0x01 with the one-byte usage 0x06 gives 0x00010006. The four-byte
    // 0x000D0001 keeps page 0x000D.
    if (size == 4) {
        return value;
    }
    return (uint32_t(usagePage) << 16) | (value & 0xFFFF);
}

class Parser {
public:
    explicit Parser(std::span<const uint8_t> descriptor)
        : bytes_(descriptor) {}

    // An unclosed collection counts as an error only when the walk itself succeeded.
    HidDescriptorInfo Run() {
        HidDescriptorInfo info;
        std::string error = Walk();
        if (error.empty() && depth_ != 0) {
            error = "collection not closed at the end of the descriptor";
        }
        if (!error.empty()) {
            info.error = std::move(error);
            return info;
        }
        info.usesReportIds = usesReportIds_;
        for (size_t i = 0; i < caps_.size(); ++i) {
            HidCollectionCaps& caps = caps_[i];
            const CollectionBits& bits = *bits_[i];
            caps.inputReportByteLength = ByteLength(bits.Of(ReportKind::Input));
            caps.outputReportByteLength = ByteLength(bits.Of(ReportKind::Output));
            caps.featureReportByteLength = ByteLength(bits.Of(ReportKind::Feature));
            for (int id = 0; id < 256; ++id) {
                if (bits.inputIds[id]) {
                    caps.inputReportIds.push_back(uint8_t(id));
                }
            }
            info.collections.push_back(std::move(caps));
        }
        return info;
    }

private:
    // Takes the longest report of any ID, rounds up to whole bytes and adds one byte for the
    // report ID, even when the descriptor declares no IDs. For example, 12 bits give (12+7)/8 + 1
    // = 3. It returns 0 when no ID has any bits.
    static int ByteLength(const std::array<uint64_t, 256>& bits) {
        uint64_t longest = 0;
        bool any = false;
        for (uint64_t b : bits) {
            if (b > 0) {
                any = true;
                longest = std::max(longest, b);
            }
        }
        return any ? int((longest + 7) / 8) + 1 : 0;
    }

    std::string Walk() {
        size_t pos = 0;
        while (pos < bytes_.size()) {
            const uint8_t prefix = bytes_[pos];
            if (prefix == kLongItemPrefix) {
                // Long items carry no information a HID stack uses; skip them
                // whole, but only when they are really there.
                if (bytes_.size() - pos < 3) {
                    return "truncated long item";
                }
                const size_t dataSize = bytes_[pos + 1];
                if (bytes_.size() - pos - 3 < dataSize) {
                    return "truncated long item";
                }
                // The long item's tag and data are discarded.
                pos += 3 + dataSize;
                continue;
            }
            // The two low bits are a size code, and code 3 means four bytes.
            static constexpr int kSizes[4] = {0, 1, 2, 4};
            const int size = kSizes[prefix & 0x3];
            const auto type = ItemType((prefix >> 2) & 0x3);
            const uint8_t tag = prefix >> 4;
            if (bytes_.size() - pos - 1 < size_t(size)) {
                return "truncated item";
            }
            const uint8_t* data = bytes_.data() + pos + 1;
            // pos advances past the item before it is handled, so every handler sees the full
            // item.
            pos += 1 + size_t(size);
            const uint32_t value = UnsignedData(data, size);
            std::string error;
            switch (type) {
            case Main:
                error = OnMain(tag, value);
                break;
            case Global:
                error = OnGlobal(tag, value, size);
                break;
            case Local:
                OnLocal(tag, value, size);
                break;
            // Reserved items are skipped like unknown tags.
            case Reserved:
                break;
            }
            if (!error.empty()) {
                return error;
            }
        }
        return {};
    }

    std::string OnMain(uint8_t tag, uint32_t value) {
        std::string error;
        switch (tag) {
        case TagCollection:
            error = OpenCollection();
            break;
        case TagEndCollection:
            if (depth_ == 0) {
                error = "end of a collection that was never opened";
            } else {
                --depth_;
            }
            break;
        case TagInput:
            error = AddReportItem(ReportKind::Input, value);
            break;
        case TagOutput:
            error = AddReportItem(ReportKind::Output, value);
            break;
        case TagFeature:
            error = AddReportItem(ReportKind::Feature, value);
            break;
        default:
            break;
        }
        // Local items apply to the next main item only.
        local_.Clear();
        return error;
    }

    std::string OpenCollection() {
        if (depth_ >= kMaxCollectionDepth) {
            return "collections nested too deep";
        }
        if (depth_ == 0) {
            // Every top-level collection is a device of its own to a HID stack,
            // whatever its kind; its usage names it.
            if (caps_.size() >= size_t(kMaxTopLevelCollections)) {
                return "too many top-level collections";
            }
            HidCollectionCaps caps;
            // The top-level collection is named by the first usage declared before it, or by 0:0
            // when there is none.
            const uint32_t usage =
                local_.haveFirst ? FullUsage(local_.firstValue, local_.firstSize, global_.usagePage)
                                 : 0;
            caps.usagePage = uint16_t(usage >> 16);
            caps.usage = uint16_t(usage & 0xFFFF);
            caps_.push_back(std::move(caps));
            bits_.push_back(std::make_unique<CollectionBits>());
        }
        ++depth_;
        return {};
    }

    std::string AddReportItem(ReportKind kind, uint32_t flags) {
        // Computed before the collection check. Both factors are bounded by OnGlobal's limits, so
        // the product fits in 64 bits.
        const uint64_t itemBits = uint64_t(global_.reportSize) * global_.reportCount;
        // depth_ above 0 already implies caps_ is non-empty, since opening depth 0 always pushes
        // one entry.
        if (depth_ == 0 || caps_.empty()) {
            // Outside every collection: part of no device a HID stack exposes.
            return {};
        }
        CollectionBits& bits = *bits_.back();
        // Items at any depth add to the current top-level collection's total for this kind and
        // report ID.
        uint64_t& total = bits.Of(kind)[global_.reportId];
        total += itemBits;
        // The total is checked after adding, so a zero-bit item can never trip this check.
        if (total > uint64_t(kMaxReportBytes) * 8) {
            return "report longer than " + std::to_string(kMaxReportBytes) + " bytes";
        }
        // Zero-bit items do not mark their input ID as used or add value capabilities.
        if (itemBits == 0) {
            return {};
        }
        if (kind == ReportKind::Input) {
            bits.inputIds[global_.reportId] = true;
        }
        const bool constant = (flags & kMainConstant) != 0;
        const bool variable = (flags & kMainVariable) != 0;
        // Constant items are padding. Array items and one-bit variables are
        // buttons; what remains are the value capabilities.
        if (constant || !variable || global_.reportSize == 1 || kind == ReportKind::Feature) {
            return {};
        }
        std::vector<uint8_t>& ids = kind == ReportKind::Input ? caps_.back().inputValueReportIds
                                                              : caps_.back().outputValueReportIds;
        // Adds one entry per usage, or a single entry when there is none. For example, a report
        // count of 3 with usages X, Y and Z adds three entries, while a usage range counts once.
        // Entries past kMaxValueCaps are dropped without an error.
        const size_t entries = std::max<size_t>(1, local_.usageCount);
        for (size_t i = 0; i < entries && ids.size() < size_t(kMaxValueCaps); ++i) {
            ids.push_back(global_.reportId);
        }
        return {};
    }

    std::string OnGlobal(uint8_t tag, uint32_t value, int size) {
        switch (tag) {
        case TagUsagePage:
            global_.usagePage = uint16_t(value);
            break;
        case TagReportSize:
            if (value > uint32_t(kMaxReportSizeBits)) {
                return "report size " + std::to_string(value) + " too large";
            }
            global_.reportSize = value;
            break;
        case TagReportCount:
            if (value > uint32_t(kMaxReportCount)) {
                return "report count " + std::to_string(value) + " too large";
            }
            global_.reportCount = value;
            break;
        case TagReportId:
            // Report ID 0 is rejected, and so is a Report ID item with no data. Two- and four-byte
            // data can exceed 255.
            if (size == 0 || value == 0 || value > 255) {
                return "invalid report ID";
            }
            global_.reportId = uint8_t(value);
            // Stays set once seen, even if a later Pop restores an ID of 0.
            usesReportIds_ = true;
            break;
        case TagPush:
            if (stack_.size() >= size_t(kMaxGlobalStackDepth)) {
                return "global stack overflow";
            }
            // Saves the report ID as well as the sizes and the page.
            stack_.push_back(global_);
            break;
        case TagPop:
            if (stack_.empty()) {
                return "pop without push";
            }
            global_ = stack_.back();
            stack_.pop_back();
            break;
        default:
            break;
        }
        return {};
    }

    void OnLocal(uint8_t tag, uint32_t value, int size) {
        switch (tag) {
        case TagUsage:
            local_.Add(value, size);
            break;
        case TagUsageMinimum:
            // A range is one capability, named by its minimum.
            local_.Add(value, size);
            // A Usage Maximum that closes this range adds nothing, so the range counts as one
            // usage.
            local_.rangeOpen = true;
            break;
        case TagUsageMaximum:
            // A maximum without its minimum still names one capability.
            if (!local_.rangeOpen) {
                local_.Add(value, size);
            }
            local_.rangeOpen = false;
            break;
        default:
            break;
        }
    }

    // A view only, so the descriptor's bytes must outlive the Parser. ParseHidReportDescriptor
    // builds it and runs it in one expression.
    std::span<const uint8_t> bytes_;
    GlobalState global_;
    std::vector<GlobalState> stack_;
    LocalState local_;
    int depth_ = 0;
    bool usesReportIds_ = false;
    std::vector<HidCollectionCaps> caps_;
    // Parallel to caps_, one entry per top-level collection, and read by index in Run.
    std::vector<std::unique_ptr<CollectionBits>> bits_;
};

} // namespace

HidDescriptorInfo ParseHidReportDescriptor(std::span<const uint8_t> descriptor) {
    return Parser(descriptor).Run();
}

} // namespace halvorn
