// Apply: the command sequence, its failures and the resend cycle, through the
// simulated mouse.

#include "DeviceFixture.h"
#include "ExpectedMouseState.h"

#include "platform/PointerSettings.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileFiles.h"

#include <QDir>
#include <QFile>

using namespace halvorn;
using namespace halvorn::test;

namespace {

std::vector<DeviceCommand> FactoryButtons() {
    // Click, Right Click, Middle, DPI -, DPI +, ALT, CTRL, SHIFT, HOME, Fire Key.
    return {Cmd(0x53, 0, 0xFF, 0xA5, 181, 0), Cmd(0x53, 1, 0xFF, 0xA5, 182, 0),
            Cmd(0x53, 2, 0xFF, 0xA5, 183, 0), Cmd(0x53, 3, 0, 0, 0, 0),
            Cmd(0x53, 4, 0, 0, 0, 0),         Cmd(0x53, 5, 0xFF, 0xA5, 60, 0),
            Cmd(0x53, 6, 0xFF, 0xA5, 58, 0),  Cmd(0x53, 7, 0xFF, 0xA5, 44, 0),
            Cmd(0x53, 8, 0xFF, 0xA5, 156, 0), Cmd(0x53, 9, 0, 0, 0, 0)};
}

TEST_F(DeviceFixture, FactoryProfileUploadsButtonsSettingsAndStagesThenTheFinalSettings) {
    bool finalSent = false;
    link->upload.OnSettingsSent = [&](bool final, bool ok) {
        finalSent |= final && ok;
    };
    SetShownProfile(store, 2);
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);

    std::vector<DeviceCommand> expected = FactoryButtons();
    // Breathing at speed 2, key wake-up: light code 4, breath code 0x20; the
    // report rate waits for the confirmation. Profile 3's colour on every
    // stage, the current stage 1 last.
    expected.push_back(Cmd(0x31, 4, 0x04, 0x20, 0, 0));
    for (auto [stage, dpi] : {std::pair{0, 5}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {1, 4}})
        expected.push_back(Cmd(0xB2, uint8_t(stage), 0, 9, 9, uint8_t(dpi)));
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(link->upload.ResendNeeded());
    EXPECT_TRUE(link->upload.ResendScheduled());
    EXPECT_EQ(store.CurrentProfile(), 2);

    // The mouse confirms; the next tick sends the real report rate and ends.
    ASSERT_TRUE(RunUntil([&] { return finalSent; }));
    expected.push_back(Cmd(0x31, 1, 0x04, 0x20, 0, 0));
    const std::vector<DeviceCommand> all = Sent();
    EXPECT_EQ(all.back(), expected.back());
    EXPECT_FALSE(link->upload.ResendNeeded());
    EXPECT_FALSE(link->upload.ResendScheduled());
    EXPECT_EQ(ProfilePart(receiverDevice->Mouse().State()),
              ExpectedMouseState(store.Profile(2), false));
}

TEST_F(DeviceFixture, StageOrderColoursAndLightByteFollowTheProfile) {
    settings.dpiIndicator = 1;
    ProfileRecord& p = store.Shown();
    p.SetCurrentStage(2);
    p.SetLightMode(0);
    p.SetWakeMode(1);
    p.SetBrightness(2);
    p.SetReportRate(8);
    AssignTemplate(store, 6, TemplateId::Copy);
    AssignTemplate(store, 2, TemplateId::KeyDisable);
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);

    std::vector<DeviceCommand> settings;
    for (const DeviceCommand& c : Sent()) {
        if (c.Code() == 0x31 || c.Code() == 0xB2)
            settings.push_back(c);
    }
    const std::vector<DeviceCommand> expected = {
        Cmd(0x31, 4, 0x0A, 0, 0, 0), Cmd(0xB2, 0, 9, 0, 0, 5), Cmd(0xB2, 1, 9, 4, 0, 4),
        Cmd(0xB2, 3, 0, 9, 0, 1),    Cmd(0xB2, 4, 0, 0, 9, 2), Cmd(0xB2, 5, 0, 9, 9, 3),
        Cmd(0xB2, 2, 9, 9, 0, 0)};
    EXPECT_EQ(settings, expected);
    ASSERT_TRUE(
        RunUntil([&] { return !link->upload.ResendScheduled() && !link->upload.ResendNeeded(); }));
    EXPECT_EQ(ProfilePart(receiverDevice->Mouse().State()),
              ExpectedMouseState(store.Shown(), true));
}

