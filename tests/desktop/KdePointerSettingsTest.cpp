// KDE Plasma on Wayland: a KWin-like service on a private session bus records
// the property writes; kcminputrc and kdeglobals are real files in a scratch
// XDG_CONFIG_HOME, read back with KDE's own kreadconfig5.

#include "desktop/DesktopPointerSettings.h"
#include "desktop/FakeKWin.h"
#include "desktop/KConfigText.h"
#include "support/PrivateSessionBus.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// The receiver's IDs (decimal 4617 and 1 in kcminputrc's groups).
constexpr PointerDeviceIds kIds{0x1209, 0x0001};
const QString kMouseName = QStringLiteral("Test Receiver Mouse");

// One private bus serves the whole test program. It is started on the first call and never
// deleted, so it lasts until the process ends. A failed Start is kept as nullptr, so every later
// KdePointer test skips instead of trying again.
PrivateSessionBus* TestBus() {
    static PrivateSessionBus* bus = [] {
        auto* b = new PrivateSessionBus;
        return b->Start() ? b : nullptr;
    }();
    return bus;
}

// Counts the notifyChange signals that reach the test and keeps the arguments of the last one. The
// first test expects exactly one signal per Apply, with the arguments 3 and 0.
class NotifyCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
    QList<int> lastArgs;
public Q_SLOTS:
    void Changed(int type, int arg) {
        ++count;
        lastArgs = {type, arg};
    }
};

// Each entry in groups becomes its own --group argument, so a nested group such as Libinput, 4617,
// 1, name is read as one path. The output is trimmed of its line break. A run longer than 10 s
// returns a marker text that matches no value a test expects.
QString ReadKConfig(const QString& file, const QStringList& groups, const QString& key) {
    QStringList args = {QStringLiteral("--file"), file};
    for (const QString& g : groups)
        args << QStringLiteral("--group") << g;
    args << QStringLiteral("--key") << key;
    QProcess p;
    p.start(QStringLiteral("kreadconfig5"), args);
    if (!p.waitForFinished(10000))
        return QStringLiteral("<kreadconfig5 hung>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each test gets its own scratch config folder, so kcminputrc and kdeglobals start absent unless a
// test writes them. The environment is set in SetUp, before any Store() call builds a store.
class KdePointer : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestApplication<QCoreApplication>();
        if (!TestBus())
            GTEST_SKIP() << "no dbus-daemon";
        if (QStandardPaths::findExecutable(QStringLiteral("kreadconfig5")).isEmpty())
            GTEST_SKIP() << "kreadconfig5 not installed";
        // config_ is a member QTemporaryDir, so it already exists here, and it is removed after
        // the test.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("HALVORN_POINTER_BACKEND", "kde");
        qputenv("XDG_SESSION_TYPE", "wayland");
    }
    // XDG_CONFIG_HOME is left set. Every fixture in this file sets its own in SetUp before it uses
    // it.
    void TearDown() override {
        qunsetenv("HALVORN_POINTER_BACKEND");
        qunsetenv("XDG_SESSION_TYPE");
    }

    // Each call builds a fresh store over the same files_/pointer.ini. A second store therefore
    // sees what an earlier store saved there.
    std::unique_ptr<PointerSettings> Store() {
        return CreatePointerSettings(files_.path() + "/pointer.ini", kIds);
    }
    QString Rc(const char* name) const { return config_.path() + "/" + name; }
    // The kcminputrc group path is Libinput, then the vendor and product in decimal (0x1209 is
    // 4617, 0x0001 is 1), then the device name, which must equal kMouseName.
    QStringList MouseGroup() const {
        return {QStringLiteral("Libinput"), QStringLiteral("4617"), QStringLiteral("1"),
                kMouseName};
    }

    QTemporaryDir config_;
    QTemporaryDir files_;
};

