// The descriptor parser against descriptors of real device kinds, and against
// descriptors that lie about their sizes or end early.

#include "platform/HidReportDescriptor.h"
#include "HidDescriptors.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using testing::kKeyboardDescriptor;
using testing::kMouseDescriptor;
using testing::kReceiverDescriptor;

HidDescriptorInfo Parse(const std::vector<uint8_t>& bytes) {
    return ParseHidReportDescriptor(bytes);
}

TEST(HidReportDescriptor, ReceiverHasTheLayoutTheRecognitionLooksFor) {
    const HidDescriptorInfo info = Parse(kReceiverDescriptor);
    ASSERT_TRUE(info.Ok()) << info.error;
    ASSERT_EQ(info.collections.size(), 1u);
    const HidCollectionCaps& caps = info.collections[0];
    // Both values equal, as the recognition expects for the receiver's collection.
    EXPECT_EQ(caps.usagePage, 0xF1F2);
    EXPECT_EQ(caps.usage, 0xF1F2);
    // Report IDs are in use, so each length includes the ID byte.
    EXPECT_EQ(caps.inputReportByteLength, 6);
    EXPECT_EQ(caps.outputReportByteLength, 7);
    EXPECT_EQ(caps.featureReportByteLength, 0);
    EXPECT_EQ(caps.inputValueReportIds, std::vector<uint8_t>{5});
    EXPECT_EQ(caps.outputValueReportIds, std::vector<uint8_t>{5});
    EXPECT_EQ(caps.inputReportIds, std::vector<uint8_t>{5});
    EXPECT_TRUE(info.usesReportIds);
}

