/*
 * Pins down the 2020-byte profile record layout, its checksum and value conversions, the table of
 * built-in function templates, how FunctionRecord stores events, and the ProfileStore helpers that
 * edit records. Factory profiles are compared with the fixture files byte for byte, then single
 * fields are checked at their offsets. The template test rebuilds each template's event bytes from
 * its own table, so a change on either side shows up as a mismatch.
 */
#include "profiles/ProfileRecord.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

using test::ToByteArray;

TEST(ProfileRecord, FactoryProfilesMatchTheFixturesByteForByte) {
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QByteArray expected =
            test::ReadAll(test::FixturePath(("Default" + std::to_string(i + 1) + ".pro").c_str()));
        ASSERT_EQ(expected.size(), 2020);
        const ProfileRecord record = FactoryProfile(i);
        EXPECT_EQ(ToByteArray(record.Bytes()), expected);
        EXPECT_TRUE(record.ChecksumValid());
    }
}

TEST(ProfileRecord, FactoryProfileFields) {
    const ProfileRecord p = FactoryProfile(2);
    EXPECT_EQ(p.Name(), QStringLiteral("Default3"));
    EXPECT_EQ(p.ProfileColour(), (ColourLevels{0, 9, 9}));
    EXPECT_EQ(p.CurrentStage(), 1);
    EXPECT_EQ(p.Stage(1).Dpi(), 1000);
    EXPECT_EQ(p.Stage(5).Colour(), (ColourLevels{0, 9, 9}));
    // 0x44BF is the checksum stored in factory profile 2.
    EXPECT_EQ(p.StoredChecksum(), 0x44BF);
    EXPECT_EQ(p.DoubleClickTime(), 550);
    EXPECT_EQ(p.WheelLines(), 3);
    EXPECT_EQ(p.PointerSpeed(), 10);
    for (int n = 0; n < ButtonCount; ++n) {
        const FunctionRecord f = p.Button(n).function;
        // Each factory button holds its default template with that button's index written in; the
        // template itself carries index 0.
        FunctionRecord expected = FunctionTemplate(DefaultButtonTemplates[std::size_t(n)]);
        expected.SetButtonIndex(static_cast<uint8_t>(n));
        EXPECT_EQ(f, expected) << n;
    }
}

TEST(ProfileRecord, ChecksumStartsAt3851AndWraps) {
    ProfileRecord zero;
    // An all-zero record sums to the starting value 0x3851.
    EXPECT_EQ(ProfileChecksum(zero), 0x3851);

    std::array<uint8_t, ProfileRecord::Size> bytes{};
    bytes.fill(0xFF); // 0x3851 + 2018 * 255 = 0x8126F: wraps to 0x126F
    const ProfileRecord full(bytes);
    // Only the low 16 bits of the sum are kept, and the 0xFF bytes in the stored checksum cannot
    // equal 0x126F, so the record is invalid.
    EXPECT_EQ(ProfileChecksum(full), 0x126F);
    EXPECT_FALSE(full.ChecksumValid());
}

TEST(ProfileRecord, MultiByteFieldsAreLittleEndianAtTheirOffsets) {
    ProfileRecord p;
    p.SetPointerSpeed(-2);
    p.SetDoubleClickTime(0x01020304);
    p.SetWheelLines(7);
    const auto& b = p.Bytes();
    // Pointer speed -2 is stored as the four bytes FE FF FF FF from 2004 on; double-click time
    // 0x01020304 fills 2009..2012 lowest byte first; wheel lines is the single byte at 2013.
    EXPECT_EQ(b[2004], 0xFE);
    EXPECT_EQ(b[2007], 0xFF);
    EXPECT_EQ(b[2009], 0x04);
    EXPECT_EQ(b[2012], 0x01);
    EXPECT_EQ(b[2013], 7);
    EXPECT_EQ(p.PointerSpeed(), -2);
    EXPECT_EQ(p.DoubleClickTime(), 0x01020304);
}