TEST_F(KdePointer, ReachesTheReceiversPointerAndLastsInKdesFiles) {
    // The receiver's mouse, its keyboard part, and the laptop's touchpad.
    FakeKWin kwin(TestBus()->Address(),
                  {{"event7", kMouseName, 0x1209, 0x0001, true, false},
                   {"event8", "Test Receiver Keyboard", 0x1209, 0x0001, false, false},
                   {"event3", "Laptop Touchpad", 0x06CB, 0xCE2D, true, true}});
    // The fake must own its service name before Store() is built, or the store would find no KWin.
    ASSERT_TRUE(kwin.Up());
    // An existing file keeps its other groups and keys.
    QFile globals(Rc("kdeglobals"));
    ASSERT_TRUE(globals.open(QIODevice::WriteOnly));
    globals.write("[General]\nColorScheme=BreezeDark\n\n[KDE]\nSingleClick=false\n");
    globals.close();
    NotifyCounter notified;
    // An empty service string accepts the signal from any sender on the session bus.
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(QString(), "/KGlobalSettings",
                                                      "org.kde.KGlobalSettings", "notifyChange",
                                                      &notified, SLOT(Changed(int, int))));

    auto store = Store();
    EXPECT_EQ(store->DesktopName(), "KDE Plasma");
    for (PointerSetting s : {PointerSetting::Acceleration, PointerSetting::Speed,
                             PointerSetting::DoubleClickTime, PointerSetting::WheelLines})
        EXPECT_TRUE(store->ReachesDesktop(s));

    // Acceleration off, speed 12, 620 ms, 6 lines.
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 620, 6}),
              (PointerChanges{true, true, true, true}));
    // Only event7 is written. event8 has the same IDs but is no pointer and has another name, and
    // event3 has other IDs. The order is fixed: adaptive is turned off before flat is turned on.
    // Speed 12 is expected as an acceleration of 0.2, and 6 wheel lines as a scroll factor of 2.
    EXPECT_EQ(kwin.Writes(),
              (QStringList{"event7 pointerAccelerationProfileAdaptive=false",
                           "event7 pointerAccelerationProfileFlat=true",
                           "event7 pointerAcceleration=0.2", "event7 scrollFactor=2"}));
    // kcminputrc keeps the same values as KWin, read back with three decimals.
    EXPECT_EQ(ReadKConfig(Rc("kcminputrc"), MouseGroup(), "PointerAccelerationProfile"), "1");
    EXPECT_EQ(ReadKConfig(Rc("kcminputrc"), MouseGroup(), "PointerAcceleration"), "0.200");
    EXPECT_EQ(ReadKConfig(Rc("kcminputrc"), MouseGroup(), "ScrollFactor"), "2.000");
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "DoubleClickInterval"), "620");
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "SingleClick"), "false");
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"General"}, "ColorScheme"), "BreezeDark");
    // The wheel is the device's scroll factor here; lines in kdeglobals as
    // well would scroll KDE programs twice as far.
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "WheelScrollLines"), "");
    // The signal arrives over the bus, so the loop waits up to 50 rounds of about 30 ms each,
    // about 1.5 s. It stops as soon as one signal arrives, and the check after it then makes sure
    // no second one came.
    for (int i = 0; i < 50 && notified.count == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_EQ(notified.count, 1);
    EXPECT_EQ(notified.lastArgs, (QList<int>{3, 0}));

    // The same profile again, from a fresh store that reads KWin back.
    auto again = Store();
    EXPECT_EQ(again->Speed(), 12);
    EXPECT_EQ(again->WheelLines(), 6);
    EXPECT_EQ(again->DoubleClickTime(), 620);
    // The unchanged profile reports no change. The next line shows that KWin received no further
    // writes, so the count stays at the first Apply's 4.
    EXPECT_EQ(ApplyPointerProfile(*again, {0, 12, 620, 6}), PointerChanges{});
    EXPECT_EQ(kwin.Writes().size(), 4);
    // The touchpad has other IDs, so its acceleration keeps its starting value of 0.
    EXPECT_EQ(kwin.Property("event3", "pointerAcceleration").toDouble(), 0.0);
}

