// The hidraw controller on a fake sysfs tree: enumeration, recognition data,
// check-out, input and output through FIFO nodes, plug and unplug. No real
// device node is ever opened.

#include "platform/linux/LinuxHidController.h"
#include "HidDescriptors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {
namespace {

// How the /dev node of a fake device is made: a FIFO the test reads and writes itself, a regular
// file that reads to its end, a folder that cannot be opened as a device, or no node at all.
enum class NodeKind { Fifo, RegularFile, Folder, Missing };

// Each test gets its own temporary directory holding a sys/class/hidraw tree and a dev folder, and
// controllers made by MakeController read only that tree. AddNode builds one device at a time,
// RemoveNode takes away its sysfs entry, and the FIFO descriptors kept in fds_ let the test play
// the device on the other end. ProcessUntil pumps the Qt event loop, which the controller's reads
// of input reports run through.
class FakeSysfs : public ::testing::Test {
protected:
    // The static locals keep the application object and its argv alive for the whole process. The
    // instance check stops a second QCoreApplication from being made when another suite has
    // already made one.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "platform_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    // Only the test's own FIFO ends are closed here; the files under dir_ go when the temporary
    // directory is destroyed with the fixture.
    void TearDown() override {
        for (int fd : fds_) {
            ::close(fd);
        }
    }

    // Adds a hidraw node to the tree; returns the test's own descriptor on a
    // FIFO node (-1 for other kinds).
    int AddNode(const QString& name, const char* hidId, const std::vector<uint8_t>& descriptor,
                NodeKind kind, const QByteArray& fileContent = {}) {
        // The class entry's uevent names the dev node. Its device subfolder holds the driver
        // uevent with HID_ID and HID_NAME, plus the raw report descriptor. The name written here
        // is "Test <name>", which the enumeration test checks.
        const QString folder = dir_.path() + "/sys/class/hidraw/" + name + "/device";
        EXPECT_TRUE(QDir().mkpath(folder));
        WriteFile(dir_.path() + "/sys/class/hidraw/" + name + "/uevent",
                  "MAJOR=241\nDEVNAME=" + name.toUtf8() + "\n");
        // hidId is written as given, so a malformed value such as "garbage" reaches the
        // controller's parser unchanged.
        WriteFile(folder + "/uevent", QByteArray("DRIVER=hid-generic\nHID_ID=") + hidId +
                                          "\nHID_NAME=Test " + name.toUtf8() + "\n");
        WriteFile(folder + "/report_descriptor",
                  QByteArray(reinterpret_cast<const char*>(descriptor.data()),
                             qsizetype(descriptor.size())));
        QDir().mkpath(dir_.path() + "/dev");
        const QString node = DevNode(name);
        switch (kind) {
        case NodeKind::Fifo: {
            // On Linux a FIFO opened O_RDWR does not wait for a peer. The test therefore holds
            // both ends: bytes the controller writes can be read back here, and bytes written here
            // reach the controller's reader.
            EXPECT_EQ(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
            const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK);
            EXPECT_GE(fd, 0);
            fds_.push_back(fd);
            return fd;
        }
        case NodeKind::RegularFile:
            WriteFile(node, fileContent);
            break;
        case NodeKind::Folder:
            QDir().mkpath(node);
            break;
        case NodeKind::Missing:
            break;
        }
        return -1;
    }

    // Only the sysfs entry goes. The /dev node and the test's descriptor stay, so a rescan finds
    // the device gone while its node file still exists.
    void RemoveNode(const QString& name) {
        QDir(dir_.path() + "/sys/class/hidraw/" + name).removeRecursively();
    }

    QString DevNode(const QString& name) const { return dir_.path() + "/dev/" + name; }

    // Both the sysfs root and the dev root lie inside the temporary directory, so no device of the
    // machine running the tests is seen.
    std::unique_ptr<LinuxHidController> MakeController() {
        return std::make_unique<LinuxHidController>(
            std::make_unique<SysfsHidrawSource>(dir_.path() + "/sys", dir_.path() + "/dev"));
    }

    // The handler returns true after each device so enumeration runs to the end. The result holds
    // the controller's own device objects, and later tests compare them by pointer with what
    // ClaimFirst returns.
    static std::vector<HidDevice*> Listed(HidController& controller) {
        std::vector<HidDevice*> devices;
        controller.OnEnumerate = [&devices](HidDevice& d) {
            devices.push_back(&d);
            return true;
        };
        controller.Enumerate();
        return devices;
    }

