// Commands that talk to the mouse through its receiver: devices, apply,
// battery. Each can use the simulated mouse instead of a real receiver.
#include "cli/Commands.h"

#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"
#include "device/UploadCommands.h"
#include "platform/PointerSettings.h"
#include "profiles/ProfileFiles.h"
#include "settings/Paths.h"
#include "settings/Settings.h"
#include "sim/SimHidController.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace halvorn {

namespace {

// How long apply waits for the mouse to confirm the settings and for the
// final settings command after the upload; battery waits for a report.
constexpr int kConfirmLimitMs = 10000;
constexpr int kBatteryWaitMs = 3000;
// The simulated mouse reports its battery this often.
constexpr int kSimBatteryIntervalMs = 1000;

struct DeviceArgs {
    bool simulate = false;
    QString deviceLog;
    QString simState;
    QString simBattery;
    QStringList simFaults;
    int profile = -1; // 0..4; -1 = the current profile
    QStringList positional;
    QString error;
};

DeviceArgs ParseDeviceArgs(const QStringList& args, bool withProfile, bool withBattery) {
    DeviceArgs a;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                a.error = arg + QStringLiteral(" needs a value");
                return;
            }
            into = args[++i];
        };
        if (arg == u"--simulate") {
            a.simulate = true;
        } else if (arg == u"--device-log") {
            value(a.deviceLog);
        } else if (arg == u"--sim-state") {
            value(a.simState);
        } else if (arg == u"--sim-fault") {
            QString fault;
            value(fault);
            a.simFaults << fault;
        } else if (withBattery && arg == u"--sim-battery") {
            value(a.simBattery);
        } else if (withProfile && arg == u"--profile") {
            QString text;
            value(text);
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!a.error.isEmpty())
                break;
            if (!ok || n < 1 || n > ProfileCount)
                a.error = QStringLiteral("--profile takes 1..%1").arg(ProfileCount);
            a.profile = n - 1;
        } else if (arg.startsWith(u"-") && arg.size() > 1) {
            a.error = QStringLiteral("unknown option ") + arg;
        } else {
            a.positional << arg;
        }
        if (!a.error.isEmpty())
            break;
    }
    if (a.error.isEmpty() && !a.simulate &&
        (!a.deviceLog.isEmpty() || !a.simState.isEmpty() || !a.simFaults.isEmpty()))
        a.error = QStringLiteral("--device-log, --sim-state and --sim-fault need --simulate");
    return a;
}

const CliCommand* FindCommand(const char* name) {
    static std::vector<CliCommand> commands = RegisteredCommands();
    for (const CliCommand& c : commands) {
        if (QString::fromUtf8(c.name) == QString::fromUtf8(name))
            return &c;
    }
    return nullptr;
}

// The HID controller a command works with: the simulated receiver or the
// system's HID devices.
struct DeviceSession {
    std::unique_ptr<HidController> controller;
    SimHidController* sim = nullptr;
    SimHidDevice* simReceiver = nullptr;
};

// A fault of the simulated mouse: silent, never-confirm, or NAME=K with the
// command number K (from 1) for no-echo, wrong-echo, late-echo, malformed-echo
// and unplug.
bool ApplyFault(const QString& fault, SimFaults& faults) {
    if (fault == u"silent") {
        faults.silent = true;
        return true;
    }
    if (fault == u"never-confirm") {
        faults.neverConfirm = true;
        return true;
    }
    const QString name = fault.section(u'=', 0, 0);
    bool ok = false;
    const int k = fault.section(u'=', 1).toInt(&ok);
    if (!ok || k < 1)
        return false;
    if (name == u"no-echo")
        faults.noEchoForCommand = k;
    else if (name == u"wrong-echo")
        faults.wrongEchoForCommand = k;
    else if (name == u"late-echo")
        faults.lateEchoForCommand = k;
    else if (name == u"malformed-echo")
        faults.malformedEchoForCommand = k;
    else if (name == u"unplug")
        faults.unplugDuringCommand = k;
    else
        return false;
    return true;
}