TEST(ProfileRecord, NameIsCutTo20CharactersWithATerminator) {
    ProfileRecord p;
    p.SetName(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    // A name is UTF-16 with room for 20 units in bytes 0..39; the terminator at 40..41 stays zero
    // even when the input is longer.
    EXPECT_EQ(p.Name(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(p.Bytes()[40], 0);
    EXPECT_EQ(p.Bytes()[41], 0);
    p.SetName(QStringLiteral("Ünïcode"));
    EXPECT_EQ(p.Name(), QStringLiteral("Ünïcode"));
}

TEST(ProfileRecord, ButtonSlotsLieAt1084Plus88PerButton) {
    ProfileRecord p;
    ButtonSlot slot;
    slot.details.SetName(QStringLiteral("M"));
    slot.function.SetCategory(CategoryMacro);
    p.SetButton(9, slot);
    // Slot 9 starts at 1084 + 88 * 9 = 1876; the first byte of the name is at offset 0 and the
    // function's category at offset 37.
    EXPECT_EQ(p.Bytes()[1084 + 88 * 9], 'M');
    EXPECT_EQ(p.Bytes()[1084 + 88 * 9 + 37], CategoryMacro);
    EXPECT_EQ(p.Button(9), slot);
    EXPECT_EQ(p.Button(10), ButtonSlot{}); // out of range reads nothing
}

TEST(ProfileRecord, ReportRateHz) {
    // Codes 1, 2, 4 and 8 give 125, 250, 500 and 1000 Hz; any other code, such as 3 or 0, reads as
    // 500.
    const std::pair<int, int> cases[] = {{1, 125},  {2, 250}, {4, 500},
                                         {8, 1000}, {3, 500}, {0, 500}};
    for (const auto& [code, hz] : cases)
        EXPECT_EQ(ReportRateHz(static_cast<uint8_t>(code)), hz) << code;
}

TEST(ProfileRecord, ColourLevelConversions) {
    // Levels are clamped to 0..9 and rounded when scaled to 0..255: level 4 gives 4 * 255 / 9 =
    // 113.3, so 113, and level 8 gives 226.7, so 227.
    const std::pair<int, int> toComponent[] = {{0, 0},   {4, 113},   {8, 227},
                                               {9, 255}, {200, 255}, {-1, 0}};
    for (const auto& [level, component] : toComponent)
        EXPECT_EQ(LevelToComponent(level), component) << level;
    // The reverse direction rounds down: 28 * 9 / 255 = 0.99 gives 0, and 254 gives 8.96, so 8.
    // Values outside 0..255 clamp to 0 or 9.
    const std::pair<int, int> toLevel[] = {{255, 9}, {254, 8},  {28, 0}, {29, 1},
                                           {0, 0},   {1000, 9}, {-5, 0}};
    for (const auto& [component, level] : toLevel)
        EXPECT_EQ(ComponentToLevel(component), level) << component;
}

// The template table as a second, independent statement of the built-in
// functions: category, function index, single key and events ('+' press,
// '-' release, key numbers).
struct TemplateRow {
    TemplateId id;
    int category;
    int functionIndex;
    int singleKey;
    std::vector<std::pair<int, bool>> events;
};

// The four events of a two-key shortcut: modifier down, key down, key up, modifier up.
std::vector<std::pair<int, bool>> Shortcut(int modifier, int key) {
    return {{modifier, true}, {key, true}, {key, false}, {modifier, false}};
}

TEST(FunctionTemplates, TableIsExactlyAsDocumented) {
    // Key numbers of the modifiers and the left mouse button that the rows use.
    constexpr int Ctrl = 127, Alt = 131, Win = 133, Left = 135;
    const std::vector<TemplateRow> rows = {
        {TemplateId::MacroManagement, 7, 7, 0, {}},
        {TemplateId::KeyboardRepeat, 3, 17, 0, {}},
        {TemplateId::HotKey, 2, 19, 0, {}},
        {TemplateId::MouseBtnLeft, 0, 13, 135, {}},
        {TemplateId::MouseBtnRight, 0, 14, 136, {}},
        {TemplateId::MouseBtnMid, 0, 15, 137, {}},
        {TemplateId::MouseBtn4B, 0, 20, 138, {}},
        {TemplateId::MouseBtn5F, 0, 21, 139, {}},
        {TemplateId::MouseBtnLDBClick,
         0,
         16,
         0,
         {{Left, true}, {Left, false}, {Left, true}, {Left, false}}},
        {TemplateId::MediaCenter, 4, 22, 124, {}},
        {TemplateId::PreviousTrack, 4, 23, 122, {}},
        {TemplateId::NextTrack, 4, 24, 123, {}},
        {TemplateId::PlayPause, 4, 25, 120, {}},
        {TemplateId::Stop, 4, 26, 121, {}},
        {TemplateId::Mute, 4, 27, 117, {}},
        {TemplateId::VolInc, 4, 28, 119, {}},
        {TemplateId::VolDec, 4, 29, 118, {}},
        {TemplateId::Copy, 5, 36, 0, Shortcut(Ctrl, 3)},
        {TemplateId::Cut, 5, 37, 0, Shortcut(Ctrl, 24)},
        {TemplateId::New, 5, 38, 0, Shortcut(Ctrl, 14)},
        {TemplateId::Open, 5, 39, 0, Shortcut(Ctrl, 15)},
        {TemplateId::Paste, 5, 40, 0, Shortcut(Ctrl, 22)},
        {TemplateId::Print, 5, 41, 0, Shortcut(Ctrl, 16)},
        {TemplateId::Repeat, 5, 42, 0, Shortcut(Ctrl, 25)},
        {TemplateId::Save, 5, 43, 0, Shortcut(Ctrl, 19)},
        {TemplateId::SelectAll, 5, 44, 0, Shortcut(Ctrl, 1)},
        {TemplateId::Cancel, 5, 45, 0, Shortcut(Ctrl, 26)},
        {TemplateId::MyComputer, 6, 46, 125, {}},
        {TemplateId::ACHome, 6, 47, 115, {}},
        {TemplateId::CloseWindow, 6, 48, 0, Shortcut(Alt, 72)},
        {TemplateId::Search, 6, 49, 0, Shortcut(Ctrl, 6)},
        {TemplateId::Max,
         6,
         50,
         0,
         {{Alt, true}, {57, true}, {57, false}, {Alt, false}, {24, true}, {24, false}}},
        {TemplateId::Min,
         6,
         51,
         0,
         {{Alt, true}, {57, true}, {57, false}, {Alt, false}, {14, true}, {14, false}}},
        {TemplateId::Desktop, 6, 52, 0, Shortcut(Win, 4)},
        {TemplateId::Execute, 6, 53, 0, Shortcut(Win, 18)},
        {TemplateId::WindowMail, 6, 58, 116, {}},
        {TemplateId::WindowWebSearch, 6, 59, 113, {}},
        {TemplateId::WindowFiles, 6, 60, 0, Shortcut(Alt, 6)},
        {TemplateId::KeyCtrl, 5, 62, 127, {}},
        {TemplateId::KeyAlt, 5, 63, 131, {}},
        {TemplateId::KeyShift, 5, 64, 129, {}},
        {TemplateId::WindowGUI, 5, 57, 133, {}},
        {TemplateId::DpiInc, 8, 31, 0, {}},
        {TemplateId::DpiDec, 8, 32, 0, {}},
        {TemplateId::FireKey, 8, 4, 0, {}},
        {TemplateId::KeyDisable, 8, 56, 0, {{0, false}}},
    };
    // The table must cover every template, in TemplateId order.
    ASSERT_EQ(rows.size(), std::size_t(FunctionTemplateCount));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TemplateRow& row = rows[r];
        SCOPED_TRACE(r);
        ASSERT_EQ(static_cast<std::size_t>(row.id), r);
        const FunctionRecord& t = FunctionTemplate(row.id);
        EXPECT_EQ(t.CategoryByte(), row.category);
        EXPECT_EQ(t.FunctionIndex(), row.functionIndex);
        EXPECT_EQ(t.SingleKey(), row.singleKey);
        EXPECT_EQ(t.ButtonIndex(), 0);
        EXPECT_EQ(t.EventCount(), row.events.size());
        // The check byte is the event count XORed with 0x5A; for example, Copy's four events give
        // 4 ^ 0x5A = 0x5E.
        EXPECT_EQ(t.CheckByte(), row.events.size() ^ 0x5A);
        // Expected image of bytes 6..50 built from the events alone.
        std::array<uint8_t, 45> tail{};
        for (std::size_t i = 0; i < row.events.size(); ++i) {
            tail[5 + i] = static_cast<uint8_t>(row.events[i].first);
            if (row.events[i].second)
                tail[i / 8] = static_cast<uint8_t>(tail[i / 8] | (1u << (i % 8)));
        }
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), t.Bytes().begin() + 6));
    }
    // Copy (Ctrl+C) presses Ctrl and C first: bits 0 and 1 of byte 6.
    EXPECT_EQ(FunctionTemplate(TemplateId::Copy).Bytes()[6], 0x03);
}

