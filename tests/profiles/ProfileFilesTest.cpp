/*
 * Checks how the five stored profiles, each a 2020-byte file named DefaultN.pro under config in
 * the home folder, are read, repaired and written. The fixture writes valid copies of all five
 * that differ from the factory values, so a test can tell a profile rebuilt from FactoryProfile
 * from one loaded as stored. Loading gives any damaged or missing file's profile its factory
 * values and rewrites that file. Saving leaves a file as it was when the write fails, and follows
 * links only to regular files. Other tests cover the current-profile setting, files the user picks
 * and the reason ReadProfileFile reports for each file.
 */
#include "profiles/ProfileFiles.h"
#include "profiles/MacroTable.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace halvorn {
namespace {

using test::ReadAll;
using test::ToByteArray;
using test::WriteAll;

// A home folder whose five stored profiles are valid but differ from the
// factory values, so that a rebuilt profile is told apart from a kept one.
class ProfileFilesTest : public testing::Test {
protected:
    // Each stored profile gets a new name and seven wheel lines, then a fresh checksum so the file
    // counts as valid; without UpdateChecksum every file would be treated as damaged and rebuilt.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.path();
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/config")));
        for (int i = 0; i < 5; ++i) {
            ProfileRecord p = FactoryProfile(i);
            p.SetName(QStringLiteral("Mine%1").arg(i + 1));
            p.SetWheelLines(7);
            p.UpdateChecksum();
            custom[std::size_t(i)] = p;
            ASSERT_TRUE(WriteAll(ProfileFilePath(home, i), ToByteArray(p.Bytes())));
        }
    }

    // Raw bytes now on disk for profile i, used to check whether a load or save rewrote that file.
    QByteArray FileOf(int i) const { return ReadAll(ProfileFilePath(home, i)); }

    QTemporaryDir dir;
    QString home;
    // The values SetUp wrote, by profile index; tests compare both the loaded store and the files
    // with these.
    std::array<ProfileRecord, 5> custom;
};

TEST_F(ProfileFilesTest, StoredFilesLivesInTheConfigFolder) {
    // Index 0 maps to Default1 and index 4 to Default5; a trailing slash on the home path does not
    // double the separator.
    EXPECT_EQ(ProfileFilePath(QStringLiteral("/h"), 0), QStringLiteral("/h/config/Default1.pro"));
    EXPECT_EQ(ProfileFilePath(QStringLiteral("/h/"), 4), QStringLiteral("/h/config/Default5.pro"));
}

TEST_F(ProfileFilesTest, ValidFilesLoadUnchanged) {
    ProfileStore store;
    // -1 loads all five; each valid file must come back byte for byte and must not be rewritten.
    LoadProfiles(store, home, -1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(store.Profile(i), custom[std::size_t(i)]) << i;
        EXPECT_EQ(FileOf(i), ToByteArray(custom[std::size_t(i)].Bytes()));
    }
}