    // Runs the event loop until done() holds or a second has passed.
    template <typename Done>
    static bool ProcessUntil(Done done) {
        // The deadline is 1000 ms, and each pass processes events for at most 10 ms. done() is
        // checked once more after the loop, so a condition met on the last pass still counts.
        QDeadlineTimer deadline(1000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }

    // ASSERT_TRUE in a void helper returns from the helper only. A failed open records a fatal
    // failure, but the calling test goes on.
    static void WriteFile(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Both the usage page and the usage must be 0xF1F2. In the combined descriptor this is what
    // tells the vendor collection apart from the mouse collection (usage page 1, usage 2).
    static bool IsReceiverLayout(HidDevice& d) {
        return d.Caps().usagePage == 0xF1F2 && d.Caps().usage == 0xF1F2;
    }

    QTemporaryDir dir_;
    std::vector<int> fds_;
};

// Three nodes give four devices: hidraw2's descriptor holds two top-level collections, and each
// becomes its own device with the same node path. Devices are listed in node order, then in
// collection order.
TEST_F(FakeSysfs, EnumeratesEveryCollectionWithItsIdsAndCaps) {
    AddNode("hidraw0", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Fifo);
    AddNode("hidraw1", "0003:0000046D:0000C077", testing::kMouseDescriptor, NodeKind::Fifo);
    AddNode("hidraw2", "0005:00001209:00000001", testing::CombinedMouseAndReceiver(),
            NodeKind::Fifo);
    auto controller = MakeController();
    const std::vector<HidDevice*> devices = Listed(*controller);
    ASSERT_EQ(devices.size(), 4u);

    EXPECT_EQ(devices[0]->Path(), DevNode("hidraw0"));
    EXPECT_EQ(devices[0]->VendorId(), 0x1209);
    EXPECT_EQ(devices[0]->ProductId(), 0x0001);
    EXPECT_EQ(devices[0]->Name(), "Test hidraw0");
    // Lengths 6 and 7 come from kReceiverDescriptor. The write test later sends a 7-byte command
    // and feeds back a 6-byte report to match.
    EXPECT_EQ(devices[0]->Caps().inputReportByteLength, 6);
    EXPECT_EQ(devices[0]->Caps().outputReportByteLength, 7);
    std::vector<uint8_t> ids;
    // The receiver's output reports use only ID 5. The mouse has none, yet its call still returns
    // true and leaves ids empty.
    EXPECT_TRUE(devices[0]->ValueCapReportIds(HidReportType::Output, ids));
    EXPECT_EQ(ids, std::vector<uint8_t>{5});

    EXPECT_EQ(devices[1]->VendorId(), 0x046D);
    EXPECT_EQ(devices[1]->ProductId(), 0xC077);
    EXPECT_EQ(devices[1]->Caps().usagePage, 1);
    EXPECT_EQ(devices[1]->Caps().usage, 2);
    EXPECT_TRUE(devices[1]->ValueCapReportIds(HidReportType::Output, ids));
    EXPECT_TRUE(ids.empty());

    // One node, two collections: the mouse and the receiver's vendor part.
    EXPECT_EQ(devices[2]->Path(), DevNode("hidraw2"));
    EXPECT_EQ(devices[3]->Path(), DevNode("hidraw2"));
    EXPECT_EQ(devices[2]->Caps().usage, 2);
    EXPECT_TRUE(IsReceiverLayout(*devices[3]));
    EXPECT_EQ(devices[3]->Caps().outputReportByteLength, 7);

    // Enumeration alone neither checks out nor claims any device.
    for (HidDevice* d : devices) {
        EXPECT_TRUE(d->IsPluggedIn());
        EXPECT_FALSE(d->IsCheckedOut());
    }
}

// The handler returns false on the first device, which ends enumeration, so the second node is
// never reported.
TEST_F(FakeSysfs, EnumerationStopsWhenTheHandlerSaysSo) {
    AddNode("hidraw0", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Fifo);
    AddNode("hidraw1", "0003:0000046D:0000C077", testing::kMouseDescriptor, NodeKind::Fifo);
    auto controller = MakeController();
    int calls = 0;
    controller->OnEnumerate = [&calls](HidDevice&) {
        ++calls;
        return false;
    };
    controller->Enumerate();
    EXPECT_EQ(calls, 1);
}

// A bad HID_ID leaves the vendor at 0, but the descriptor still parses: output length 7 and no
// error. The two-byte descriptor is rejected with a "collection not closed" error and leaves all
// caps at zero, while its ids still parse.
TEST_F(FakeSysfs, DevicesWithBrokenDescriptorsOrIdsAreListedWithoutCaps) {
    AddNode("hidraw0", "garbage", testing::kReceiverDescriptor, NodeKind::Fifo);
    AddNode("hidraw1", "0003:00001209:00000001", {0xA1, 0x01}, NodeKind::Fifo);
    auto controller = MakeController();
    const std::vector<HidDevice*> devices = Listed(*controller);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->VendorId(), 0);
    EXPECT_EQ(devices[0]->Caps().outputReportByteLength, 7);
    EXPECT_EQ(devices[1]->VendorId(), 0x1209);
    EXPECT_EQ(devices[1]->Caps().usagePage, 0);
    EXPECT_EQ(devices[1]->Caps().inputReportByteLength, 0);
    EXPECT_TRUE(devices[0]->DescriptorError().isEmpty());
    EXPECT_TRUE(devices[1]->DescriptorError().contains("collection not closed"))
        << devices[1]->DescriptorError().toStdString();
}

// The nodes are a folder (open fails), a mouse, a usable receiver and a receiver with no node.
// ClaimFirst walks the devices in order, skips the mouse by the predicate, records an OpenError
// for the folder and checks out hidraw2.
TEST_F(FakeSysfs, CheckOutSkipsNodesThatCannotBeOpenedAndSaysWhy) {
    AddNode("hidraw0", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Folder);
    AddNode("hidraw1", "0003:0000046D:0000C077", testing::kMouseDescriptor, NodeKind::Fifo);
    AddNode("hidraw2", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Fifo);
    AddNode("hidraw3", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Missing);
    auto controller = MakeController();
    const std::vector<HidDevice*> devices = Listed(*controller);
    ASSERT_EQ(devices.size(), 4u);

    HidDevice* first = controller->ClaimFirst(IsReceiverLayout);
    ASSERT_EQ(first, devices[2]);
    EXPECT_TRUE(first->IsCheckedOut());
    EXPECT_FALSE(devices[0]->IsCheckedOut());
    EXPECT_FALSE(devices[0]->OpenError().isEmpty());
    EXPECT_TRUE(devices[2]->OpenError().isEmpty());
    // The only other passing devices cannot be opened: none is handed out.
    EXPECT_EQ(controller->ClaimFirst(IsReceiverLayout), nullptr);
    EXPECT_TRUE(devices[3]->OpenError().contains("gone")) << devices[3]->OpenError().toStdString();

    // ProbeOpen returns error text, empty on success. It does not check the device out (devices[1]
    // stays free), and it succeeds on devices[2] even while that device is checked out.
    EXPECT_FALSE(devices[0]->ProbeOpen().isEmpty());
    EXPECT_TRUE(devices[1]->ProbeOpen().isEmpty());
    EXPECT_FALSE(devices[1]->IsCheckedOut());
    EXPECT_TRUE(devices[2]->ProbeOpen().isEmpty());

    // After Release the same device object can be claimed again.
    controller->Release(first);
    EXPECT_FALSE(first->IsCheckedOut());
    EXPECT_EQ(controller->ClaimFirst(IsReceiverLayout), devices[2]);
}

// The text depends on the errno: EACCES points to a udev rule, EPERM names the node path, EBUSY
// says busy, and ENODEV on a path that does not exist says gone. An errno without its own text,
// such as EMFILE, still gets some text.
TEST(HidOpenErrorText, NamesTheRemedy) {
    EXPECT_TRUE(HidOpenErrorText(EACCES, "/dev/hidraw3").contains("udev rule"));
    EXPECT_TRUE(HidOpenErrorText(EPERM, "/dev/hidraw3").contains("/dev/hidraw3"));
    EXPECT_TRUE(HidOpenErrorText(EBUSY, "/dev/hidraw3").contains("busy"));
    EXPECT_TRUE(HidOpenErrorText(ENODEV, "/nonexistent/hidraw3").contains("gone"));
    // A node that is there was not unplugged: say what it is instead.
    QTemporaryDir dir;
    const QString file = dir.filePath("hidraw9");
    QFile(file).open(QIODevice::WriteOnly);
    for (int error : {ENOENT, ENODEV, ENXIO}) {
        EXPECT_TRUE(HidOpenErrorText(error, file).contains("not a hidraw node (not a character"))
            << HidOpenErrorText(error, file).toStdString();
        EXPECT_TRUE(HidOpenErrorText(error, "/dev/null").contains("no driver answers"));
    }
    EXPECT_FALSE(HidOpenErrorText(EMFILE, "/dev/hidraw3").isEmpty());
}

// One FIFO carries both collections of the combined descriptor: devices[0] is the mouse and
// devices[1] the receiver part. Only a claimed device can write, and the 7-byte command matches
// the receiver's output report length.
TEST_F(FakeSysfs, WritesOutputReportsAndDeliversInputReportsOfItsCollection) {
    const int receiverFd = AddNode("hidraw0", "0003:00001209:00000001",
                                   testing::CombinedMouseAndReceiver(), NodeKind::Fifo);
    auto controller = MakeController();
    const std::vector<HidDevice*> devices = Listed(*controller);
    ASSERT_EQ(devices.size(), 2u);
    HidDevice* receiver = controller->ClaimFirst(IsReceiverLayout);
    ASSERT_EQ(receiver, devices[1]);
    std::vector<QByteArray> received;
    receiver->OnDeviceData = [&received](HidDevice&, const QByteArray& r) {
        received.push_back(r);
    };

    const QByteArray command = QByteArray::fromHex("055300ffa5b500");
    EXPECT_FALSE(devices[0]->Write(command)) << "not claimed";
    ASSERT_TRUE(receiver->Write(command));
    char written[64] = {};
    // The controller writes into the same FIFO the test holds open, so reading receiverFd returns
    // exactly the bytes written.
    ASSERT_EQ(::read(receiverFd, written, sizeof written), command.size());
    EXPECT_EQ(QByteArray(written, command.size()), command);

    // A mouse report (ID 1) belongs to the other collection. A FIFO joins
    // what is written into it, so each report goes in once the last is read.
    const QByteArray mouse = QByteArray::fromHex("010100010001");
    const QByteArray echo = QByteArray::fromHex("055300000000");
    // The test waits until FIONREAD shows nothing pending, meaning the controller's reader has
    // taken the mouse report. Only then is received checked as empty and the next report written,
    // so the two reports are never read as one.
    ASSERT_EQ(::write(receiverFd, mouse.constData(), size_t(mouse.size())), mouse.size());
    ASSERT_TRUE(ProcessUntil([&] {
        int pending = 0;
        return ::ioctl(receiverFd, FIONREAD, &pending) == 0 && pending == 0;
    }));
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(::write(receiverFd, echo.constData(), size_t(echo.size())), echo.size());
    // The 6-byte report, the receiver's input length, is delivered byte for byte as written, and
    // only once.
    ASSERT_TRUE(ProcessUntil([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], echo);

    // Release ends the claim, so Write fails again.
    controller->Release(receiver);
    EXPECT_FALSE(receiver->Write(command));
}

// kMouseDescriptor has no report IDs, so a zero byte is put in front of what is read: 01fe0200
// arrives as 0001fe0200.
TEST_F(FakeSysfs, ReportsOfDevicesWithoutReportIdsGetIdZeroInFront) {
    const int fd =
        AddNode("hidraw0", "0003:0000046D:0000C077", testing::kMouseDescriptor, NodeKind::Fifo);
    auto controller = MakeController();
    // ClaimFirst finds the device without an earlier Enumerate call.
    HidDevice* mouse = controller->ClaimFirst([](HidDevice&) { return true; });
    ASSERT_NE(mouse, nullptr);
    QByteArray got;
    mouse->OnDeviceData = [&got](HidDevice&, const QByteArray& r) {
        got = r;
    };
    const QByteArray data = QByteArray::fromHex("01fe0200");
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ASSERT_TRUE(ProcessUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QByteArray::fromHex("0001fe0200"));
}

// A Rescan with nothing changed raises no events. After hidraw0's entry is removed and hidraw1 is
// added, Rescan raises one unplug for the claimed receiver and one arrival. The unplugged device
// reads as not plugged in inside the handler, stays checked out and refuses writes. It leaves the
// list only once released.
TEST_F(FakeSysfs, RescanRaisesArrivalAndUnplugAndKeepsACheckedOutDeviceUntilCheckIn) {
    AddNode("hidraw0", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Fifo);
    auto controller = MakeController();
    HidDevice* receiver = controller->ClaimFirst(IsReceiverLayout);
    ASSERT_NE(receiver, nullptr);
    std::vector<HidDevice*> arrived;
    std::vector<HidDevice*> unplugged;
    controller->OnArrival = [&arrived](HidDevice& d) {
        arrived.push_back(&d);
    };
    controller->OnDeviceUnplug = [&unplugged](HidDevice& d) {
        EXPECT_FALSE(d.IsPluggedIn());
        unplugged.push_back(&d);
    };

    controller->Rescan();
    EXPECT_TRUE(arrived.empty());
    EXPECT_TRUE(unplugged.empty());

    RemoveNode("hidraw0");
    AddNode("hidraw1", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Fifo);
    controller->Rescan();
    ASSERT_EQ(unplugged.size(), 1u);
    EXPECT_EQ(unplugged[0], receiver);
    EXPECT_TRUE(receiver->IsCheckedOut());
    EXPECT_FALSE(receiver->Write(QByteArray::fromHex("05310000000000")));
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]->Path(), DevNode("hidraw1"));
    EXPECT_TRUE(IsReceiverLayout(*arrived[0]));