TEST_F(DeviceFixture, FirstUnacknowledgedCommandEndsTheUploadAfterTheFilesWereSaved) {
    receiverDevice->Mouse().faults.noEchoForCommand = 4; // button 3
    SetShownProfile(store, 1);
    EXPECT_EQ(apply->ApplyProfile(), ApplyResult::Failed);
    const std::vector<DeviceCommand> sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(link->channel.LastCommand(), Cmd(0x53, 3, 0, 0, 0, 0));
    EXPECT_FALSE(link->upload.ResendScheduled());
    EXPECT_FALSE(store.ProfileBusy());
    for (int i = 0; i < ProfileCount; ++i)
        EXPECT_TRUE(QFile::exists(ProfileFilePath(home.path(), i))) << i;
    EXPECT_EQ(store.CurrentProfile(), 1);
}

TEST_F(DeviceFixture, MouseThatNeverConfirmsGetsTheSettingsAgainAndAgain) {
    receiverDevice->Mouse().faults.neverConfirm = true;
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
    const auto settingsCommands = [&] {
        std::vector<DeviceCommand> s;
        for (const DeviceCommand& c : Sent())
            if (c.Code() == 0x31 || c.Code() == 0xB2)
                s.push_back(c);
        return s;
    };
    ASSERT_TRUE(RunUntil([&] { return settingsCommands().size() >= 4 * 7; }));
    const std::vector<DeviceCommand> s = settingsCommands();
    for (size_t i = 0; i + 7 <= s.size(); i += 7) {
        EXPECT_EQ(s[i], Cmd(0x31, 4, 0x04, 0x20, 0, 0)) << i; // never the final rate
        EXPECT_EQ(s[i + 6].Code(), 0xB2);
    }
    EXPECT_TRUE(link->upload.ResendNeeded());

    // A resend that is not acknowledged ends the cycle.
    receiverDevice->Mouse().faults.silent = true;
    ASSERT_TRUE(
        RunUntil([&] { return !link->upload.ResendScheduled() && !link->upload.ResendRunning(); }));
    const size_t count = Sent().size();
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(Sent().size(), count);
    EXPECT_TRUE(link->upload.ResendNeeded());
}

// The mouse confirms once it holds all six stages. A quick mouse does so with
// the echo of the last stage command, or even ahead of it; that confirmation
// ends the cycle. One that comes while earlier stages are still going out
// does not: the mouse cannot hold them all yet.
TEST_F(DeviceFixture, AConfirmationCountsOnlyOnceTheLastStageCommandWasWritten) {
    const auto settingsCommands = [&] {
        std::vector<DeviceCommand> s;
        for (const DeviceCommand& c : Sent())
            if (c.Code() == 0x31 || c.Code() == 0xB2)
                s.push_back(c);
        return s;
    };
    const struct {
        const char* name;
        int confirmDelayMs;
        bool beforeEcho;
    } quick[] = {{"right behind the echo", 0, false}, {"ahead of the echo", 0, true}};
    for (const auto& row : quick) {
        SCOPED_TRACE(row.name);
        sim.ClearLog();
        receiverDevice->Mouse().confirmDelayMs = row.confirmDelayMs;
        receiverDevice->Mouse().faults.confirmBeforeEcho = row.beforeEcho;
        ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
        EXPECT_FALSE(link->upload.ResendNeeded());
        ASSERT_TRUE(RunUntil(
            [&] { return !link->upload.ResendScheduled() && !link->upload.ResendRunning(); }));
        // The settings and stages once, then the real report rate.
        const std::vector<DeviceCommand> s = settingsCommands();
        ASSERT_EQ(s.size(), 8u);
        EXPECT_EQ(s[0], Cmd(0x31, 4, 0x04, 0x20, 0, 0));
        EXPECT_EQ(s[7], Cmd(0x31, 1, 0x04, 0x20, 0, 0));
    }

    // Early: the confirmation arrives while the second stage command waits.
    sim.ClearLog();
    receiverDevice->Mouse().faults = {};
    receiverDevice->Mouse().faults.neverConfirm = true;
    bool sentEarly = false;
    link->channel.OnCommandDone = [&](const DeviceCommand& c, bool) {
        if (c.Code() == 0xB2 && !sentEarly) {
            sentEarly = true;
            receiverDevice->SendInputReport(SimMouse::InputReport(0x62, 0));
        }
    };
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
    EXPECT_TRUE(sentEarly);
    EXPECT_TRUE(link->upload.ResendNeeded());
    ASSERT_TRUE(RunUntil([&] { return settingsCommands().size() >= 14; }));
    EXPECT_EQ(settingsCommands()[7], Cmd(0x31, 4, 0x04, 0x20, 0, 0)); // sent again
}