// Each row damages config/Default3.pro in one way; the profile must come back
// as its factory profile, the file must be rewritten with it, and the other
// four profiles and files must stay as they were.
TEST_F(ProfileFilesTest, DamagedFileIsRebuiltFromFactoryValuesAndRewritten) {
    const QString path = ProfileFilePath(home, 2);
    const QByteArray valid = ToByteArray(custom[2].Bytes());
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Damage> damages = {{"missing",
                                          [&] {
                                              QFile::remove(path);
                                          }},
                                         {"empty",
                                          [&] {
                                              WriteAll(path, {});
                                          }},
                                         {"short by one byte",
                                          [&] {
                                              // 2019 bytes is one short of the 2020-byte record.
                                              WriteAll(path, valid.left(2019));
                                          }},
                                         {"one byte too long",
                                          [&] {
                                              WriteAll(path, valid + QByteArray(1, '\0'));
                                          }},
                                         {"twice as long",
                                          [&] {
                                              WriteAll(path, valid + valid);
                                          }},
                                         {"one byte changed",
                                          [&] {
                                              QByteArray b = valid;
                                              // Flipping the low bit of one byte keeps the size
                                              // right but makes the stored checksum disagree with
                                              // the contents.
                                              b[100] = char(b[100] ^ 0x01);
                                              WriteAll(path, b);
                                          }},
                                         {"checksum changed",
                                          [&] {
                                              QByteArray b = valid;
                                              // Byte 2019 is part of the stored checksum, so the
                                              // contents are intact but the check fails.
                                              b[2019] = char(b[2019] + 1);
                                              WriteAll(path, b);
                                          }},
                                         {"a folder in its place", [&] {
                                              QFile::remove(path);
                                              // The child entry makes the path a non-empty folder,
                                              // so the load can neither read nor rewrite it.
                                              QDir().mkpath(path + QStringLiteral("/x"));
                                          }}};

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each row starts again from the valid file, so the damage rows do not build on one
        // another.
        ASSERT_TRUE(WriteAll(path, valid) || QFileInfo(path).isDir());
        damage.apply();

        ProfileStore store;
        // Every profile is named "stale" first, so a profile the load fails to assign shows up in
        // the comparisons.
        for (int i = 0; i < 5; ++i)
            store.Profile(i).SetName(QStringLiteral("stale"));
        LoadProfiles(store, home, -1);

        // Default3 is the factory name of index 2, so the whole factory record came back and not
        // just a repaired checksum.
        EXPECT_EQ(store.Profile(2), FactoryProfile(2));
        EXPECT_EQ(store.Profile(2).Name(), QStringLiteral("Default3"));
        for (int i : {0, 1, 3, 4}) {
            EXPECT_EQ(store.Profile(i), custom[std::size_t(i)]) << i;
            EXPECT_EQ(FileOf(i), ToByteArray(custom[std::size_t(i)].Bytes())) << i;
        }
        if (QFileInfo(path).isDir()) {
            // Nothing can be written over a folder; the profile is still usable.
            QDir(path).removeRecursively();
            continue;
        }
        // The rewritten file must equal the fixture, which holds the factory bytes of profile 2.
        EXPECT_EQ(FileOf(2), test::ReadAll(test::FixturePath("Default3.pro")));
    }
}

TEST_F(ProfileFilesTest, LoadingOneIndexTouchesOnlyThatProfile) {
    // With files 0 and 1 gone, loading index 1 alone shows that the rebuild and the rewrite stay
    // with the chosen index.
    QFile::remove(ProfileFilePath(home, 0));
    QFile::remove(ProfileFilePath(home, 1));
    ProfileStore store;
    LoadProfiles(store, home, 1);
    EXPECT_EQ(store.Profile(1), FactoryProfile(1));
    EXPECT_FALSE(QFile::exists(ProfileFilePath(home, 0))); // not selected, not recreated
    LoadProfiles(store, home, 5);                          // above 4: nothing
    EXPECT_FALSE(QFile::exists(ProfileFilePath(home, 0)));
}

TEST_F(ProfileFilesTest, LastDpiStageGoesToTheCurrentProfileWhenInRange) {
    const SettingsFiles settings = SettingsFiles::InFolder(home, {});
    // Each pair is the stage stored in the settings and the stage the current profile should get:
    // 4 is taken as is, while 6 and -1 fall back to stage 1.
    for (const auto& [stored, expected] : {std::pair{4, 4}, std::pair{6, 1}, std::pair{-1, 1}}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(WriteDpiStage(stored, settings));
        ProfileStore store;
        // Start profile 3 is the current one; profile 0 is shown instead, so the test can see
        // which profile receives the stage.
        store.SetStartProfile(3);
        SetShownProfile(store, 0);
        LoadProfiles(store, home, -1);
        EXPECT_EQ(store.Profile(3).CurrentStage(), expected);
        EXPECT_EQ(store.Profile(0).CurrentStage(), 1);
        EXPECT_EQ(store.ShownProfile(), 3); // loading shows the current profile
    }
}

TEST_F(ProfileFilesTest, SaveCreatesTheConfigFolderAndStoresTheChecksum) {
    // Removing the config folder shows that SaveProfiles creates it before writing.
    QDir(home + QStringLiteral("/config")).removeRecursively();
    ProfileStore store;
    store.Profile(4).SetName(QStringLiteral("renamed")); // checksum now stale in memory
    // The save puts the new checksum into the store as well as into the file, so memory and disk
    // agree.
    EXPECT_TRUE(SaveProfiles(store, home, -1));
    EXPECT_TRUE(store.Profile(4).ChecksumValid());
    EXPECT_EQ(FileOf(4), ToByteArray(store.Profile(4).Bytes()));
    EXPECT_EQ(ReadProfileFile(ProfileFilePath(home, 4)).status, ProfileFileStatus::Valid);
}