// The true in the spec makes event7 a FakeKWinFixedScrollDevice. KWin rejects its scroll-factor
// write after the earlier writes have already succeeded.
TEST_F(KdePointer, RefusedPropertyPutsTheDeviceBackAndKeepsThePartInTheFile) {
    FakeKWin kwin(TestBus()->Address(),
                  {{"event7", kMouseName, 0x1209, 0x0001, true, false, true}});
    ASSERT_TRUE(kwin.Up());
    auto store = Store();
    // All four parts report no change, even though kdeglobals took the double-click interval, as
    // the last check of this test shows.
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 620, 6}), PointerChanges{});
    EXPECT_FALSE(store->Error().isEmpty());
    // The device is as it was, nothing lasting was written for it...
    EXPECT_EQ(kwin.Property("event7", "pointerAcceleration").toDouble(), 0.0);
    EXPECT_TRUE(kwin.Property("event7", "pointerAccelerationProfileAdaptive").toBool());
    // When KWin refuses a write, kcminputrc is not created at all.
    EXPECT_FALSE(QFile::exists(Rc("kcminputrc")));
    // ...and the profile's values are kept in the file; kdeglobals took its part.
    auto file = CreateFilePointerSettings(files_.path() + "/pointer.ini");
    EXPECT_EQ(file->Speed(), 12);
    EXPECT_EQ(file->WheelLines(), 6);
    EXPECT_EQ(file->Acceleration()->acceleration, 0);
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "DoubleClickInterval"), "620");
}

// The fake answers the scroll-factor write after 2500 ms, which is longer than the 1500 ms wait,
// so the Apply gives up on that write. The earlier writes are still undone.
TEST_F(KdePointer, AKWinThatStopsAnsweringUsesUpTheTimeAndIsStillPutBack) {
    // The scroll factor's write is answered after 2.5 s, past the one call's
    // limit of 1.5 s (the whole of the Apply's time): the writes before it
    // are put back once KWin answers again.
    FakeKWin kwin(TestBus()->Address(),
                  {{"event7", kMouseName, 0x1209, 0x0001, true, false, false, 2500}});
    ASSERT_TRUE(kwin.Up());
    // The variable is set only while the store is built and is unset before the Apply. The store
    // must therefore take its wait when it is created.
    qputenv("HALVORN_DESKTOP_WAIT_MS", "1500");
    auto store = Store();
    qunsetenv("HALVORN_DESKTOP_WAIT_MS");
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 620, 6}), PointerChanges{});
    EXPECT_TRUE(store->Error().contains("did not answer in time")) << store->Error().toStdString();
    // Acceleration back at 0, adaptive back on and flat back off are the device's values from
    // before the Apply.
    EXPECT_EQ(kwin.Property("event7", "pointerAcceleration").toDouble(), 0.0);
    EXPECT_TRUE(kwin.Property("event7", "pointerAccelerationProfileAdaptive").toBool());
    EXPECT_FALSE(kwin.Property("event7", "pointerAccelerationProfileFlat").toBool());
    EXPECT_EQ(CreateFilePointerSettings(files_.path() + "/pointer.ini")->Speed(), 12);
}

TEST_F(KdePointer, MissingOrHungKWinFallsBackToTheFileWithinASecond) {
    // No KWin on the bus at all.
    {
        // With no FakeKWin on the bus, the store still saves the profile into pointer.ini.
        auto store = Store();
        EXPECT_EQ(ApplyPointerProfile(*store, {1, 15, 410, 4}), PointerChanges{});
        EXPECT_EQ(CreateFilePointerSettings(files_.path() + "/pointer.ini")->Speed(), 15);
    }
    // A KWin that answers only after three seconds.
    FakeKWin kwin(TestBus()->Address(), {{"event7", kMouseName, 0x1209, 0x0001, true, false}});
    ASSERT_TRUE(kwin.Up());
    // The device list now answers only after 3000 ms, so the store's first call to KWin runs past
    // its default wait.
    kwin.SetDelay(3000);
    QElapsedTimer clock;
    clock.start();
    auto store = Store();
    EXPECT_EQ(ApplyPointerProfile(*store, {1, 5, 410, 4}), PointerChanges{});
    // A guard against waiting for the answer, not a speed figure.
    EXPECT_LT(clock.elapsed(), 2000);
    // No write reached the hung KWin, yet pointer.ini still took speed 5.
    EXPECT_TRUE(kwin.Writes().isEmpty());
    EXPECT_EQ(CreateFilePointerSettings(files_.path() + "/pointer.ini")->Speed(), 5);

    // A machine far slower than a desktop may let each call take longer:
    // the same slow KWin then takes the settings.
    kwin.SetDelay(600);
    // Here the wait of 10000 ms is longer than the delay of 600 ms, so each call is answered. This
    // store is also built while the variable is set.
    qputenv("HALVORN_DESKTOP_WAIT_MS", "10000");
    auto patient = Store();
    qunsetenv("HALVORN_DESKTOP_WAIT_MS");
    EXPECT_EQ(ApplyPointerProfile(*patient, {1, 5, 410, 4}).speed, true);
    // Speed 5 is expected as an acceleration of -0.556, three decimals as the fake records it.
    EXPECT_TRUE(kwin.Writes().contains("event7 pointerAcceleration=-0.556"))
        << kwin.Writes().join(u',').toStdString();
}

