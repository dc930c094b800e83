// The simulated mouse on the far side of the kernel: the firmware model of
// src/sim answering the receiver's output reports through the Linux HID
// stack, so that the programs meet a real hidraw node, udev and removal.
//
//   halvorn-kernel-mouse [--uhid | --hidg DEVICE --gadget CONFIGFS_DIR]
//                        [--fault F]... [--battery N|charging] [--log FILE]
//                        [--pointer]
//   halvorn-kernel-mouse --descriptor     (writes the report descriptor)
//
// --uhid (the default) creates the receiver through /dev/uhid: bus USB,
// 1209:0001, the receiver's report descriptor. --hidg answers through the
// gadget side of a USB HID function (/dev/hidgN) that the caller set up in
// configfs; unplugging unbinds CONFIGFS_DIR from its controller. The faults
// are those of --sim-fault; silent also keeps the battery quiet, and
// unplug-after counts from the host's first open of the node on uhid, from
// the start on the gadget (which cannot tell when the host opens it). The log
// has the lines of --device-log.
//
// --pointer (uhid only) adds the receiver's pointer interface, as a receiver
// has beside its configuration interface: a second HID device with the same
// IDs and name and a plain mouse's report descriptor, so that the kernel
// makes the input device a desktop shows and configures. It moves nothing.
//
// Ends when unplugged by a fault, or on SIGTERM/SIGINT (the receiver is
// removed as the descriptor closes).

#include "sim/SimHidController.h"
#include "sim/SimMouse.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

namespace halvorn {
namespace {

// The simulated receiver reports its battery this often once it is opened,
// the first time shortly after, as the simulated receiver of --simulate does.
constexpr int kBatteryIntervalMs = 1000;
constexpr int kFirstBatteryMs = 100;

[[noreturn]] void Fail(const QString& text) {
    std::fprintf(stderr, "halvorn-kernel-mouse: %s\n", qPrintable(text));
    std::exit(1);
}

class KernelMouse {
public:
    KernelMouse(QString hidg, QString gadget, QString logPath)
        : hidg_(std::move(hidg))
        , gadget_(std::move(gadget)) {
        if (!logPath.isEmpty()) {
            log_.setFileName(logPath);
            if (!log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                Fail(QStringLiteral("cannot write %1").arg(logPath));
        }
        battery_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&battery_, &QTimer::timeout, [this] { Send(mouse.BatteryReport()); });
    }

    SimMouse mouse;

    void Plug(bool pointer) {
        if (hidg_.isEmpty())
            CreateUhid();
        else
            OpenHidg();
        if (pointer)
            CreatePointer();
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
        std::printf("plugged\n");
        std::fflush(stdout);
    }

private:
    void CreateUhid() {
        const QByteArray descriptor = SimMouse::ReportDescriptor();
        fd_ = CreateUhidDevice(reinterpret_cast<const unsigned char*>(descriptor.constData()),
                               size_t(descriptor.size()), "the receiver");
    }

    // One uhid device of the receiver's bus and IDs with `descriptor`.
    int CreateUhidDevice(const unsigned char* descriptor, size_t size, const char* what) {
        const int fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            Fail(QStringLiteral("cannot open /dev/uhid: %1")
                     .arg(QString::fromLocal8Bit(strerror(errno))));
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        const QByteArray name = "Halvorn receiver (uhid)";
        std::memcpy(ev.u.create2.name, name.constData(), size_t(name.size()));
        std::memcpy(ev.u.create2.rd_data, descriptor, size);
        ev.u.create2.rd_size = uint16_t(size);
        ev.u.create2.bus = 0x03; // BUS_USB
        ev.u.create2.vendor = 0x1209;
        ev.u.create2.product = 0x0001;
        if (!WriteEvent(fd, ev))
            Fail(QStringLiteral("UHID_CREATE2 of %1 failed: %2")
                     .arg(QString::fromLatin1(what), QString::fromLocal8Bit(strerror(errno))));
        return fd;
    }

