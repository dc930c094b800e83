// Any bytes as a profile file and as the macro file, through the functions the
// program loads them with: nothing may crash, a file is accepted exactly when
// its size and checksum are right, an accepted file arrives unchanged, a
// rejected one is replaced by a valid file, and every slot the bytes hold can
// be captioned.

#include "profiles/MacroTable.h"
#include "profiles/ProfileFiles.h"
#include "profiles/RecordFile.h"
#include "profiles/SlotText.h"
#include "settings/Languages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace halvorn;

namespace {

// The stage currentDpi.ini names; LoadProfiles gives it to the current profile.
constexpr uint8_t kStage = 2;

// Every input writes and rewrites files: on tmpfs when there is one, which
// triples the rate of a disk-backed temporary folder.
QString TemporaryTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/profile-fuzz-XXXXXX");
}

struct Home {
    QTemporaryDir dir{TemporaryTemplate()};
    QString home = dir.path();
    QString profilePath = ProfileFilePath(home, 0);
    QString macroPath = MacroFilePath(home);

    Home() {
        QDir().mkpath(ConfigFolderIn(home));
        QFile ini(home + QStringLiteral("/currentDpi.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Setting]\r\nDPI=2\r\n");
    }
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool WriteInput(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size);
}

bool SameBytes(const auto& bytes, const uint8_t* data, size_t size) {
    return bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0;
}

void DescribeSlot(const ButtonSlot& slot) {
    const QString text = SlotText(slot, LanguageText);
    for (const AssignmentKind kind :
         {AssignmentKind::ComboKey, AssignmentKind::KeyboardKey, AssignmentKind::Macro})
        (void)DescribeAssignment(kind, slot);
    Check(slot.details.ShownName().size() <= static_cast<qsizetype>(AssignmentDetails::NameUnits));
    if (slot.function.Category() == CategoryMacro)
        Check(text == slot.details.ShownName());
    Check(ReadMacroEvents(slot.function).size() <= static_cast<std::size_t>(MaxEvents));
    const KeyIndex key = ComboKeyOf(slot);
    (void)KeyName(key);
}

void FuzzProfile(const Home& h, const uint8_t* data, size_t size) {
    if (!WriteInput(h.profilePath, data, size))
        return;
    const ProfileFileContent content = ReadProfileFile(h.profilePath);
    Check(content.size == static_cast<qint64>(size));
    Check(content.record.has_value() == (size == ProfileRecord::Size));
    const bool valid = content.status == ProfileFileStatus::Valid;
    if (content.record) {
        const ProfileRecord& record = *content.record;
        Check(SameBytes(record.Bytes(), data, size));
        Check(valid == record.ChecksumValid());
        Check(record.Name().size() <= static_cast<qsizetype>(ProfileRecord::NameBytes / 2));
        for (int n = 0; n < ButtonCount; ++n)
            DescribeSlot(record.Button(n));
        for (int n = 0; n < DpiStageCount; ++n)
            (void)record.Stage(n).Dpi();
    } else {
        Check(content.status == ProfileFileStatus::WrongSize);
    }

    ProfileStore store;
    const ProfileRecord shownBefore = store.Shown();
    Check(LoadProfileFrom(store, h.profilePath) == valid);
    Check(valid ? SameBytes(store.Shown().Bytes(), data, size) : store.Shown() == shownBefore);

    LoadProfiles(store, h.home, 0);
    ProfileRecord expected = valid ? *content.record : FactoryProfile(0);
    expected.SetCurrentStage(kStage);
    Check(store.Profile(0) == expected);
    // A rejected file has been rewritten with the factory profile.
    const ProfileFileContent after = ReadProfileFile(h.profilePath);
    Check(after.status == ProfileFileStatus::Valid);
    if (!valid)
        Check(*after.record == FactoryProfile(0));
}

void FuzzMacros(const Home& h, const uint8_t* data, size_t size) {
    if (!WriteInput(h.macroPath, data, size))
        return;
    const MacroFileContent content = ReadMacroFile(h.macroPath);
    const bool valid = content.status == MacroFileStatus::Valid;
    if (size != MacroTable::Size) {
        Check(content.status == MacroFileStatus::WrongSize);
    } else {
        MacroTable table(std::span<const uint8_t, MacroTable::Size>(data, MacroTable::Size));
        const bool countOk = table.Count() <= MacroTable::MaxMacros;
        const bool sumOk = table.StoredChecksum() == table.ComputeChecksum();
        Check(valid == (countOk && sumOk));
        Check(valid ? content.table == table : content.table == MacroTable());
        for (int k = 0; k < MacroTable::MaxMacros; ++k)
            DescribeSlot(table.Macro(k));
        // What the macro dialogs do with a table as soon as it is loaded.
        const QStringList names = ListNames(table);
        Check(names.size() == std::min<int>(table.Count(), MacroTable::MaxMacros));
        for (qsizetype k = 0; k < names.size(); ++k) {
            Check(names[k].size() <= static_cast<qsizetype>(AssignmentDetails::NameUnits));
            const int found = FindMacroByName(table, names[k]);
            Check(found >= 0 && found <= k && table.Macro(found).details.Name() == names[k]);
        }
        const bool full = table.Count() >= MacroTable::MaxMacros;
        const int added = AddMacro(table);
        Check((added < 0) == full);
        if (added >= 0) {
            Check(added < MacroTable::MaxMacros && table.Count() == added + 1);
            DeleteMacro(table, added);
            Check(table.Count() == added);
        }
    }

    MacroTable loaded;
    Check(LoadMacros(loaded, h.home) == valid);
    if (valid)
        Check(loaded == content.table);
    const MacroFileContent after = ReadMacroFile(h.macroPath);
    Check(after.status == MacroFileStatus::Valid);
    Check(after.table == (valid ? content.table : loaded));
    if (!valid)
        Check(loaded.Count() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Home home;
    // The captions come from the current language; every list is carried.
    SetCurrentLanguageList(static_cast<LanguageList>(size % LanguageListCount));

    FuzzProfile(home, data, size);
    FuzzMacros(home, data, size);

    // Slots of any file, whole or not, at every 88-byte step.
    for (size_t offset = 0; offset + ButtonSlot::Size <= size; offset += ButtonSlot::Size)
        DescribeSlot(ButtonSlot::FromBytes(
            std::span<const uint8_t, ButtonSlot::Size>(data + offset, ButtonSlot::Size)));
    return 0;
}