TEST(HidReportDescriptor, MouseWithoutReportIdsCountsTheIdByteAnyway) {
    const HidDescriptorInfo info = Parse(kMouseDescriptor);
    ASSERT_TRUE(info.Ok()) << info.error;
    ASSERT_EQ(info.collections.size(), 1u);
    const HidCollectionCaps& caps = info.collections[0];
    EXPECT_EQ(caps.usagePage, 0x01);
    EXPECT_EQ(caps.usage, 0x02);
    // 3 button bits + 5 padding bits + X, Y, wheel: 4 bytes, plus the ID byte.
    EXPECT_EQ(caps.inputReportByteLength, 5);
    EXPECT_EQ(caps.outputReportByteLength, 0);
    // Buttons and padding are no values; X, Y and the wheel are, under ID 0.
    EXPECT_EQ(caps.inputValueReportIds, (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_TRUE(caps.outputValueReportIds.empty());
    // The lengths still count an ID byte even though the descriptor declares no report IDs.
    EXPECT_FALSE(info.usesReportIds);
}

TEST(HidReportDescriptor, KeyboardWithConsumerControlIsTwoCollections) {
    const HidDescriptorInfo info = Parse(kKeyboardDescriptor);
    ASSERT_TRUE(info.Ok()) << info.error;
    ASSERT_EQ(info.collections.size(), 2u);
    const HidCollectionCaps& keyboard = info.collections[0];
    EXPECT_EQ(keyboard.usagePage, 0x01);
    EXPECT_EQ(keyboard.usage, 0x06);
    EXPECT_EQ(keyboard.inputReportByteLength, 9);  // 8 bytes + ID
    EXPECT_EQ(keyboard.outputReportByteLength, 2); // LED byte + ID
    // Modifier bits, LEDs and the key array are buttons, not values.
    EXPECT_TRUE(keyboard.inputValueReportIds.empty());
    EXPECT_TRUE(keyboard.outputValueReportIds.empty());
    EXPECT_EQ(keyboard.inputReportIds, std::vector<uint8_t>{1});
    const HidCollectionCaps& consumer = info.collections[1];
    EXPECT_EQ(consumer.usagePage, 0x0C);
    EXPECT_EQ(consumer.usage, 0x01);
    EXPECT_EQ(consumer.inputReportByteLength, 3);
    EXPECT_EQ(consumer.outputReportByteLength, 0);
    EXPECT_EQ(consumer.inputReportIds, std::vector<uint8_t>{2});
}

TEST(HidReportDescriptor, EachCollectionCountsOnlyItsOwnReports) {
    const HidDescriptorInfo info = Parse(testing::CombinedMouseAndReceiver());
    ASSERT_TRUE(info.Ok()) << info.error;
    ASSERT_EQ(info.collections.size(), 2u);
    EXPECT_EQ(info.collections[0].inputReportByteLength, 6);
    EXPECT_EQ(info.collections[0].outputReportByteLength, 0);
    // Two value items, both under report ID 1; the receiver's value under ID 5 is not counted in
    // this collection.
    EXPECT_EQ(info.collections[0].inputValueReportIds, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(info.collections[1].usagePage, 0xF1F2);
    EXPECT_EQ(info.collections[1].inputReportByteLength, 6);
    EXPECT_EQ(info.collections[1].outputReportByteLength, 7);
    EXPECT_EQ(info.collections[1].inputValueReportIds, std::vector<uint8_t>{5});
}

TEST(HidReportDescriptor, ShortUsageTakesThePageInEffectAtTheCollection) {
    // Usage (1) comes before Usage Page (0xFF00): the collection is FF00:0001.
    const HidDescriptorInfo info = Parse({0x09, 0x01, 0x06, 0x00, 0xFF, 0xA1, 0x01, 0xC0});
    ASSERT_TRUE(info.Ok()) << info.error;
    ASSERT_EQ(info.collections.size(), 1u);
    EXPECT_EQ(info.collections[0].usagePage, 0xFF00);
    EXPECT_EQ(info.collections[0].usage, 0x0001);
    // A four-byte usage names its own page.
    const HidDescriptorInfo extended = Parse({0x0B, 0x02, 0x00, 0x01, 0x00, 0xA1, 0x01, 0xC0});
    ASSERT_EQ(extended.collections.size(), 1u);
    EXPECT_EQ(extended.collections[0].usagePage, 0x0001);
    EXPECT_EQ(extended.collections[0].usage, 0x0002);
}

TEST(HidReportDescriptor, LongItemsAreSkippedWhole) {
    // 0xFE starts a long item, 0x02 gives its data size and 0x10 its tag, followed by two data
    // bytes. The parser has to skip all five bytes and then read the receiver descriptor
    // unchanged.
    std::vector<uint8_t> bytes = {0xFE, 0x02, 0x10, 0xAA, 0xBB};
    bytes.insert(bytes.end(), kReceiverDescriptor.begin(), kReceiverDescriptor.end());
    const HidDescriptorInfo info = Parse(bytes);
    ASSERT_TRUE(info.Ok()) << info.error;
    ASSERT_EQ(info.collections.size(), 1u);
    EXPECT_EQ(info.collections[0].outputReportByteLength, 7);
}

TEST(HidReportDescriptor, EmptyDescriptorDeclaresNothing) {
    const HidDescriptorInfo info = Parse({});
    EXPECT_TRUE(info.Ok());
    EXPECT_TRUE(info.collections.empty());
}

// Wraps items in an application collection of the vendor page.
std::vector<uint8_t> InCollection(const std::vector<uint8_t>& items) {
    // Usage Page 0xFF00, Usage 1, then an application collection; the 0xC0 pushed at the end
    // closes it.
    std::vector<uint8_t> bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
    bytes.reserve(bytes.size() + items.size() + 1);
    for (uint8_t b : items) {
        bytes.push_back(b);
    }
    bytes.push_back(0xC0);
    return bytes;
}

TEST(HidReportDescriptor, LyingOrTruncatedDescriptorsAreRejected) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // 0xA4 is Push; one more push than kMaxGlobalStackDepth allows.
    std::vector<uint8_t> pushes(kMaxGlobalStackDepth + 1, 0xA4);
    std::vector<uint8_t> nested;
    // Runs kMaxCollectionDepth + 1 times, opening one collection more than the limit, and none is
    // closed.
    for (int i = 0; i <= kMaxCollectionDepth; ++i) {
        nested.insert(nested.end(), {0xA1, 0x00});
    }
    // Many items of the largest allowed size that together overflow a report.
    std::vector<uint8_t> growing = {0x75, 0xFF, 0x96, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i) {
        growing.insert(growing.end(), {0x81, 0x03});
    }
    // 0x77 and 0x97 are four-byte Report Size and Report Count items of 0x10000. 0x96 0xFF 0xFF is
    // a count of 65535 at size 255. 0xB4 is Pop, 0x85 0x00 is Report ID 0 and 0x84 is a Report ID
    // with no data. The cut-off cases stop short of the data that their prefix bytes announce.
    const std::vector<Case> cases = {
        {"report size beyond any device", InCollection({0x77, 0x00, 0x00, 0x01, 0x00, 0x81, 0x02})},
        {"report count beyond any device",
         InCollection({0x75, 0x08, 0x97, 0x00, 0x00, 0x01, 0x00})},
        {"size times count overflows a report",
         InCollection({0x75, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02})},
        {"items add up past the longest report", InCollection(growing)},
        {"pop without push", InCollection({0xB4})},
        {"pushes beyond the stack", InCollection(pushes)},
        {"end of a collection never opened", {0xC0}},
        {"collection never closed", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}},
        {"collections nested too deep", nested},
        {"report ID 0", InCollection({0x85, 0x00})},
        {"report ID without data", InCollection({0x84})},
        {"item data cut off", {0x06, 0xF2}},
        {"four-byte item cut off", {0x27, 0xFF, 0xFF}},
        {"long item cut off", {0xFE, 0x05, 0x10, 0xAA}},
        {"long item header cut off", {0xFE, 0x05}},
    };
    for (const Case& c : cases) {
        const HidDescriptorInfo info = Parse(c.bytes);
        EXPECT_FALSE(info.Ok()) << c.what;
        // A rejected descriptor gives no collections at all, not the ones read before the fault.
        EXPECT_TRUE(info.collections.empty()) << c.what;
    }
}

TEST(HidReportDescriptor, NoCutOfTheReceiverDescriptorDeclaresACollection) {
    // Cut after the usage page (3) or the usage (6) it is a valid descriptor
    // of nothing; every other cut leaves an item or the collection open.
    for (size_t length = 1; length < kReceiverDescriptor.size(); ++length) {
        const std::vector<uint8_t> cut(kReceiverDescriptor.begin(),
                                       kReceiverDescriptor.begin() + long(length));
        const HidDescriptorInfo info = Parse(cut);
        EXPECT_TRUE(info.collections.empty()) << length;
        EXPECT_EQ(info.Ok(), length == 3 || length == 6) << length;
    }
}

TEST(HidReportDescriptor, FuzzSeedsParseWithinTheLimits) {
    // The fuzzer's seeds, run under the sanitizers of every test build.
    const QDir seeds(QStringLiteral(HALVORN_TEST_DATA "/../../fuzz/platform/corpus"));
    const QStringList names = seeds.entryList(QDir::Files);
    // An empty or moved corpus fails here rather than passing with no seeds run.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        const HidDescriptorInfo info = Parse(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(info.Ok()) << name.toStdString() << ": " << info.error;
        // Each seed must declare at least one collection, not merely parse.
        EXPECT_FALSE(info.collections.empty()) << name.toStdString();
    }
}

TEST(HidReportDescriptor, ValueCapsStopAtTheLimit) {
    // One value item with more usages than a HID stack reports capabilities.
    std::vector<uint8_t> items = {0x75, 0x08, 0x95, 0x01};
    for (int i = 0; i < kMaxValueCaps + 100; ++i) {
        items.insert(items.end(), {0x09, 0x01});
    }
    items.insert(items.end(), {0x81, 0x02});
    const HidDescriptorInfo info = Parse(InCollection(items));
    ASSERT_TRUE(info.Ok()) << info.error;
    EXPECT_EQ(info.collections[0].inputValueReportIds.size(), size_t(kMaxValueCaps));
    // One field of 8 bits is 1 byte, plus the ID byte that is counted even without report IDs,
    // giving 2; the extra usages add no length.
    EXPECT_EQ(info.collections[0].inputReportByteLength, 2);
}

} // namespace
} // namespace halvorn