TEST(FunctionRecord, AppendEventStopsAt40AndNeverReadsPastTheRecord) {
    FunctionRecord r;
    // Of the 41 appends the last is dropped, because a record holds 40 events. Event i has key i +
    // 1 and is a press when i is even, so event 38 is a press and event 39 releases key 40.
    for (int i = 0; i < 41; ++i)
        AppendEvent(r, static_cast<KeyIndex>(i + 1), i % 2 == 0);
    EXPECT_EQ(r.EventCount(), 40);
    EXPECT_EQ(r.EventKey(39), 40);
    EXPECT_TRUE(r.EventIsPress(38));
    EXPECT_FALSE(r.EventIsPress(39));
    const FunctionRecord before = r;
    AppendEvent(r, 99, true);
    EXPECT_EQ(r, before);

    // A damaged count: readers stop at the record's end.
    r.SetEventCount(200);
    // StoredEventCount clamps the raw count to 40, while EventCount reports the raw byte.
    EXPECT_EQ(r.StoredEventCount(), 40);
    EXPECT_EQ(r.EventKey(40), 0);
    EXPECT_FALSE(r.EventIsPress(100));
    AppendEvent(r, 1, true); // ignored, not written past byte 50
    EXPECT_EQ(r.EventCount(), 200);
}