TEST_F(KdePointer, AFailedWriteOfKWinsFileIsAFailure) {
    FakeKWin kwin(TestBus()->Address(), {{"event7", kMouseName, 0x1209, 0x0001, true, false}});
    ASSERT_TRUE(kwin.Up());
    // Something that is not a file where kcminputrc should be.
    ASSERT_TRUE(QDir().mkpath(Rc("kcminputrc")));
    auto store = Store();
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 620, 6}), PointerChanges{});
    // The error names kcminputrc, and pointer.ini still keeps the profile.
    EXPECT_TRUE(store->Error().contains("kcminputrc")) << store->Error().toStdString();
    EXPECT_EQ(CreateFilePointerSettings(files_.path() + "/pointer.ini")->Speed(), 12);
}

// If the file cannot be opened, a marker text is returned, so the check fails rather than
// comparing against empty bytes.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The function creates any missing folders. Truncate drops the previous case's longer contents. It
// returns true only when every byte is written.
bool PutFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// kdeglobals as KDE's programs open it: by name, the administrator's files in
// XDG_CONFIG_DIRS first.
class KdeGlobalsFile : public ::testing::Test {
protected:
    // Home and system are separate folders under dir_. Only home is created here; the system
    // folder appears only when PutFile writes a case's administrator file.
    void SetUp() override {
        test::TestApplication<QCoreApplication>();
        if (QStandardPaths::findExecutable(QStringLiteral("kreadconfig5")).isEmpty())
            GTEST_SKIP() << "kreadconfig5 not installed";
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/home").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (dir_.path() + "/system").toUtf8());
        QDir().mkpath(dir_.path() + "/home");
    }
    // Only XDG_CONFIG_DIRS is unset. XDG_CONFIG_HOME is set again by the next fixture's SetUp.
    void TearDown() override { qunsetenv("XDG_CONFIG_DIRS"); }

    QString Home() const { return dir_.path() + "/home/kdeglobals"; }
    QString System() const { return dir_.path() + "/system/kdeglobals"; }
    // Passing the bare name makes kreadconfig5 look the file up through XDG_CONFIG_DIRS and
    // XDG_CONFIG_HOME, as KDE's programs do. It does not read a single path.
    static QString Read(const QString& key) {
        return ReadKConfig(QStringLiteral("kdeglobals"), {QStringLiteral("KDE")}, key);
    }
    // The double-click interval set through the program's store.
    static bool Commit(PointerSettings& store, int ms) {
        store.Begin();
        store.SetDoubleClickTime(ms);
        return store.Commit();
    }

    QTemporaryDir dir_;
};