    // Gone devices are no longer listed and cannot be claimed.
    controller->Release(receiver);
    // After Release the gone device is no longer listed; only the arrival is listed and can be
    // claimed.
    const std::vector<HidDevice*> devices = Listed(*controller);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], arrived[0]);
    EXPECT_EQ(controller->ClaimFirst(IsReceiverLayout), arrived[0]);
}

TEST_F(FakeSysfs, ANodeThatEndsCountsAsUnplugged) {
    // A regular file reads to its end: the reports in it, then nothing more,
    // as a hidraw node reads once its device has gone.
    AddNode("hidraw0", "0003:00001209:00000001", testing::kReceiverDescriptor,
            NodeKind::RegularFile, QByteArray::fromHex("057564000000"));
    // The 6-byte report in the file is delivered, then the end of the file is reported as a single
    // unplug. The handler releases the device from inside the callback, and after that nothing is
    // listed.
    auto controller = MakeController();
    int unplugs = 0;
    controller->OnDeviceUnplug = [&](HidDevice& d) {
        ++unplugs;
        controller->Release(&d);
    };
    HidDevice* receiver = controller->ClaimFirst(IsReceiverLayout);
    ASSERT_NE(receiver, nullptr);
    std::vector<QByteArray> received;
    receiver->OnDeviceData = [&received](HidDevice&, const QByteArray& r) {
        received.push_back(r);
    };
    ASSERT_TRUE(ProcessUntil([&] { return unplugs > 0; }));
    EXPECT_EQ(unplugs, 1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QByteArray::fromHex("057564000000"));
    EXPECT_TRUE(Listed(*controller).empty());
}