bool OpenSession(CliContext& context, const DeviceArgs& args, DeviceSession& session) {
    if (!args.simulate) {
        session.controller = CreateHidController();
        return true;
    }
    auto sim = std::make_unique<SimHidController>();
    sim->SetBatteryInterval(kSimBatteryIntervalMs);
    if (!args.deviceLog.isEmpty() && !sim->SetLogFile(args.deviceLog)) {
        CliFail(context, QStringLiteral("cannot write the device log %1").arg(args.deviceLog));
        return false;
    }
    session.simReceiver = sim->AddDevice(
        SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);
    for (const QString& fault : args.simFaults) {
        if (!ApplyFault(fault, session.simReceiver->Mouse().faults)) {
            CliFail(context, QStringLiteral("unknown --sim-fault %1").arg(fault));
            return false;
        }
    }
    if (!args.simBattery.isEmpty()) {
        bool ok = false;
        const int value = args.simBattery.toInt(&ok);
        if (args.simBattery == u"charging") {
            session.simReceiver->Mouse().SetCharging(true);
        } else if (ok && value >= 0 && value <= 255) {
            session.simReceiver->Mouse().SetBattery(static_cast<uint8_t>(value));
        } else {
            CliFail(context, QStringLiteral("--sim-battery takes 0..255 or charging"));
            return false;
        }
    }
    session.sim = sim.get();
    session.controller = std::move(sim);
    return true;
}

bool WriteSimState(CliContext& context, const DeviceArgs& args, const DeviceSession& session) {
    if (args.simState.isEmpty() || !session.simReceiver)
        return true;
    QFile f(args.simState);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(session.simReceiver->Mouse().StateJson().toUtf8()) < 0) {
        CliFail(context, QStringLiteral("cannot write %1").arg(args.simState));
        return false;
    }
    return true;
}

// Settings of the --home folder; false (with the message printed) when
// config.ini holds a value that is not a number.
bool LoadSettingsFor(CliContext& context) {
    QDir().mkpath(context.home);
    if (const auto error = LoadApplicationSettings()) {
        CliFail(context, error->Message());
        return false;
    }
    return true;
}