TEST_F(KdeGlobalsFile, WritesWhereKdeReadsAndKeepsEveryOtherByte) {
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after; // the file after 620 ms was written
    };
    // These are the three bytes of the UTF-8 byte-order mark.
    const QByteArray bom = "\xef\xbb\xbf";
    const Case cases[] = {
        {"a group given twice: the last value is the one KDE reads",
         "[KDE]\nDoubleClickInterval=300\n\n[General]\nA=1\n\n[KDE]\nSingleClick=false\n"
         "DoubleClickInterval=350\n# end\n",
         "[KDE]\nDoubleClickInterval=300\n\n[General]\nA=1\n\n[KDE]\nSingleClick=false\n"
         "DoubleClickInterval=620\n# end\n"},
        {"a key only in the first appearance of its group",
         "[KDE]\nDoubleClickInterval=300\n[General]\nA=1\n[KDE]\nB=2\n",
         "[KDE]\nDoubleClickInterval=620\n[General]\nA=1\n[KDE]\nB=2\n"},
        {"no key yet: the group's last appearance takes it",
         "[KDE]\nA=1\n[General]\nA=1\n[KDE]\nB=2\n\n",
         "[KDE]\nA=1\n[General]\nA=1\n[KDE]\nB=2\nDoubleClickInterval=620\n\n"},
        {"lines ended with CR LF stay so, and new ones too",
         "[General]\r\nA=1\r\n\r\n[KDE]\r\nSingleClick=false\r\n",
         "[General]\r\nA=1\r\n\r\n[KDE]\r\nSingleClick=false\r\nDoubleClickInterval=620\r\n"},
        {"a new group in a CR LF file without a last line break", "[General]\r\nA=1",
         "[General]\r\nA=1\r\n\r\n[KDE]\r\nDoubleClickInterval=620\r\n"},
        {"a byte-order mark is kept; KDE sees no group on its line, so a group is added",
         bom + "[KDE]\nDoubleClickInterval=300\n",
         bom + "[KDE]\nDoubleClickInterval=300\n\n[KDE]\nDoubleClickInterval=620\n"},
        {"a byte-order mark before a comment: the group is KDE's",
         bom + "# mine\n[KDE]\nDoubleClickInterval=300\n",
         bom + "# mine\n[KDE]\nDoubleClickInterval=620\n"},
        {"a translated key is another entry; a deleted one is set again",
         "[KDE]\nDoubleClickInterval[de]=1\nDoubleClickInterval[$d]\n",
         "[KDE]\nDoubleClickInterval[de]=1\nDoubleClickInterval=620\n"},
    };
    // Each case rewrites the home file and builds a fresh store. The test compares the exact
    // bytes, what kreadconfig5 reads, and what the store itself reports.
    for (const Case& c : cases) {
        ASSERT_TRUE(PutFile(Home(), c.before));
        auto store = CreateKdeGlobalsPointerSettings(false);
        EXPECT_TRUE(Commit(*store, 620)) << c.what << ": " << store->Error().toStdString();
        EXPECT_EQ(FileBytes(Home()), c.after) << c.what;
        EXPECT_EQ(Read("DoubleClickInterval"), "620") << c.what;
        EXPECT_EQ(store->DoubleClickTime(), 620) << c.what;
    }
}