TEST_F(DeviceFixture, UnplugStopsTheResendCycle) {
    receiverDevice->Mouse().faults.neverConfirm = true;
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
    sim.Unplug(receiverDevice);
    EXPECT_FALSE(link->upload.ResendScheduled());
    EXPECT_FALSE(link->upload.ResendNeeded());
}

TEST_F(DeviceFixture, ApplyDuringAResendRunsRightAfterIt) {
    receiverDevice->Mouse().faults.neverConfirm = true;
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
    std::optional<ApplyResult> nested;
    link->channel.OnCommandDone = [&](const DeviceCommand& c, bool) {
        // The user clicks Apply while the resend waits for an echo.
        if (!nested && link->upload.ResendRunning() && c.Code() == 0xB2)
            nested = apply->ApplyProfile();
    };
    const auto buttonCommands = [&] {
        size_t n = 0;
        for (const DeviceCommand& c : Sent())
            n += c.Code() == 0x53;
        return n;
    };
    ASSERT_TRUE(RunUntil([&] { return buttonCommands() == 20; }));
    EXPECT_EQ(nested, ApplyResult::Deferred);
}

} // namespace

namespace {

TEST_F(DeviceFixture, ApplySetsThePointerSettingsThatAreInRange) {
    std::unique_ptr<PointerSettings> pointer =
        CreateFilePointerSettings(home.filePath("pointer-settings.ini"));
    apply->SetPointerSettings(pointer.get());
    const int wheelBefore = pointer->WheelLines().value_or(-1);
    ProfileRecord& p = store.Shown();
    p.SetPointerSpeed(15);
    p.SetDoubleClickTime(300);
    p.SetWheelLines(25); // out of range: left as it is
    p.SetPointerPrecision(1);
    ASSERT_EQ(apply->ApplyProfile(), ApplyResult::Sent);
    EXPECT_EQ(pointer->Speed(), 15);
    EXPECT_EQ(pointer->DoubleClickTime(), 300);
    EXPECT_EQ(pointer->WheelLines().value_or(-1), wheelBefore);
    ASSERT_TRUE(pointer->Acceleration().has_value());
    EXPECT_NE(pointer->Acceleration()->acceleration, 0);
}

} // namespace

namespace {

// A desktop store that notes what the mouse had been sent when an Apply
// began to set it, and whether config.ini had been written by then.
class NotingPointerSettings final : public PointerSettings {
public:
    std::function<void()> onBegin;
    QString Where(PointerSetting) const override { return {}; }
    std::optional<PointerAcceleration> Acceleration() const override { return std::nullopt; }
    std::optional<int> Speed() const override { return std::nullopt; }
    std::optional<int> DoubleClickTime() const override { return std::nullopt; }
    std::optional<int> WheelLines() const override { return std::nullopt; }
    bool SetAcceleration(const PointerAcceleration&) override { return true; }
    bool SetSpeed(int) override { return true; }
    bool SetDoubleClickTime(int) override { return true; }
    bool SetWheelLines(int) override { return true; }
    void Begin() override { onBegin(); }
};

// The first command does not wait for an Apply's files: they are written in
// the pause after its echo, or after the upload when it ended at the first
// command; either way before Apply returns.
class ApplyFiles : public DeviceFixture {
protected:
    void Check(bool firstEchoed) {
        receiverDevice->Mouse().faults.noEchoForCommand = firstEchoed ? 0 : 1;
        const QString config = QDir(home.path()).filePath("config.ini");
        ASSERT_FALSE(QFile::exists(config));
        NotingPointerSettings pointer;
        std::vector<size_t> sentThen;
        bool configThen = false;
        pointer.onBegin = [&] {
            sentThen.push_back(Sent().size());
            configThen = QFile::exists(config);
        };
        apply->SetPointerSettings(&pointer);
        SetShownProfile(store, 1);
        EXPECT_EQ(apply->ApplyProfile(), firstEchoed ? ApplyResult::Sent : ApplyResult::Failed);
        apply->SetPointerSettings(nullptr);
        EXPECT_EQ(sentThen, std::vector<size_t>{1});
        EXPECT_TRUE(configThen);
        for (int i = 0; i < ProfileCount; ++i)
            EXPECT_TRUE(QFile::exists(ProfileFilePath(home.path(), i))) << i;
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().front(), FactoryButtons().front());
    }
};

TEST_F(ApplyFiles, WrittenInThePauseAfterTheFirstCommand) {
    Check(true);
}

TEST_F(ApplyFiles, WrittenAfterAnUploadThatEndedAtTheFirstCommand) {
    Check(false);
}

} // namespace