QString Hex4(uint16_t v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

QString IdList(const HidDevice& device, HidReportType type) {
    std::vector<uint8_t> ids;
    if (!device.ValueCapReportIds(type, ids))
        return QStringLiteral("unknown");
    QStringList parts;
    for (uint8_t id : ids) {
        if (!parts.contains(QString::number(id)))
            parts << QString::number(id);
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(u',');
}

int RunDevices(CliContext& context, const QStringList& rawArgs) {
    const DeviceArgs args = ParseDeviceArgs(rawArgs, false, false);
    if (!args.error.isEmpty() || !args.positional.isEmpty())
        return CliUsageError(context, *FindCommand("devices"), args.error);
    if (!LoadSettingsFor(context))
        return CliFailure;
    DeviceSession session;
    if (!OpenSession(context, args, session))
        return CliFailure;
    HidController& controller = *session.controller;
    const uint16_t vid = Settings().vendorId;
    const uint16_t pid = Settings().productId;

    std::vector<HidDevice*> devices;
    controller.OnEnumerate = [&](HidDevice& d) {
        devices.push_back(&d);
        return true;
    };
    controller.Enumerate();
    context.out << "looking for the receiver " << Hex4(vid) << ':' << Hex4(pid) << '\n';
    if (devices.empty())
        context.out << "no HID devices found\n";
    int receivers = 0;
    for (HidDevice* d : devices) {
        const HidCaps caps = d->Caps();
        context.out << d->Path() << "  " << Hex4(d->VendorId()) << ':' << Hex4(d->ProductId())
                    << "  usage page " << Hex4(caps.usagePage) << " usage " << Hex4(caps.usage)
                    << "  input " << caps.inputReportByteLength << " bytes (IDs "
                    << IdList(*d, HidReportType::Input) << ")  output "
                    << caps.outputReportByteLength << " bytes (IDs "
                    << IdList(*d, HidReportType::Output) << ")\n";
        const QString failed = ReceiverLink::FirstFailedTest(*d, vid, pid);
        if (failed.isEmpty()) {
            ++receivers;
            context.out << "    the receiver";
        } else {
            context.out << "    not the receiver: " << failed;
        }
        // Only the receiver needs to be opened; for it, say whether it can be.
        if (failed.isEmpty()) {
            HidDevice* opened = controller.ClaimFirst([d](HidDevice& c) { return &c == d; });
            if (opened) {
                controller.Release(opened);
                context.out << ", can be opened\n";
            } else {
                const QString why = d->OpenError();
                context.out << ", cannot be opened: "
                            << (why.isEmpty() ? QStringLiteral("busy or gone") : why) << '\n';
            }
        } else {
            context.out << '\n';
        }
    }
    context.out.flush();
    return CliOk;
}

// Commands sent of the total, on one terminal line.
class Progress {
public:
    Progress(CliContext& context, int total)
        : context_(context)
        , total_(total)
        , terminal_(isatty(STDOUT_FILENO) == 1) {}
    void Step() {
        ++sent_;
        if (!terminal_)
            return;
        context_.out << "\rsending " << std::min(sent_, total_) << '/' << total_ << " commands";
        context_.out.flush();
    }
    void End() {
        if (terminal_ && sent_ > 0) {
            context_.out << '\n';
            context_.out.flush();
        }
    }
    int Sent() const { return sent_; }

private:
    CliContext& context_;
    int total_;
    bool terminal_;
    int sent_ = 0;
};

int RunApply(CliContext& context, const QStringList& rawArgs) {
    const DeviceArgs args = ParseDeviceArgs(rawArgs, true, false);
    if (!args.error.isEmpty() || args.positional.size() > 1)
        return CliUsageError(context, *FindCommand("apply"), args.error);
    if (!LoadSettingsFor(context))
        return CliFailure;
    const QString home = context.home;
    ProfileStore store;
    store.SetStartProfile(Settings().currentProfile);
    LoadProfiles(store, home, -1);
    SetShownProfile(store, args.profile >= 0 ? args.profile : store.CurrentProfile());
    if (!args.positional.isEmpty() && !LoadProfileFrom(store, args.positional.first()))
        return CliFail(
            context, QStringLiteral("%1 is not a valid profile file").arg(args.positional.first()));

    DeviceSession session;
    if (!OpenSession(context, args, session))
        return CliFailure;
    DeviceLink link(*session.controller, store, home, Settings());
    // The command line links no desktop library: the desktop's own stores
    // (GSettings) are the window's; here the settings go to the file store.
    std::unique_ptr<PointerSettings> pointer =
        CreateFilePointerSettings(QDir(home).filePath(QStringLiteral("pointer-settings.ini")));
    ProfileApply apply(link, store, MutableSettings(), home, pointer.get());
    link.Start();
    if (!link.ReceiverReady())
        return CliFail(context,
                       args.simulate
                           ? QStringLiteral("the simulated receiver did not attach")
                           : QStringLiteral("no receiver found (see: halvorn-mousectl devices)"));

    // What each command of the upload is, in the order they go out.
    QStringList labels;
    for (int n = 0; n < ButtonCount; ++n) {
        for (const DeviceCommand& c : ButtonCommands(store.Shown().Button(n).function, n)) {
            labels << (c.Code() == CmdSequenceChunk
                           ? QStringLiteral("button %1, sequence chunk at %2")
                                 .arg(n + 1)
                                 .arg(c.bytes[1])
                       : c.Code() == CmdSequenceEnd
                           ? QStringLiteral("button %1, sequence end").arg(n + 1)
                           : QStringLiteral("button %1").arg(n + 1));
        }
    }
    labels << QStringLiteral("settings");
    for (int s : StageOrder(store.Shown().CurrentStage()))
        labels << QStringLiteral("DPI stage %1").arg(s + 1);
    const int total = static_cast<int>(labels.size());
    Progress progress(context, total);
    DeviceCommand failed;
    link.channel.OnCommandDone = [&](const DeviceCommand& c, bool ok) {
        if (!ok)
            failed = c;
        progress.Step();
    };
    const auto failure = [&](const QString& what) {
        const QString reason = link.ReceiverReady() ? QStringLiteral("no acknowledgement")
                                                    : QStringLiteral("no receiver");
        return CliFail(context,
                       QStringLiteral("%1 failed: %2, %3").arg(what, failed.Describe(), reason));
    };

    const ApplyResult result = apply.ApplyProfile();
    if (result == ApplyResult::NoClick)
        return CliFail(context, QStringLiteral("profile %1 has no button with Click: not applied "
                                               "(the mouse would be left without a click)")
                                    .arg(store.ShownProfile() + 1));
    // The upload goes on when a file could not be saved; the files are
    // reported with the upload's outcome.
    const QString unsaved = apply.LastReport().unsavedFile;
    const auto saveFailure = [&] {
        if (!unsaved.isEmpty())
            CliFail(context, QStringLiteral("could not save %1").arg(unsaved));
    };
    if (result != ApplyResult::Sent) {
        progress.End();
        WriteSimState(context, args, session);
        saveFailure();
        const int number = progress.Sent();
        return failure(QStringLiteral("command %1 of %2 (%3)")
                           .arg(number)
                           .arg(total)
                           .arg(number >= 1 && number <= total ? labels[number - 1] : QString()));
    }
    progress.End();

    // The mouse confirms, and the next resend tick sends the real report rate.
    bool finalSent = false;
    bool resendFailed = false;
    link.upload.OnSettingsSent = [&](bool final, bool ok) {
        finalSent |= final && ok;
        resendFailed |= !ok;
    };
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { WakeWaits(); });
    limit.start(kConfirmLimitMs);
    WaitUntil([&] { return finalSent || resendFailed || !limit.isActive(); });
    WriteSimState(context, args, session);
    if (!finalSent)
        saveFailure();
    if (resendFailed)
        return failure(QStringLiteral("resending the settings"));
    if (!finalSent)
        return CliFail(context, QStringLiteral("the mouse did not confirm the settings within %1 s")
                                    .arg(kConfirmLimitMs / 1000));
    if (!unsaved.isEmpty())
        return CliFail(context, QStringLiteral("profile %1 was written into the mouse (%2 "
                                               "commands), but could not save %3")
                                    .arg(store.ShownProfile() + 1)
                                    .arg(progress.Sent())
                                    .arg(unsaved));
    context.out << "applied profile " << store.ShownProfile() + 1 << " (" << progress.Sent()
                << " commands)\n";
    context.out.flush();
    return CliOk;
}

int RunBattery(CliContext& context, const QStringList& rawArgs) {
    const DeviceArgs args = ParseDeviceArgs(rawArgs, false, true);
    if (!args.error.isEmpty() || !args.positional.isEmpty())
        return CliUsageError(context, *FindCommand("battery"), args.error);
    if (!args.simBattery.isEmpty() && !args.simulate)
        return CliUsageError(context, *FindCommand("battery"),
                             QStringLiteral("--sim-battery needs --simulate"));
    if (!LoadSettingsFor(context))
        return CliFailure;
    ProfileStore store;
    store.SetStartProfile(Settings().currentProfile);
    DeviceSession session;
    if (!OpenSession(context, args, session))
        return CliFailure;
    DeviceLink link(*session.controller, store, context.home, Settings());
    bool reported = false;
    QObject::connect(&link.events, &DeviceEvents::BatteryChanged, [&] {
        reported = true;
        WakeWaits();
    });
    link.Start();
    if (!link.ReceiverReady())
        return CliFail(context,
                       QStringLiteral("no receiver found (see: halvorn-mousectl devices)"));
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { WakeWaits(); });
    limit.start(kBatteryWaitMs);
    WaitUntil([&] { return reported || !limit.isActive() || !link.ReceiverReady(); });
    WriteSimState(context, args, session);
    if (!reported)
        return CliFail(context,
                       QStringLiteral("no battery report within %1 s").arg(kBatteryWaitMs / 1000));
    const BatteryState& b = link.battery;
    const int picture = b.PictureNumber();
    context.out << "reading: "
                << (b.Reading() < 0 ? QStringLiteral("none") : QString::number(b.Reading()))
                << " (low " << b.LowLevel() << ", full " << b.FullLevel() << ")\n"
                << "picture: " << picture << " ("
                << (picture == 0 ? QStringLiteral("BatteryStateNone.bmp")
                                 : QStringLiteral("BatteryState%1.bmp").arg(picture - 1))
                << ")\n"
                << "charging: " << (b.Charging() ? "yes" : "no") << '\n';
    context.out.flush();
    return CliOk;
}

const CliRegistration registerDevices{{"devices", "devices [--simulate [--device-log FILE]]",
                                       "list the HID devices and whether each is the receiver",
                                       RunDevices}};
const CliRegistration registerApply{
    {"apply",
     "apply [--profile N] [FILE] [--simulate [--device-log FILE] [--sim-state FILE] "
     "[--sim-fault F]]",
     "write a profile (or FILE loaded into it) into the mouse", RunApply}};
const CliRegistration registerBattery{
    {"battery",
     "battery [--simulate [--device-log FILE] [--sim-state FILE] [--sim-battery N|charging]]",
     "wait for the mouse's battery report and show it", RunBattery}};

} // namespace

} // namespace halvorn
