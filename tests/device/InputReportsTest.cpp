// Input reports: stage reports, battery reports, what is dropped.

#include "DeviceFixture.h"

#include "settings/Settings.h"

#include <QFile>

using namespace halvorn;
using namespace halvorn::test;

namespace {

// Report hands a raw input report straight to the link's input handler as if it came from the
// receiver, skipping the simulator's latency.
class InputReportsTest : public DeviceFixture {
protected:
    void Report(uint8_t code, uint8_t value) {
        link->input.HidCtrlDeviceData(*receiverDevice, SimMouse::InputReport(code, value));
    }
    QString DpiFile() const { return home.filePath("currentDpi.ini"); }
    // StoredDpi reads the stage saved in the home folder's settings, and whether DpiFile exists
    // shows whether a stage was written at all.
    int StoredDpi() const { return ReadDpiStage(SettingsFiles::InFolder(home.path(), {})); }
};

TEST_F(InputReportsTest, StageReportFollowsTheMouseAndConfirms) {
    int refreshes = 0;
    QObject::connect(&link->events, &DeviceEvents::StageChangedByMouse, [&] { ++refreshes; });
    // With confirmations withheld the upload keeps waiting for one, so ResendNeeded stays true
    // until the stage report below confirms it.
    receiverDevice->Mouse().faults.neverConfirm = true;
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
    ASSERT_TRUE(link->upload.ResendNeeded());

    receiverDevice->PressDpiButton(+1); // stage 1 -> 2
    ASSERT_TRUE(RunUntil([&] { return store.Current().CurrentStage() == 2; }));
    EXPECT_EQ(store.LastDpiStage(), 2);
    EXPECT_EQ(StoredDpi(), 2);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(link->upload.ResendNeeded()); // names the current stage: confirms

    // The same stage again writes nothing.
    QFile::remove(DpiFile());
    // Removing the file first lets its absence prove that the repeated stage 2 wrote nothing.
    Report(0x76, 2);
    EXPECT_FALSE(QFile::exists(DpiFile()));
    // A stage of 6 or more changes nothing.
    Report(0x76, 6);
    EXPECT_EQ(store.Current().CurrentStage(), 2);
    EXPECT_FALSE(QFile::exists(DpiFile()));
}

// While the store is busy, a report naming stage 4 changes nothing, yet one naming the current
// stage 3 still confirms the upload. Afterwards neither the current stage nor a stored stage has
// changed.
TEST_F(InputReportsTest, StageReportWhileProfilesAreBusyOnlyConfirms) {
    store.Current().SetCurrentStage(3);
    {
        ProfileStore::BusyScope busy(store);
        link->upload.UploadSettings(false);
        ASSERT_TRUE(link->upload.ResendNeeded());
        Report(0x76, 4); // another stage: ignored entirely
        EXPECT_TRUE(link->upload.ResendNeeded());
        Report(0x76, 3);
        EXPECT_FALSE(link->upload.ResendNeeded());
    }
    EXPECT_EQ(store.Current().CurrentStage(), 3);
    EXPECT_EQ(store.LastDpiStage(), -1);
    EXPECT_FALSE(QFile::exists(DpiFile()));
}

TEST_F(InputReportsTest, ForeignAndMalformedReportsAreDropped) {
    int shows = 0;
    QObject::connect(&link->events, &DeviceEvents::BatteryChanged, [&] { ++shows; });
    SimHidDevice* other = AddReceiver(false);
    const std::vector<std::pair<HidDevice*, QByteArray>> dropped = {
        {other, SimMouse::InputReport(0x75, 230)},                  // not the receiver
        {receiverDevice, SimMouse::InputReport(0x75, 230).left(5)}, // short
        {receiverDevice, SimMouse::InputReport(0x75, 230) + QByteArray(1, '\0')}, // long
        {receiverDevice, QByteArray::fromHex("047500000000")},                    // other report ID
        {receiverDevice, QByteArray()},
    };
    for (const auto& [device, report] : dropped)
        link->input.HidCtrlDeviceData(*device, report);
    EXPECT_EQ(link->battery.Reading(), -1);
    EXPECT_EQ(shows, 0);

    // A well-formed battery report of 240 sets the reading, which with the default thresholds (low
    // 212, full 255) gives picture 5.
    receiverDevice->Mouse().SetBattery(240);
    receiverDevice->SendBatteryReport();
    ASSERT_TRUE(RunUntil([&] { return shows == 1; }));
    EXPECT_EQ(link->battery.Reading(), 240);
    EXPECT_EQ(link->battery.PictureNumber(), 5);

    // Arrival clears the reading, unplug keeps it.
    sim.Unplug(other);
    sim.Unplug(receiverDevice);
    EXPECT_EQ(link->battery.Reading(), 240);
    // Announcing a receiver is the arrival that resets the reading to -1.
    AddReceiver(true);
    EXPECT_EQ(link->battery.Reading(), -1);
}

} // namespace
