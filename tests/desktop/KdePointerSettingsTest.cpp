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
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// The receiver's IDs (decimal 4617 and 1 in kcminputrc's groups).
constexpr PointerDeviceIds kIds{0x1209, 0x0001};
const QString kMouseName = QStringLiteral("Test Receiver Mouse");

PrivateSessionBus* TestBus() {
    static PrivateSessionBus* bus = [] {
        auto* b = new PrivateSessionBus;
        return b->Start() ? b : nullptr;
    }();
    return bus;
}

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

class KdePointer : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestApplication<QCoreApplication>();
        if (!TestBus())
            GTEST_SKIP() << "no dbus-daemon";
        if (QStandardPaths::findExecutable(QStringLiteral("kreadconfig5")).isEmpty())
            GTEST_SKIP() << "kreadconfig5 not installed";
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("HALVORN_POINTER_BACKEND", "kde");
        qputenv("XDG_SESSION_TYPE", "wayland");
    }
    void TearDown() override {
        qunsetenv("HALVORN_POINTER_BACKEND");
        qunsetenv("XDG_SESSION_TYPE");
    }

    std::unique_ptr<PointerSettings> Store() {
        return CreatePointerSettings(files_.path() + "/pointer.ini", kIds);
    }
    QString Rc(const char* name) const { return config_.path() + "/" + name; }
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
    ASSERT_TRUE(kwin.Up());
    // An existing file keeps its other groups and keys.
    QFile globals(Rc("kdeglobals"));
    ASSERT_TRUE(globals.open(QIODevice::WriteOnly));
    globals.write("[General]\nColorScheme=BreezeDark\n\n[KDE]\nSingleClick=false\n");
    globals.close();
    NotifyCounter notified;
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
    EXPECT_EQ(kwin.Writes(),
              (QStringList{"event7 pointerAccelerationProfileAdaptive=false",
                           "event7 pointerAccelerationProfileFlat=true",
                           "event7 pointerAcceleration=0.2", "event7 scrollFactor=2"}));
    EXPECT_EQ(ReadKConfig(Rc("kcminputrc"), MouseGroup(), "PointerAccelerationProfile"), "1");
    EXPECT_EQ(ReadKConfig(Rc("kcminputrc"), MouseGroup(), "PointerAcceleration"), "0.200");
    EXPECT_EQ(ReadKConfig(Rc("kcminputrc"), MouseGroup(), "ScrollFactor"), "2.000");
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "DoubleClickInterval"), "620");
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "SingleClick"), "false");
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"General"}, "ColorScheme"), "BreezeDark");
    // The wheel is the device's scroll factor here; lines in kdeglobals as
    // well would scroll KDE programs twice as far.
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "WheelScrollLines"), "");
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
    EXPECT_EQ(ApplyPointerProfile(*again, {0, 12, 620, 6}), PointerChanges{});
    EXPECT_EQ(kwin.Writes().size(), 4);
    EXPECT_EQ(kwin.Property("event3", "pointerAcceleration").toDouble(), 0.0);
}

TEST_F(KdePointer, RefusedPropertyPutsTheDeviceBackAndKeepsThePartInTheFile) {
    FakeKWin kwin(TestBus()->Address(),
                  {{"event7", kMouseName, 0x1209, 0x0001, true, false, true}});
    ASSERT_TRUE(kwin.Up());
    auto store = Store();
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 620, 6}), PointerChanges{});
    EXPECT_FALSE(store->Error().isEmpty());
    // The device is as it was, nothing lasting was written for it...
    EXPECT_EQ(kwin.Property("event7", "pointerAcceleration").toDouble(), 0.0);
    EXPECT_TRUE(kwin.Property("event7", "pointerAccelerationProfileAdaptive").toBool());
    EXPECT_FALSE(QFile::exists(Rc("kcminputrc")));
    // ...and the profile's values are kept in the file; kdeglobals took its part.
    auto file = CreateFilePointerSettings(files_.path() + "/pointer.ini");
    EXPECT_EQ(file->Speed(), 12);
    EXPECT_EQ(file->WheelLines(), 6);
    EXPECT_EQ(file->Acceleration()->acceleration, 0);
    EXPECT_EQ(ReadKConfig(Rc("kdeglobals"), {"KDE"}, "DoubleClickInterval"), "620");
}

TEST_F(KdePointer, MissingOrHungKWinFallsBackToTheFileWithinASecond) {
    // No KWin on the bus at all.
    {
        auto store = Store();
        EXPECT_EQ(ApplyPointerProfile(*store, {1, 15, 410, 4}), PointerChanges{});
        EXPECT_EQ(CreateFilePointerSettings(files_.path() + "/pointer.ini")->Speed(), 15);
    }
    // A KWin that answers only after three seconds.
    FakeKWin kwin(TestBus()->Address(), {{"event7", kMouseName, 0x1209, 0x0001, true, false}});
    ASSERT_TRUE(kwin.Up());
    kwin.SetDelay(3000);
    QElapsedTimer clock;
    clock.start();
    auto store = Store();
    EXPECT_EQ(ApplyPointerProfile(*store, {1, 5, 410, 4}), PointerChanges{});
    // A guard against waiting for the answer, not a speed figure.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(kwin.Writes().isEmpty());
    EXPECT_EQ(CreateFilePointerSettings(files_.path() + "/pointer.ini")->Speed(), 5);
}

TEST(KConfigText, ChangesOnlyItsKeysAndKeepsEverythingElse) {
    KConfigText config;
    config.SetText("# comment\n[KDE]\nSingleClick=false\n\n[KDE][Sub]\nWheelScrollLines=9\n"
                   "[Other]\nWheelScrollLines=7\n");
    config.SetValue({"KDE"}, "WheelScrollLines", "4");
    config.SetValue({"KDE"}, "SingleClick", "true");
    config.SetValue({"New", "Group"}, "Key", "1");
    EXPECT_EQ(config.Text(), QByteArray("# comment\n[KDE]\nSingleClick=true\nWheelScrollLines=4\n\n"
                                        "[KDE][Sub]\nWheelScrollLines=9\n[Other]\n"
                                        "WheelScrollLines=7\n\n[New][Group]\nKey=1\n"));
    EXPECT_EQ(config.Value({"KDE", "Sub"}, "WheelScrollLines"), "9");
    EXPECT_EQ(config.Value({"Missing"}, "Key"), std::nullopt);
    EXPECT_FALSE(KConfigText::PlainGroupName("Mouse [wireless]"));
    EXPECT_TRUE(KConfigText::PlainGroupName("USB Gaming Mouse"));
}

} // namespace
} // namespace halvorn

#include "KdePointerSettingsTest.moc"
