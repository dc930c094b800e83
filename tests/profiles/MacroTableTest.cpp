/*
 * These tests cover the macro table and its file, config/macro.rux, an image of exactly 8804
 * bytes. The image holds a 2-byte count (low byte first), 100 records of 88 bytes and a 2-byte
 * checksum at the end. Loading refuses a wrong size, a bad checksum or a count over 100; it then
 * empties the table and rewrites the file as the empty table. A failed save leaves the old file as
 * it was. Records carry a name of at most 15 code units, repeat settings and up to 40 key events.
 */
#include "profiles/MacroTable.h"
#include "profiles/FunctionTemplates.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using test::ReadAll;
using test::ToByteArray;
using test::WriteAll;

// One press and one release of key on a fresh macro record.
ButtonSlot NamedMacro(const QString& name, KeyIndex key) {
    ButtonSlot record = NewMacroRecord();
    record.details.SetName(name);
    WriteMacroEvents(record.function, {MakeMacroEvent(key, true), MakeMacroEvent(key, false)});
    return record;
}

// key goes up by one per name, so no two macros are equal. Each record is stored at the index
// AddMacro returns.
MacroTable TableOf(std::initializer_list<const char*> names) {
    MacroTable table;
    KeyIndex key = 1;
    for (const char* name : names) {
        const int index = AddMacro(table);
        StoreMacro(table, index, NamedMacro(QString::fromLatin1(name), key++));
    }
    return table;
}

// The config folder is not made here. Tests that write a file first make it themselves, and a
// missing file makes the load create it.
class MacroFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.path();
        path = MacroFilePath(home);
    }
    QTemporaryDir dir;
    QString home;
    QString path;
};

// The table passed in already holds a macro, and the failed load empties it. The new file is 8802
// zero bytes (count and records) followed by the empty table's two checksum bytes.
TEST_F(MacroFileTest, MissingFileIsCreatedEmpty) {
    MacroTable table = TableOf({"left over"});
    EXPECT_FALSE(LoadMacros(table, home));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(path, home + QStringLiteral("/config/macro.rux"));
    const QByteArray file = ReadAll(path);
    ASSERT_EQ(file.size(), 8804);
    EXPECT_EQ(file.left(8802), QByteArray(8802, '\0'));
    EXPECT_EQ(file.mid(8802), QByteArray("\x51\x38", 2));
}

TEST_F(MacroFileTest, SavedTableLoadsBack) {
    MacroTable table = TableOf({"one", "two"});
    ASSERT_TRUE(SaveMacros(table, home));
    MacroTable loaded;
    EXPECT_TRUE(LoadMacros(loaded, home));
    EXPECT_EQ(loaded, table);
    EXPECT_EQ(ListNames(loaded), (QStringList{"one", "two"}));
}

// Each row is a file the loader must refuse: the table becomes empty and the
// file is rewritten as the empty table.
TEST_F(MacroFileTest, InvalidFilesAreReplacedByTheEmptyTable) {
    // Checksums are set before taking the bytes, so each row breaks only the one rule it is about.
    MacroTable good = TableOf({"a", "b"});
    good.UpdateChecksum();
    const QByteArray valid = ToByteArray(good.Bytes());
    MacroTable empty;
    empty.UpdateChecksum();
    const QByteArray emptyFile = ToByteArray(empty.Bytes());

    // A count of 101 with a checksum that matches isolates the count check from the checksum
    // check.
    MacroTable count101;
    count101.SetCount(101);
    count101.UpdateChecksum();

    struct Row {
        const char* what;
        QByteArray content;
        MacroFileStatus status;
    };
    QByteArray badChecksum = valid;
    // One bit of the last byte is flipped, and that byte is part of the checksum.
    badChecksum[8803] = char(badChecksum[8803] ^ 0x10);
    const Row rows[] = {
        {"8803 bytes", valid.left(8803), MacroFileStatus::WrongSize},
        {"8805 bytes", valid + QByteArray(1, '\0'), MacroFileStatus::WrongSize},
        {"empty", QByteArray(), MacroFileStatus::WrongSize},
        {"bad checksum", badChecksum, MacroFileStatus::BadChecksum},
        {"count 101 with matching checksum", ToByteArray(count101.Bytes()),
         MacroFileStatus::CountTooLarge},
    };
    // Each row must give its status from ReadMacroFile. Loading it into a copy of a full table
    // must then fail, leave a count of 0 and rewrite the file byte for byte as the empty table.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir().mkpath(home + QStringLiteral("/config"));
        ASSERT_TRUE(WriteAll(path, row.content));
        EXPECT_EQ(ReadMacroFile(path).status, row.status);
        MacroTable table = good;
        EXPECT_FALSE(LoadMacros(table, home));
        EXPECT_EQ(table.Count(), 0);
        EXPECT_EQ(ReadAll(path), emptyFile);
    }
}