TEST_F(ProfileFilesTest, FailedWritesKeepTheOldFile) {
    ProfileStore store; // factory values: differ from every file on disk
    {
        // A full disk after 1000 bytes: the write of profile 1 fails halfway.
        const test::FileSizeLimit limit(1000);
        // Both the indexed save and SaveProfileAs must report failure when the write is cut short.
        EXPECT_FALSE(SaveProfiles(store, home, 1));
        EXPECT_FALSE(SaveProfileAs(store, ProfileFilePath(home, 0)));
    }
    // The files still hold the values SetUp wrote, so a failed write leaves no half-written
    // profile.
    EXPECT_EQ(FileOf(1), ToByteArray(custom[1].Bytes()));
    EXPECT_EQ(FileOf(0), ToByteArray(custom[0].Bytes()));
    EXPECT_EQ(QDir(home + QStringLiteral("/config")).entryList(QDir::Files).size(), 5)
        << "no temporary file is left behind";

    // A folder where the file should be: skipped, the others are written.
    QFile::remove(ProfileFilePath(home, 3));
    // mkpath turns the profile path itself into a folder.
    ASSERT_TRUE(QDir().mkpath(ProfileFilePath(home, 3)));
    // One unwritable profile makes the whole save return false, yet profile 4, which comes after
    // it, is still written.
    EXPECT_FALSE(SaveProfiles(store, home, -1));
    EXPECT_TRUE(QFileInfo(ProfileFilePath(home, 3)).isDir());
    EXPECT_EQ(FileOf(4), ToByteArray(FactoryProfile(4).Bytes()));
}