TEST_F(KdeGlobalsFile, AnAdministratorsLockIsHonouredAndSaid) {
    struct Case {
        const char* what;
        QByteArray system; // the administrator's file, if any
        QByteArray home;
        const char* kdeReads;
    };
    const Case cases[] = {
        {"the group locked", {}, "[KDE][$i]\nDoubleClickInterval=300\n", "300"},
        {"the group locked in one of its appearances",
         {},
         "[KDE]\nDoubleClickInterval=300\n[KDE][$i]\nA=1\n",
         "300"},
        {"the key locked",
         {},
         "[KDE]\nDoubleClickInterval[$i]=300\nDoubleClickInterval=400\n",
         "300"},
        {"the whole file locked",
         {},
         "[General]\nA=1\n[$i]\n[KDE]\nDoubleClickInterval=300\n",
         "300"},
        {"the group locked by the system's file", "[KDE][$i]\nDoubleClickInterval=250\n",
         "[KDE]\nDoubleClickInterval=300\n", "250"},
        {"the system's file locked whole", "[$i]\n[KDE]\nDoubleClickInterval=250\n",
         "[KDE]\nDoubleClickInterval=300\n", "250"},
    };
    for (const Case& c : cases) {
        // The system file is removed first, so one case's administrator file does not carry over
        // into the next case.
        QFile::remove(System());
        if (!c.system.isEmpty()) {
            ASSERT_TRUE(PutFile(System(), c.system));
        }
        ASSERT_TRUE(PutFile(Home(), c.home));
        // This checks the case's premise: kreadconfig5 itself must read the locked value before
        // the store is tested.
        ASSERT_EQ(Read("DoubleClickInterval"), c.kdeReads) << c.what;

        // The store must report the value KDE reads, not the later entry in the home file, and it
        // must name the locked key.
        auto kde = CreateKdeGlobalsPointerSettings(false);
        EXPECT_EQ(kde->DoubleClickTime(), QString(c.kdeReads).toInt()) << c.what;
        EXPECT_TRUE(kde->AdministratorLocks().contains("administrator locked [KDE] "
                                                       "DoubleClickInterval"))
            << c.what << ": " << kde->AdministratorLocks().toStdString();
        // Nothing is written; the window's line and the Apply's message say why.
        auto store = CreateLayeredPointerSettings(
            "KDE Plasma",
            [&] {
                std::vector<std::unique_ptr<PointerSettings>> stores;
                stores.push_back(std::move(kde));
                return stores;
            }(),
            CreateFilePointerSettings(dir_.path() + "/pointer.ini"));
        EXPECT_EQ(ApplyPointerProfile(*store, {1, 10, 620, 3}), PointerChanges{}) << c.what;
        // The home file must be byte for byte as the case wrote it.
        EXPECT_EQ(FileBytes(Home()), c.home) << c.what;
        EXPECT_EQ(Read("DoubleClickInterval"), c.kdeReads) << c.what;
        EXPECT_TRUE(store->Error().contains("administrator locked")) << c.what;
        EXPECT_TRUE(store->AdministratorLocks().contains("administrator locked")) << c.what;
        EXPECT_EQ(CreateFilePointerSettings(dir_.path() + "/pointer.ini")->DoubleClickTime(), 620)
            << c.what;
    }
    // A lock on the double-click interval leaves the wheel's lines free.
    QFile::remove(System());
    ASSERT_TRUE(PutFile(Home(), "[KDE]\nDoubleClickInterval[$i]=300\n"));
    // With true, the store also writes WheelScrollLines, as the check on Read("WheelScrollLines")
    // shows.
    auto both = CreateKdeGlobalsPointerSettings(true);
    both->Begin();
    both->SetDoubleClickTime(620);
    both->SetWheelLines(7);
    // Commit fails because of the lock on the interval, yet the wheel's lines are still written.
    EXPECT_FALSE(both->Commit());
    EXPECT_EQ(Read("WheelScrollLines"), "7");
    EXPECT_EQ(Read("DoubleClickInterval"), "300");
}

TEST_F(KdeGlobalsFile, AnyFileSizeAndALinkWithItsModeAreKept) {
    // Far beyond anything a configuration file needs, and still KDE's.
    QByteArray big = "[KDE]\nSingleClick=false\n\n[Big]\n";
    // Each line is about 70 bytes (for example Key70000= plus 60 x's plus a line break), so 5 MiB
    // gives more than 74,000 keys. Key70000 is therefore present for the check near the end of the
    // test.
    for (int i = 0; big.size() < 5 * 1024 * 1024; ++i)
        big += "Key" + QByteArray::number(i) + "=" + QByteArray(60, 'x') + '\n';
    // In a folder of the user's own, linked from where KDE looks, private.
    const QString real = dir_.path() + "/mine/kdeglobals";
    ASSERT_TRUE(PutFile(real, big));
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    // The mode is read after it is set, so the later comparison uses the mode the system actually
    // stored.
    const QFile::Permissions mode = QFile::permissions(real);
    // Home() is a symbolic link to the real file. The commit must edit the target and not replace
    // the link.
    ASSERT_TRUE(QFile::link(real, Home()));

    auto store = CreateKdeGlobalsPointerSettings(false);
    ASSERT_TRUE(Commit(*store, 620)) << store->Error().toStdString();
    EXPECT_TRUE(QFileInfo(Home()).isSymLink());
    EXPECT_EQ(QFile::permissions(real), mode);
    QByteArray expected = big;
    // The new key goes right after SingleClick=false, the last entry of [KDE], ahead of the blank
    // line and [Big]. Every byte after it is unchanged.
    expected.insert(QByteArray("[KDE]\nSingleClick=false\n").size(), "DoubleClickInterval=620\n");
    EXPECT_TRUE(FileBytes(real) == expected);
    EXPECT_EQ(Read("DoubleClickInterval"), "620");
    EXPECT_EQ(ReadKConfig(QStringLiteral("kdeglobals"), {"Big"}, "Key70000"), QString(60, u'x'));
    // No lock file may remain beside the real file after the commit.
    EXPECT_FALSE(QFile::exists(real + ".lock"));
}