TEST_F(FakeSysfs, TheProgramsControllerSeesNoDeviceInTests) {
    // With HALVORN_NO_DEVICE set to 1, the program's controller lists nothing and claims nothing.
    qputenv("HALVORN_NO_DEVICE", "1");
    auto controller = CreateHidController();
    EXPECT_TRUE(Listed(*controller).empty());
    EXPECT_EQ(controller->ClaimFirst([](HidDevice&) { return true; }), nullptr);
}

TEST_F(FakeSysfs, TheProgramsControllerReadsAFakeTreeWhenToldTo) {
    AddNode("hidraw0", "0003:00001209:00000001", testing::kReceiverDescriptor, NodeKind::Fifo);
    // The variable is read when the controller is made: it is unset again before enumerating, and
    // the fake tree is still found.
    qputenv("HALVORN_HIDRAW_ROOT", dir_.path().toUtf8());
    auto controller = CreateHidController();
    qunsetenv("HALVORN_HIDRAW_ROOT");
    const std::vector<HidDevice*> devices = Listed(*controller);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->Path(), DevNode("hidraw0"));
}

// The parse takes bus:vendor:product in hex, and vendor and product must each fit in 16 bits. The
// bad inputs are rejected for being empty, having two fields, holding non-hex text, having a
// vendor above 0xFFFF, or having a fourth field.
TEST(HidId, ParsesBusVendorProduct) {
    uint16_t vendor = 0;
    uint16_t product = 0;
    EXPECT_TRUE(ParseHidId("0003:00001209:0000ABCD", vendor, product));
    EXPECT_EQ(vendor, 0x1209);
    EXPECT_EQ(product, 0xABCD);
    for (const char* bad :
         {"", "0003:1209", "0003:XYZ:0001", "0003:00011209:00000001", "0003:00001209:00000001:9"}) {
        EXPECT_FALSE(ParseHidId(bad, vendor, product)) << bad;
    }
}

} // namespace
} // namespace halvorn