TEST(FunctionRecord, ClearEventsKeepsCategoryFunctionAndSingleKey) {
    FunctionRecord r = FunctionTemplate(TemplateId::Copy);
    r.SetSingleKey(5);
    r.SetButtonIndex(7);
    // ClearEvents zeroes every byte from 3 on, button index and event data included, and keeps
    // only the first three.
    ClearEvents(r);
    EXPECT_EQ(r.Category(), CategoryEdit);
    EXPECT_EQ(r.FunctionIndex(), 36);
    EXPECT_EQ(r.SingleKey(), 5);
    for (std::size_t i = 3; i < FunctionRecord::Size; ++i)
        EXPECT_EQ(r.Bytes()[i], 0) << i;
}

TEST(ProfileStore, FactoryResetAndBusyNesting) {
    ProfileStore store;
    for (int i = 0; i < 5; ++i)
        store.Profile(i).SetName(QStringLiteral("edited"));

    // Index 2 resets profile 2 alone; 5 is out of range and does nothing; -1 resets all five.
    FactoryReset(store, 2);
    EXPECT_EQ(store.Profile(2), FactoryProfile(2));
    EXPECT_EQ(store.Profile(1).Name(), QStringLiteral("edited"));
    FactoryReset(store, 5); // above 4: nothing
    EXPECT_EQ(store.Profile(4).Name(), QStringLiteral("edited"));
    FactoryReset(store, -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.Profile(i), FactoryProfile(i));

    EXPECT_FALSE(store.ProfileBusy());
    {
        // A BusyScope marks the store busy while it lives and restores the earlier state when it
        // ends, so the store stays busy until the outermost scope closes.
        const ProfileStore::BusyScope outer(store);
        {
            const ProfileStore::BusyScope inner(store);
            EXPECT_TRUE(store.ProfileBusy());
        }
        EXPECT_TRUE(store.ProfileBusy()); // the inner scope restores "busy"
        // FactoryReset does not clear the busy state.
        FactoryReset(store, 0);
        EXPECT_TRUE(store.ProfileBusy());
    }
    EXPECT_FALSE(store.ProfileBusy());
}

TEST(ProfileStore, IndicesOutsideTheirRangesAreIgnored) {
    ProfileStore store;
    store.SetStartProfile(7); // an unchecked config value must not reach the records
    EXPECT_EQ(store.ShownProfile(), 0);
    EXPECT_EQ(store.CurrentProfile(), 0);
    SetShownProfile(store, 3);
    EXPECT_EQ(store.ShownProfile(), 3);
    // 5 and -1 are both out of range and leave the shown profile at 3.
    SetShownProfile(store, 5);
    SetShownProfile(store, -1);
    EXPECT_EQ(store.ShownProfile(), 3);
}

TEST(ProfileStore, AssignTemplateReplacesOnlyTheFunction) {
    ProfileStore store;
    SetShownProfile(store, 1);
    ButtonSlot slot = store.Shown().Button(2);
    slot.details.SetName(QStringLiteral("old macro"));
    store.Shown().SetButton(2, slot);

    // AssignTemplate writes into the shown profile; it replaces the slot's function and keeps its
    // details, such as the name.
    AssignTemplate(store, 2, TemplateId::Copy);
    const ButtonSlot after = store.Profile(1).Button(2);
    EXPECT_EQ(after.function, FunctionTemplate(TemplateId::Copy));
    EXPECT_EQ(after.details.Name(), QStringLiteral("old macro"));
    EXPECT_EQ(store.Profile(0), FactoryProfile(0)); // other profiles untouched
}

TEST(ProfileStore, HasOtherClick) {
    ProfileRecord p = FactoryProfile(0); // only button 0 clicks
    // HasOtherClick(p, b) asks whether any button other than b carries a click; for b = 0 the only
    // clicking button is excluded.
    EXPECT_FALSE(HasOtherClick(p, 0));
    EXPECT_TRUE(HasOtherClick(p, 1));
    ButtonSlot slot = p.Button(0);
    slot.function = FunctionTemplate(TemplateId::Copy);
    p.SetButton(0, slot);
    // Once button 0's click is replaced by Copy, no button clicks, so the answer is false for
    // every b.
    for (int b = 0; b < ButtonCount; ++b)
        EXPECT_FALSE(HasOtherClick(p, b)) << b;
}

} // namespace
} // namespace halvorn
