// The byte layouts of the upload: buttons, lighting, stages.

#include "DeviceFixture.h"

#include "device/UploadCommands.h"
#include "profiles/FunctionTemplates.h"

using namespace halvorn;
using halvorn::test::Cmd;

namespace {

struct ButtonCase {
    const char* name;
    TemplateId id;
    int button;
    std::vector<DeviceCommand> expected;
};

TEST(UploadCommands, TemplatesBecomeTheDocumentedCommands) {
    const std::vector<ButtonCase> cases = {
        {"Copy on button 6",
         TemplateId::Copy,
         6,
         {Cmd(0x51, 0, 6, 4, 0x5E, 0x03), Cmd(0x51, 4, 0, 0, 0, 0), Cmd(0x51, 8, 58, 48, 48, 58),
          Cmd(0x52, 0x80)}},
        {"Double Click on button 0",
         TemplateId::MouseBtnLDBClick,
         0,
         {Cmd(0x51, 0, 0, 4, 0x5E, 0x05), Cmd(0x51, 4, 0, 0, 0, 0),
          Cmd(0x51, 8, 181, 181, 181, 181), Cmd(0x52, 0x80)}},
        {"Click on button 0", TemplateId::MouseBtnLeft, 0, {Cmd(0x53, 0, 0xFF, 0xA5, 181, 0)}},
        {"DPI + on button 4", TemplateId::DpiInc, 4, {Cmd(0x53, 4, 0, 0, 0, 0)}},
        {"DPI + on another button is still native",
         TemplateId::DpiInc,
         7,
         {Cmd(0x53, 7, 0, 0, 0, 0)}},
        {"Disable on button 2",
         TemplateId::KeyDisable,
         2,
         {Cmd(0x51, 0, 2, 1, 0x5B, 0), Cmd(0x51, 4, 0, 0, 0, 0), Cmd(0x51, 8, 0, 0, 0, 0),
          Cmd(0x52, 0x80)}},
        // Six events: the last chunk is filled up with zeros.
        {"Maximized on button 1",
         TemplateId::Max,
         1,
         {Cmd(0x51, 0, 1, 6, 6 ^ 0x5A, 0x13), Cmd(0x51, 4, 0, 0, 0, 0),
          Cmd(0x51, 8, 60, 61, 61, 60), Cmd(0x51, 12, 47, 47, 0, 0), Cmd(0x52, 0x80)}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A stale ButtonIndex and CheckByte in the stored record do not matter.
        FunctionRecord record = FunctionTemplate(c.id);
        record.SetButtonIndex(9);
        record.SetCheckByte(0x77);
        EXPECT_EQ(ButtonCommands(record, c.button), c.expected);
    }
}

TEST(UploadCommands, DamagedEventCountNeverReadsPastTheRecord) {
    FunctionRecord record;
    record.SetEventCount(200); // only a damaged file holds this
    for (int i = 0; i < MaxEvents; ++i)
        record.SetEvent(i, KeyA, i % 2 == 0);
    const std::vector<DeviceCommand> commands = ButtonCommands(record, 3);
    ASSERT_EQ(commands.size(), 13u); // 12 chunks of a 48-byte block and the end
    EXPECT_EQ(commands[0], Cmd(0x51, 0, 3, 40, 40 ^ 0x5A, 0x55));
    EXPECT_EQ(commands[11], Cmd(0x51, 44, 31, 31, 31, 31));
    EXPECT_EQ(commands[12], Cmd(0x52, 0x80));
}

TEST(UploadCommands, KeyNumbersOutsideTheTableAreSentAsZero) {
    FunctionRecord record;
    record.SetSingleKey(250);
    EXPECT_EQ(ButtonCommands(record, 0),
              std::vector<DeviceCommand>{Cmd(0x53, 0, 0xFF, 0xA5, 0, 0)});
    FunctionRecord seq;
    AppendEvent(seq, 143, true);
    EXPECT_EQ(ButtonCommands(seq, 0).at(2), Cmd(0x51, 8, 0, 0, 0, 0));
}

TEST(UploadCommands, LightingBytes) {
    struct Case {
        uint8_t wake, mode, speed, brightness, light, breathing;
    };
    const Case cases[] = {
        {1, 0, 0, 2, 0x0A, 0x00}, // wake on motion, standard, brightness 2
        {0, 1, 0, 1, 0x01, 0x00}, // breathing without a speed is standard lighting
        {0, 1, 2, 1, 0x04, 0x20}, // breathing: light code 4 with the breath code
        {1, 1, 3, 0, 0x0C, 0x40}, {0, 0, 3, 3, 0x04, 0x00}, // standard ignores the breathing speed
        {0, 0, 0, 9, 0x04, 0x00},                           // out-of-range values are limited to 3
        {0, 7, 9, 0, 0x04, 0x40},
    };
    for (const Case& c : cases) {
        const LightingBytes b = LightingFor(c.wake, c.mode, c.speed, c.brightness);
        EXPECT_EQ(b.light, c.light)
            << int(c.wake) << int(c.mode) << int(c.speed) << int(c.brightness);
        EXPECT_EQ(b.breathing, c.breathing);
    }
}

TEST(UploadCommands, StagesAndDpiCodes) {
    EXPECT_EQ(StageOrder(2), (std::vector<int>{0, 1, 3, 4, 5, 2}));
    EXPECT_EQ(StageOrder(0), (std::vector<int>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(StageOrder(9), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    const uint8_t codes[] = {5, 4, 0, 1, 2, 3, 3};
    for (uint8_t i = 0; i < 7; ++i)
        EXPECT_EQ(DeviceDpiCode(i), codes[i]);
    EXPECT_EQ(StageCommand(3, 9, 4, 0, 1), Cmd(0xB2, 3, 9, 4, 0, 4));
}

} // namespace