    // The pointer interface answers nothing: the kernel's requests for its
    // reports are refused, so that nobody waits for them.
    void CreatePointer() {
        static const unsigned char mouse[] = {
            0x05, 0x01, 0x09, 0x02, // Usage Page (Generic Desktop), Usage (Mouse)
            0xA1, 0x01, 0x09, 0x01, // Collection (Application), Usage (Pointer)
            0xA1, 0x00, 0x05, 0x09, //   Collection (Physical), Usage Page (Button)
            0x19, 0x01, 0x29, 0x03, //     Usage Minimum (1), Usage Maximum (3)
            0x15, 0x00, 0x25, 0x01, //     Logical Minimum (0), Logical Maximum (1)
            0x95, 0x03, 0x75, 0x01, //     Report Count (3), Report Size (1)
            0x81, 0x02, 0x95, 0x01, //     Input (Data, Variable), Report Count (1)
            0x75, 0x05, 0x81, 0x01, //     Report Size (5), Input (Constant)
            0x05, 0x01, 0x09, 0x30, //     Usage Page (Generic Desktop), Usage (X)
            0x09, 0x31, 0x09, 0x38, //     Usage (Y), Usage (Wheel)
            0x15, 0x81, 0x25, 0x7F, //     Logical Minimum (-127), Logical Maximum (127)
            0x75, 0x08, 0x95, 0x03, //     Report Size (8), Report Count (3)
            0x81, 0x06, 0xC0, 0xC0, //     Input (Data, Variable, Relative); End, End
        };
        pointerFd_ = CreateUhidDevice(mouse, sizeof mouse, "the pointer");
        pointerNotifier_ = std::make_unique<QSocketNotifier>(pointerFd_, QSocketNotifier::Read);
        QObject::connect(pointerNotifier_.get(), &QSocketNotifier::activated, [this] {
            uhid_event request{};
            if (::read(pointerFd_, &request, sizeof request) > 0)
                RefuseReport(pointerFd_, request);
        });
    }

    void OpenHidg() {
        fd_ = ::open(QFile::encodeName(hidg_).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            Fail(QStringLiteral("cannot open %1: %2")
                     .arg(hidg_, QString::fromLocal8Bit(strerror(errno))));
        // The gadget cannot tell when the host opens the node: it reports
        // its battery from the start.
        Opened();
    }

    bool WriteEvent(const uhid_event& ev) { return WriteEvent(fd_, ev); }
    static bool WriteEvent(int fd, const uhid_event& ev) {
        ssize_t n = 0;
        do {
            n = ::write(fd, &ev, sizeof ev);
        } while (n < 0 && errno == EINTR);
        return n == ssize_t(sizeof ev);
    }

    // No feature reports: the kernel's request for one is answered with an
    // error rather than left to time out.
    static void RefuseReport(int fd, const uhid_event& request) {
        uhid_event reply{};
        if (request.type == UHID_GET_REPORT) {
            reply.type = UHID_GET_REPORT_REPLY;
            reply.u.get_report_reply.id = request.u.get_report.id;
            reply.u.get_report_reply.err = EIO;
        } else if (request.type == UHID_SET_REPORT) {
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = request.u.set_report.id;
            reply.u.set_report_reply.err = EIO;
        } else {
            return;
        }
        WriteEvent(fd, reply);
    }

    void Opened() {
        if (mouse.faults.unplugAfterMs > 0)
            QTimer::singleShot(mouse.faults.unplugAfterMs, Qt::PreciseTimer, [this] { Unplug(); });
        // A silent mouse answers nothing, its battery included.
        if (mouse.faults.silent)
            return;
        battery_.start(kBatteryIntervalMs);
        QTimer::singleShot(kFirstBatteryMs, Qt::PreciseTimer, [this] {
            if (battery_.isActive())
                Send(mouse.BatteryReport());
        });
    }

    void OnReadable() {
        if (hidg_.isEmpty()) {
            uhid_event ev{};
            const ssize_t n = ::read(fd_, &ev, sizeof ev);
            if (n <= 0)
                return;
            switch (ev.type) {
            case UHID_OPEN:
                Opened();
                break;
            case UHID_CLOSE:
                battery_.stop();
                break;
            case UHID_OUTPUT:
                Output(QByteArray(reinterpret_cast<const char*>(ev.u.output.data),
                                  qMin<int>(ev.u.output.size, UHID_DATA_MAX)));
                break;
            case UHID_GET_REPORT:
            case UHID_SET_REPORT:
                RefuseReport(fd_, ev);
                break;
            default:
                break;
            }
            return;
        }
        char buffer[64];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0)
            Output(QByteArray(buffer, qsizetype(n)));
    }

    // One output report of the host, report ID first: the firmware answers
    // as the simulated receiver's transport does, replies due at once in one
    // go so that they keep their order.
    void Output(const QByteArray& report) {
        Record(true, report);
        const std::vector<SimReply> replies = mouse.HandleOutputReport(report);
        if (mouse.UnplugsDuring(mouse.CommandCount())) {
            QTimer::singleShot(0, [this] { Unplug(); });
            return;
        }
        for (const SimReply& r : replies) {
            if (r.extraDelayMs == 0)
                Send(r.report);
            else
                QTimer::singleShot(r.extraDelayMs, Qt::PreciseTimer,
                                   [this, report = r.report] { Send(report); });
        }
    }