TEST_F(KdeGlobalsFile, NoKeyIsLostToKdesOwnWriterRunningAtTheSameTime) {
    ASSERT_TRUE(PutFile(Home(), "[KDE]\nSingleClick=false\n"));
    auto store = CreateKdeGlobalsPointerSettings(false);
    constexpr int kRounds = 150;
    int last = 0;
    for (int round = 0; round < kRounds; ++round) {
        // KDE's writer adds a key while the program saves its own, again and
        // again until the writer is done; the pauses leave the lock free most
        // of the time, as it is between Applies (a writer that finds it held
        // waits ever longer before it tries again).
        QProcess writer;
        // Each round's writer adds Race/Key<round> with the round's number, so any key lost to an
        // overlapping save can be found afterwards.
        writer.start(QStringLiteral("kwriteconfig5"),
                     {"--file", Home(), "--group", "Race", "--key",
                      QStringLiteral("Key%1").arg(round), QString::number(round)});
        ASSERT_TRUE(writer.waitForStarted(10000));
        do {
            // The interval changes on every commit and stays between 200 and 899. Starting from 0,
            // it runs 207, 414, 621, 828, then 335, because 835 % 700 is 135.
            last = 200 + (last + 7) % 700;
            ASSERT_TRUE(Commit(*store, last)) << store->Error().toStdString();
        } while (writer.state() == QProcess::Running && !writer.waitForFinished(15));
        ASSERT_TRUE(writer.state() == QProcess::NotRunning || writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    // Every round's key must still hold its round number. Each one missing is listed in lost.
    KConfigText text;
    ASSERT_TRUE(text.Load(Home()));
    QStringList lost;
    for (int round = 0; round < kRounds; ++round) {
        if (text.Value({"Race"}, QStringLiteral("Key%1").arg(round)) != QString::number(round))
            lost << QString::number(round);
    }
    EXPECT_TRUE(lost.isEmpty()) << "KDE's keys lost: " << lost.join(' ').toStdString();
    // The last interval committed is the one KDE reads after all rounds.
    EXPECT_EQ(Read("DoubleClickInterval"), QString::number(last));
    EXPECT_EQ(Read("SingleClick"), "false");
}

TEST(KConfigText, ChangesOnlyItsKeysAndKeepsEverythingElse) {
    KConfigText config;
    config.SetText("# comment\n[KDE]\nSingleClick=false\n\n[KDE][Sub]\nWheelScrollLines=9\n"
                   "[Other]\nWheelScrollLines=7\n");
    // An existing key is changed in place. A new key goes after the group's last entry, ahead of
    // the blank line. [KDE][Sub] counts as a group of its own.
    config.SetValue({"KDE"}, "WheelScrollLines", "4");
    config.SetValue({"KDE"}, "SingleClick", "true");
    // A group that is missing is added at the end, after a blank line, and its nested name is
    // written as [New][Group].
    config.SetValue({"New", "Group"}, "Key", "1");
    EXPECT_EQ(config.Text(), QByteArray("# comment\n[KDE]\nSingleClick=true\nWheelScrollLines=4\n\n"
                                        "[KDE][Sub]\nWheelScrollLines=9\n[Other]\n"
                                        "WheelScrollLines=7\n\n[New][Group]\nKey=1\n"));
    EXPECT_EQ(config.Value({"KDE", "Sub"}, "WheelScrollLines"), "9");
    // A missing group gives std::nullopt rather than an empty value.
    EXPECT_EQ(config.Value({"Missing"}, "Key"), std::nullopt);
    // A name that contains brackets is refused, and a plain one is accepted.
    EXPECT_FALSE(KConfigText::PlainGroupName("Mouse [wireless]"));
    EXPECT_TRUE(KConfigText::PlainGroupName("USB Gaming Mouse"));
}

} // namespace
} // namespace halvorn

#include "KdePointerSettingsTest.moc"