TEST_F(MacroFileTest, Count100IsAcceptedWhateverTheRecordsHold) {
    std::array<uint8_t, MacroTable::Size> bytes;
    // i * 7 wraps modulo 256, so the records hold arbitrary bytes. Only the count and the checksum
    // decide whether the file loads.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    MacroTable table(bytes);
    table.SetCount(100);
    table.UpdateChecksum();
    QDir().mkpath(home + QStringLiteral("/config"));
    ASSERT_TRUE(WriteAll(path, ToByteArray(table.Bytes())));
    MacroTable loaded;
    EXPECT_TRUE(LoadMacros(loaded, home));
    EXPECT_EQ(loaded, table);
    EXPECT_EQ(AddMacro(loaded), -1); // a 101st macro is refused
    EXPECT_EQ(loaded.Count(), 100);
}

// Deleting shifts the later records down and lowers the count, but the old last slot is not
// cleared. After saving, slot 2 at offset 2 + 88 * 2 = 178 still holds the third record, while the
// count reads 2.
TEST_F(MacroFileTest, DeleteKeepsTheStaleLastRecordInTheFile) {
    MacroTable table = TableOf({"first", "second", "third"});
    const ButtonSlot second = table.Macro(1);
    const ButtonSlot third = table.Macro(2);
    DeleteMacro(table, 0);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Macro(0), second);
    EXPECT_EQ(table.Macro(1), third);
    ASSERT_TRUE(SaveMacros(table, home));
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(file.mid(2 + 88 * 2, 88), ToByteArray(third.ToBytes()));
    EXPECT_EQ(file.left(2), QByteArray("\x02\x00", 2));

    // Index 2 equals Count and -1 is negative, so neither removes anything.
    DeleteMacro(table, 2); // out of range: nothing
    DeleteMacro(table, -1);
    EXPECT_EQ(table.Count(), 2);
}