    void Send(const QByteArray& report) {
        if (fd_ < 0)
            return;
        Record(false, report);
        if (hidg_.isEmpty()) {
            uhid_event ev{};
            ev.type = UHID_INPUT2;
            std::memcpy(ev.u.input2.data, report.constData(), size_t(report.size()));
            ev.u.input2.size = uint16_t(report.size());
            if (!WriteEvent(ev))
                std::fprintf(stderr, "halvorn-kernel-mouse: UHID_INPUT2: %s\n", strerror(errno));
            return;
        }
        if (::write(fd_, report.constData(), size_t(report.size())) != report.size())
            std::fprintf(stderr, "halvorn-kernel-mouse: %s: %s\n", qPrintable(hidg_),
                         strerror(errno));
    }

    void Record(bool out, const QByteArray& report) {
        if (!log_.isOpen())
            return;
        log_.write(SimHidController::LogLine(out, report).toLatin1() + '\n');
        log_.flush();
    }

    void Unplug() {
        if (fd_ < 0)
            return;
        battery_.stop();
        notifier_.reset();
        if (hidg_.isEmpty()) {
            uhid_event ev{};
            ev.type = UHID_DESTROY;
            WriteEvent(ev);
        } else {
            QFile udc(gadget_ + QStringLiteral("/UDC"));
            if (!udc.open(QIODevice::WriteOnly) || udc.write("\n") != 1)
                std::fprintf(stderr, "halvorn-kernel-mouse: cannot unbind %s\n",
                             qPrintable(gadget_));
        }
        ::close(fd_);
        fd_ = -1;
        // The whole receiver goes: its pointer interface with it.
        pointerNotifier_.reset();
        if (pointerFd_ >= 0)
            ::close(pointerFd_);
        pointerFd_ = -1;
        std::printf("unplugged\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString hidg_;
    QString gadget_;
    QFile log_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    int pointerFd_ = -1;
    std::unique_ptr<QSocketNotifier> pointerNotifier_;
    QTimer battery_;
};

} // namespace
} // namespace halvorn

int main(int argc, char** argv) {
    using namespace halvorn;
    QCoreApplication app(argc, argv);
    // The default action ends the process and the kernel removes the device
    // as the descriptor closes: that is the unplug.
    std::signal(SIGINT, SIG_DFL);
    QString hidg, gadget, log;
    SimFaults faults;
    QString battery;
    bool pointer = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                Fail(a + QStringLiteral(" needs a value"));
            return args[++i];
        };
        if (a == u"--uhid")
            hidg.clear();
        else if (a == u"--hidg")
            hidg = value();
        else if (a == u"--gadget")
            gadget = value();
        else if (a == u"--log")
            log = value();
        else if (a == u"--battery")
            battery = value();
        else if (a == u"--pointer")
            pointer = true;
        else if (a == u"--descriptor") {
            // For the gadget's configfs function, which declares it.
            const QByteArray d = SimMouse::ReportDescriptor();
            return std::fwrite(d.constData(), 1, size_t(d.size()), stdout) == size_t(d.size()) ? 0
                                                                                               : 1;
        } else if (a == u"--fault") {
            const QString f = value();
            if (!ParseSimFault(f, faults))
                Fail(QStringLiteral("unknown fault %1").arg(f));
        } else
            Fail(QStringLiteral("unknown argument %1").arg(a));
    }
    if (!hidg.isEmpty() && gadget.isEmpty())
        Fail(QStringLiteral("--hidg needs --gadget (the configfs folder to unbind on unplug)"));
    if (!hidg.isEmpty() && pointer)
        Fail(QStringLiteral("--pointer is for --uhid: a gadget's interfaces are its configfs "
                            "functions"));
    KernelMouse mouse(hidg, gadget, log);
    mouse.mouse.faults = faults;
    if (battery == u"charging") {
        mouse.mouse.SetCharging(true);
    } else if (!battery.isEmpty()) {
        bool ok = false;
        const int v = battery.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            Fail(QStringLiteral("--battery takes 0..255 or charging"));
        mouse.mouse.SetBattery(uint8_t(v));
    }
    mouse.Plug(pointer);
    return app.exec();
}