// People keep their profiles elsewhere through links: a link to a regular
// file is written through and stays a link; a link to a FIFO (or device) or
// to nothing is left alone and the save fails. The macro file keeps the same
// rule.
TEST_F(ProfileFilesTest, SavesWriteThroughLinksToFilesOnly) {
    const QString elsewhere = dir.path() + QStringLiteral("/mine.pro");
    const QString fifo = dir.path() + QStringLiteral("/fifo");
    ASSERT_TRUE(WriteAll(elsewhere, "old"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto linkTo = [](const QString& target, const QString& at) {
        QFile::remove(at);
        return QFile::link(target, at);
    };
    // Profile 0 links to a regular file, profile 1 to the FIFO and profile 2 to a path that does
    // not exist.
    ASSERT_TRUE(linkTo(elsewhere, ProfileFilePath(home, 0)));
    ASSERT_TRUE(linkTo(fifo, ProfileFilePath(home, 1)));
    ASSERT_TRUE(linkTo(dir.path() + QStringLiteral("/gone"), ProfileFilePath(home, 2)));

    ProfileStore store;
    // The FIFO link and the dangling link make the save fail overall.
    EXPECT_FALSE(SaveProfiles(store, home, -1));
    EXPECT_TRUE(QFileInfo(ProfileFilePath(home, 0)).isSymLink());
    EXPECT_EQ(ReadAll(elsewhere), ToByteArray(FactoryProfile(0).Bytes()));
    EXPECT_TRUE(QFileInfo(ProfileFilePath(home, 1)).isSymLink());
    // The FIFO must not have been replaced by a regular file.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(ProfileFilePath(home, 2)).isSymLink());
    // Saving never creates the missing target of the dangling link.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/gone")));
    EXPECT_EQ(FileOf(3), ToByteArray(FactoryProfile(3).Bytes())) << "the others are written";

    MacroTable macros;
    // The macro file is refused through a link to the FIFO and written through a link to a regular
    // file.
    ASSERT_TRUE(linkTo(fifo, MacroFilePath(home)));
    EXPECT_FALSE(SaveMacros(macros, home));
    ASSERT_TRUE(linkTo(elsewhere, MacroFilePath(home)));
    EXPECT_TRUE(SaveMacros(macros, home));
    EXPECT_TRUE(QFileInfo(MacroFilePath(home)).isSymLink());
    // The full macro image replaces whatever the profile 0 save left in the linked file.
    EXPECT_EQ(ReadAll(elsewhere).size(), static_cast<qsizetype>(MacroTable::Size));
    struct stat st {};
    // lstat looks at the FIFO path itself, confirming it is still a FIFO after all the saves.
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProfileFilesTest, SavingIntoAHomeThatIsAFileFailsQuietly) {
    const QString notAFolder = home + QStringLiteral("/plain-file");
    ASSERT_TRUE(WriteAll(notAFolder, "x"));
    ProfileStore store;
    // With a plain file as home, the config folder cannot be made; the save fails and the file
    // keeps its content.
    EXPECT_FALSE(SaveProfiles(store, notAFolder, -1));
    EXPECT_EQ(ReadAll(notAFolder), QByteArray("x"));
    LoadProfiles(store, notAFolder, -1); // every file missing, none can be rewritten
    EXPECT_EQ(store.Profile(0), FactoryProfile(0));
}

TEST_F(ProfileFilesTest, MakeCurrentWritesTheCurrentProfile) {
    ProfileStore store;
    AppSettings settings;
    SetShownProfile(store, 3);
    // MakeCurrent records the choice in config.ini under CurrentProfile.
    EXPECT_TRUE(MakeCurrent(store, -1, settings, home)); // negative: the shown profile
    EXPECT_EQ(store.CurrentProfile(), 3);
    EXPECT_TRUE(ReadAll(home + QStringLiteral("/config.ini")).contains("CurrentProfile=3"));
    // Choosing index 1 changes only the current profile, not the one shown.
    EXPECT_TRUE(MakeCurrent(store, 1, settings, home));
    EXPECT_EQ(store.CurrentProfile(), 1);
    EXPECT_EQ(store.ShownProfile(), 3);
    // Index 5 is out of range: the call returns false, and both the store and config.ini keep
    // index 1.
    EXPECT_FALSE(MakeCurrent(store, 5, settings, home));
    EXPECT_EQ(store.CurrentProfile(), 1);
    EXPECT_TRUE(ReadAll(home + QStringLiteral("/config.ini")).contains("CurrentProfile=1"));
}

TEST_F(ProfileFilesTest, SaveAsAndLoadFromUserFiles) {
    ProfileStore store;
    SetShownProfile(store, 2);
    // Renames the shown profile, index 2, which leaves its checksum stale until the save.
    store.Shown().SetName(QStringLiteral("Shooter"));
    const QString userFile = home + QStringLiteral("/shooter.pro");
    ASSERT_TRUE(SaveProfileAs(store, userFile));
    EXPECT_TRUE(store.Shown().ChecksumValid()); // fresh checksum kept in memory
    EXPECT_EQ(ReadAll(userFile), ToByteArray(store.Shown().Bytes()));

    // No folder is created for a user file.
    EXPECT_FALSE(SaveProfileAs(store, home + QStringLiteral("/no/such/folder/x.pro")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/no")));

    ProfileStore other;
    SetShownProfile(other, 4);
    // Loading a user file replaces the shown profile of the other store, here index 4.
    EXPECT_TRUE(LoadProfileFrom(other, userFile));
    EXPECT_EQ(other.Profile(4).Name(), QStringLiteral("Shooter"));
    EXPECT_EQ(other.Profile(4), store.Profile(2));

    // A long file, a bad one, a missing one and a folder change nothing.
    const ProfileRecord before = other.Shown();
    QByteArray longer = ReadAll(userFile) + QByteArray(1, 'x');
    WriteAll(userFile, longer);
    EXPECT_FALSE(LoadProfileFrom(other, userFile));
    EXPECT_FALSE(LoadProfileFrom(other, home + QStringLiteral("/missing.pro")));
    // home is a folder, not a profile file.
    EXPECT_FALSE(LoadProfileFrom(other, home));
    EXPECT_EQ(other.Shown(), before);
}

TEST_F(ProfileFilesTest, ReadProfileFileReportsWhy) {
    const QString path = home + QStringLiteral("/x.pro");
    EXPECT_EQ(ReadProfileFile(path).status, ProfileFileStatus::Missing);
    // 2020 zero bytes have the right size but a stored checksum of 0, which differs from the
    // 0x3851 computed for all-zero contents, so the status is BadChecksum.
    WriteAll(path, QByteArray(2020, '\0'));
    const ProfileFileContent zero = ReadProfileFile(path);
    EXPECT_EQ(zero.status, ProfileFileStatus::BadChecksum);
    ASSERT_TRUE(zero.record.has_value()); // still shown by tools
    WriteAll(path, QByteArray(3000, '\0'));
    const ProfileFileContent longer = ReadProfileFile(path);
    EXPECT_EQ(longer.status, ProfileFileStatus::WrongSize);
    // size gives the real length of the file, not the expected 2020.
    EXPECT_EQ(longer.size, 3000);
    // /dev/zero is a device, not a regular file, so it is reported Unreadable rather than read.
    EXPECT_EQ(ReadProfileFile(QStringLiteral("/dev/zero")).status, ProfileFileStatus::Unreadable);
}

} // namespace
} // namespace halvorn
