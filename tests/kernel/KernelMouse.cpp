// The simulated mouse on the far side of the kernel: the firmware model of
// src/sim answering the receiver's output reports through the Linux HID
// stack, so that the programs meet a real hidraw node, udev and removal.
//
//   halvorn-kernel-mouse [--uhid | --hidg DEVICE --gadget CONFIGFS_DIR]
//                        [--fault F]... [--battery N|charging] [--log FILE]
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

    void Plug() {
        if (hidg_.isEmpty())
            CreateUhid();
        else
            OpenHidg();
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
        std::printf("plugged\n");
        std::fflush(stdout);
    }

private:
    void CreateUhid() {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            Fail(QStringLiteral("cannot open /dev/uhid: %1")
                     .arg(QString::fromLocal8Bit(strerror(errno))));
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        const QByteArray name = "Halvorn receiver (uhid)";
        std::memcpy(ev.u.create2.name, name.constData(), size_t(name.size()));
        const QByteArray descriptor = SimMouse::ReportDescriptor();
        std::memcpy(ev.u.create2.rd_data, descriptor.constData(), size_t(descriptor.size()));
        ev.u.create2.rd_size = uint16_t(descriptor.size());
        ev.u.create2.bus = 0x03; // BUS_USB
        ev.u.create2.vendor = 0x1209;
        ev.u.create2.product = 0x0001;
        if (!WriteEvent(ev))
            Fail(QStringLiteral("UHID_CREATE2 failed: %1")
                     .arg(QString::fromLocal8Bit(strerror(errno))));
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

    bool WriteEvent(const uhid_event& ev) {
        ssize_t n = 0;
        do {
            n = ::write(fd_, &ev, sizeof ev);
        } while (n < 0 && errno == EINTR);
        return n == ssize_t(sizeof ev);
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
            case UHID_GET_REPORT: {
                // No feature reports: say so rather than let the caller wait.
                uhid_event reply{};
                reply.type = UHID_GET_REPORT_REPLY;
                reply.u.get_report_reply.id = ev.u.get_report.id;
                reply.u.get_report_reply.err = EIO;
                WriteEvent(reply);
                break;
            }
            case UHID_SET_REPORT: {
                uhid_event reply{};
                reply.type = UHID_SET_REPORT_REPLY;
                reply.u.set_report_reply.id = ev.u.set_report.id;
                reply.u.set_report_reply.err = EIO;
                WriteEvent(reply);
                break;
            }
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
        std::printf("unplugged\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString hidg_;
    QString gadget_;
    QFile log_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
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
    mouse.Plug();
    return app.exec();
}
