// XInput2: the encoding of libinput's properties, and, on a real X server
// (Xvfb, run by the xinput_under_xvfb case), reading and writing device
// properties through the same calls. Xvfb's devices are not libinput's, so
// the speed and profile themselves cannot be set there: a FLOAT property
// Xvfb does have (the coordinate matrix) stands in for the speed.

#include "desktop/XInputProperties.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Xlib's macros (Status, Bool, None) clash with Qt's and GoogleTest's names:
// after them.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace halvorn {
namespace {

TEST(XInputEncoding, ProfileSpeedAndProductId) {
    using Items = std::vector<uint8_t>;
    EXPECT_EQ(AccelProfileItems(AccelProfile::Adaptive, 2), (Items{1, 0}));
    EXPECT_EQ(AccelProfileItems(AccelProfile::Flat, 2), (Items{0, 1}));
    // Newer drivers add a custom profile as a third item.
    EXPECT_EQ(AccelProfileItems(AccelProfile::Flat, 3), (Items{0, 1, 0}));
    EXPECT_TRUE(AccelProfileItems(AccelProfile::Flat, 1).empty());
    EXPECT_EQ(AccelProfileFromItems({0, 1, 0}), AccelProfile::Flat);
    EXPECT_EQ(AccelProfileFromItems({1, 0}), AccelProfile::Adaptive);
    EXPECT_EQ(AccelProfileFromItems({0, 0, 1}), std::nullopt);
    EXPECT_EQ(AccelProfileFromItems({1}), std::nullopt);

    // IEEE single precision bits: -0.111 and 0.2 as the driver stores them.
    EXPECT_EQ(FloatItem(1.0f), 0x3F800000u);
    EXPECT_EQ(FloatItem(-1.0f), 0xBF800000u);
    EXPECT_EQ(SpeedFromLibinput(FloatFromItem(FloatItem(float(LibinputSpeed(9))))), 9);

    const PointerDeviceIds ids{0x1209, 0x0001};
    EXPECT_TRUE(ProductIdMatches({0x1209, 0x0001}, ids));
    EXPECT_FALSE(ProductIdMatches({0x1209, 0x0002}, ids));
    EXPECT_FALSE(ProductIdMatches({0x06CB, 0x0001}, ids));
    EXPECT_FALSE(ProductIdMatches({0x1209}, ids));
}

class XInputServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Only on the test's own server: these cases change device properties.
        if (qEnvironmentVariableIsEmpty("HALVORN_PRIVATE_X"))
            GTEST_SKIP() << "runs on the test's own Xvfb only";
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            GTEST_SKIP() << "no X display";
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (devices[i].use == XISlavePointer && pointer_ < 0)
                pointer_ = devices[i].deviceid;
        }
        XIFreeDeviceInfo(devices);
        if (pointer_ < 0)
            GTEST_SKIP() << "no pointer device";
    }
    void TearDown() override {
        if (display_)
            XCloseDisplay(display_);
    }
    Display* display_ = nullptr;
    int pointer_ = -1;
};

TEST_F(XInputServer, FloatPropertiesAreWrittenAndReadBackItemByItem) {
    const char* matrix = "Coordinate Transformation Matrix";
    const auto before = ReadItems32(display_, pointer_, matrix);
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->size(), 9u);
    std::vector<uint32_t> scaled = *before;
    scaled[0] = FloatItem(float(LibinputSpeed(12)));
    ASSERT_TRUE(WriteItems32(display_, pointer_, matrix, scaled));
    const auto after = ReadItems32(display_, pointer_, matrix);
    ASSERT_TRUE(after.has_value());
    EXPECT_FLOAT_EQ(FloatFromItem((*after)[0]), 0.2f);
    EXPECT_EQ(SpeedFromLibinput(FloatFromItem((*after)[0])), 12);
    EXPECT_TRUE(WriteItems32(display_, pointer_, matrix, *before));
    // 8-bit items go as bytes, and a device that is not there is refused.
    EXPECT_TRUE(ReadItems8(display_, pointer_, "Device Enabled").has_value());
    EXPECT_FALSE(WriteItems32(display_, 250, matrix, scaled));
    EXPECT_FALSE(ReadItems32(display_, pointer_, "No Such Property").has_value());
}

TEST_F(XInputServer, ServerWithoutTheReceiverKeepsTheSettingsInTheFile) {
    // Xvfb's pointer has neither the receiver's IDs nor libinput's properties.
    EXPECT_TRUE(FindLibinputPointers(display_, {0x1209, 0x0001}).isEmpty());
    QTemporaryDir dir;
    qputenv("HALVORN_POINTER_BACKEND", "x11");
    auto store = CreatePointerSettings(dir.path() + "/pointer.ini", {0x1209, 0x0001});
    qunsetenv("HALVORN_POINTER_BACKEND");
    EXPECT_EQ(store->DesktopName(), "X11");
    EXPECT_TRUE(store->ReachesDesktop(PointerSetting::Speed));
    EXPECT_FALSE(store->ReachesDesktop(PointerSetting::DoubleClickTime));
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 16, 550, 3}), PointerChanges{});
    EXPECT_TRUE(store->Error().contains("no libinput pointer device 1209:0001"))
        << store->Error().toStdString();
    auto file = CreateFilePointerSettings(dir.path() + "/pointer.ini");
    EXPECT_EQ(file->Speed(), 16);
    EXPECT_EQ(file->Acceleration()->acceleration, 0);
}

} // namespace
} // namespace halvorn