TEST_F(MacroFileTest, FailedSaveKeepsTheOldFile) {
    MacroTable table = TableOf({"kept"});
    ASSERT_TRUE(SaveMacros(table, home));
    const QByteArray before = ReadAll(path);
    MacroTable changed = TableOf({"lost", "too"});
    {
        // A 4096-byte limit stops the write partway through the 8804-byte image. The old file
        // stays byte for byte, and only one file is left in config, so no partial file remains.
        const test::FileSizeLimit limit(4096); // the disk fills up halfway
        EXPECT_FALSE(SaveMacros(changed, home));
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(changed.Count(), 2); // the table in memory is unchanged
    EXPECT_EQ(QDir(home + QStringLiteral("/config")).entryList(QDir::Files).size(), 1);

    // A folder in the file's place: the load cannot rewrite it, and says so.
    QFile::remove(path);
    QDir().mkpath(path);
    MacroTable table2;
    EXPECT_FALSE(LoadMacros(table2, home));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(MacroTable, NamesAreAtMost15CodeUnits) {
    MacroTable table;
    AddMacro(table);
    // A stored name of 16 units without terminator lists as its first 15.
    std::array<uint8_t, ButtonSlot::Size> image = table.Macro(0).ToBytes();
    for (std::size_t i = 0; i < 16; ++i)
        image[2 * i] = static_cast<uint8_t>('a' + i);
    table.SetMacro(0, ButtonSlot::FromBytes(image));
    EXPECT_EQ(table.Macro(0).details.Name(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(ListNames(table), QStringList{QStringLiteral("abcdefghijklmno")});
    EXPECT_EQ(table.Macro(0).details.Name(), QStringLiteral("abcdefghijklmno")); // terminated

    ButtonSlot record = table.Macro(0);
    // A longer name is cut to 15 units, and both the table and the record passed in get the new
    // name.
    EXPECT_TRUE(RenameMacro(table, 0, record, QStringLiteral("twenty characters!!!")));
    EXPECT_EQ(table.Macro(0).details.Name(), QStringLiteral("twenty characte"));
    EXPECT_EQ(record.details.Name(), QStringLiteral("twenty characte"));
    EXPECT_TRUE(RenameMacro(table, 0, record, QStringLiteral("fifteen chars!!")));
    EXPECT_EQ(table.Macro(0).details.Name(), QStringLiteral("fifteen chars!!"));
    EXPECT_TRUE(RenameMacro(table, 0, record, QStringLiteral("x")));
    EXPECT_EQ(table.Macro(0).details.Name(), QStringLiteral("x")); // old tail zeroed

    // An empty name fails, and so does an index not below Count. Lookup by name matches exactly.
    EXPECT_FALSE(RenameMacro(table, 0, record, QString()));
    EXPECT_FALSE(RenameMacro(table, 1, record, QStringLiteral("y")));
    EXPECT_EQ(FindMacroByName(table, QStringLiteral("x")), 0);
    EXPECT_EQ(FindMacroByName(table, QStringLiteral("X")), -1);  // case-sensitive
    EXPECT_EQ(FindMacroByName(table, QStringLiteral("x ")), -1); // no trimming
}

// A new record equals NewMacroRecord, built on the MacroManagement function template. Its name is
// empty, loop count and delay are 1, and only repeat mode 1 is set.
TEST(MacroTable, NewRecordsAndRangeChecks) {
    MacroTable table;
    EXPECT_EQ(AddMacro(table), 0);
    const ButtonSlot fresh = table.Macro(0);
    EXPECT_EQ(fresh, NewMacroRecord());
    EXPECT_EQ(fresh.function, FunctionTemplate(TemplateId::MacroManagement));
    EXPECT_EQ(fresh.details.Name(), QString());
    EXPECT_EQ(fresh.details.LoopCount(), 1);
    EXPECT_EQ(fresh.details.DelayOn(), 1);
    EXPECT_EQ(fresh.details.RepeatMode(1), 1);
    EXPECT_EQ(fresh.details.RepeatMode(2), 0);
    EXPECT_EQ(fresh.details.RepeatMode(3), 0);

    EXPECT_FALSE(StoreMacro(table, 1, fresh)); // not below Count
    EXPECT_FALSE(StoreMacro(table, -1, fresh));
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(AddMacro(table), i);
    EXPECT_EQ(AddMacro(table), -1);
}

// An event keeps the key in the low 8 bits and marks a press with 0x100, so 0x41 pressed is 0x141.
// WriteMacroEvents keeps the first 40 of 41 events and sets the button index and check byte to 0.
// A damaged count of 250 is still read as 40 events.
TEST(MacroEvents, EncodingAndTheFortyEventLimit) {
    EXPECT_EQ(MakeMacroEvent(0x41, true), 0x141);
    EXPECT_EQ(MakeMacroEvent(0x41, false), 0x41);
    EXPECT_EQ(MacroEventKey(0x1FF), 0xFF);
    EXPECT_TRUE(MacroEventIsPress(0x100));

    std::vector<MacroEvent> events;
    for (int i = 0; i < 41; ++i)
        events.push_back(MakeMacroEvent(static_cast<KeyIndex>(i + 1), i % 3 == 0));
    FunctionRecord record = FunctionTemplate(TemplateId::MacroManagement);
    record.SetButtonIndex(4);
    WriteMacroEvents(record, events);
    EXPECT_EQ(record.EventCount(), 40);
    EXPECT_EQ(record.ButtonIndex(), 0);
    EXPECT_EQ(record.CheckByte(), 0);
    events.pop_back();
    EXPECT_EQ(ReadMacroEvents(record), events);

    record.SetEventCount(250); // damaged: never read past the record
    EXPECT_EQ(ReadMacroEvents(record).size(), 40u);
}

} // namespace
} // namespace halvorn
