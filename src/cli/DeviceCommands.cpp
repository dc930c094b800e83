// Commands that talk to the mouse through its receiver: devices, apply,
// battery. Each can use the simulated mouse instead of a real receiver.
#include "cli/Commands.h"
#include "cli/ReceiverHolder.h"

#include "apply/MouseSession.h"
#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"
#include "device/UploadCommands.h"
#include "platform/AtomicFileWrite.h"
#include "platform/PointerSettings.h"
#include "profiles/ProfileFiles.h"
#include "settings/Paths.h"
#include "settings/Settings.h"
#include "sim/SimHidController.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace halvorn {

namespace {

// How long apply waits for the mouse to confirm the settings and for the
// final settings command after the upload; battery waits for a report.
constexpr int kConfirmLimitMs = 10000;
// Both limits are in milliseconds; the messages divide them by 1000 to print whole seconds, so
// 10000 reads "10 s" and 3000 reads "3 s".
constexpr int kBatteryWaitMs = 3000;
// The simulated mouse reports its battery this often.
constexpr int kSimBatteryIntervalMs = 1000;

// The parsed command line shared by devices, apply, profile select and battery. Callers check
// error first (a usage error, status 2), then valueError (status 1), and only then use the other
// fields.
struct DeviceArgs {
    bool simulate = false;
    QString deviceLog;
    QString simState;
    QString simBattery;
    QStringList simFaults;
    bool json = false;
    int profile = -1; // 0..4; -1 = the current profile
    QStringList positional;
    QString error;      // the command line does not fit the usage (status 2)
    QString valueError; // an option's value is out of range (status 1)
};

// The three flags decide which options this command knows. With a flag off, its option falls
// through to "unknown option". Parsing stops at the first usage error, so error always names the
// first bad word.
DeviceArgs ParseDeviceArgs(const QStringList& args, bool withProfile, bool withBattery,
                           bool withJson = false) {
    DeviceArgs a;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the word after the option and moves i past it. When the option is the last word,
        // it sets error instead and leaves `into` empty.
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
            // A --profile with no value has already set error, so the range check is skipped and
            // no second message is made from an empty text.
            if (!a.error.isEmpty())
                break;
            // Only the first bad --profile is reported. profile is still set from n, so "--profile
            // x" gives n 0 and profile -1; callers must not use profile while valueError is set.
            if ((!ok || n < 1 || n > ProfileCount) && a.valueError.isEmpty())
                a.valueError =
                    QStringLiteral("--profile takes 1..%1, not '%2'").arg(ProfileCount).arg(text);
            a.profile = n - 1;
        } else if (withJson && arg == u"--json") {
            a.json = true;
        } else if (arg.startsWith(u"-") && arg.size() > 1) {
            a.error = QStringLiteral("unknown option ") + arg;
        } else {
            a.positional << arg;
        }
        if (!a.error.isEmpty())
            break;
    }
    // Checked once after the whole line, so the order of options does not matter. --sim-battery is
    // not part of this check; RunBattery checks it itself.
    if (a.error.isEmpty() && !a.simulate &&
        (!a.deviceLog.isEmpty() || !a.simState.isEmpty() || !a.simFaults.isEmpty()))
        a.error = QStringLiteral("--device-log, --sim-state and --sim-fault need --simulate");
    return a;
}

// The sorted table is copied once into a static vector, so the returned pointer stays valid for
// the whole run. The names passed in are the ones registered at the end of this file.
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
    // Owns the controller, real or simulated.
    std::unique_ptr<HidController> controller;
    // Both point into the controller and are owned by it; they stay null when real HID devices are
    // used.
    SimHidController* sim = nullptr;
    SimHidDevice* simReceiver = nullptr;
};

// Declared ahead because OpenSession checks the state file before it builds the simulated mouse.
bool CheckSimState(CliContext& context, const DeviceArgs& args);

// A receiver another program of ours has open: its node and that program.
// Found by the node itself, so a running program that this command could
// not reach through its socket (started with another XDG_RUNTIME_DIR) is
// found too, and so is another command line uploading at the same time.
bool ReceiverHeldElsewhere(CliContext& context, HidController& controller) {
    QStringList nodes;
    // Collects the device nodes that have the configured vendor and product IDs. Returning true
    // keeps the enumeration going.
    controller.OnEnumerate = [&](HidDevice& d) {
        if (d.VendorId() == Settings().vendorId && d.ProductId() == Settings().productId)
            nodes << d.Path();
        return true;
    };
    controller.Enumerate();
    // The callback captures the local list by reference, so it is cleared before the list goes
    // away; a later enumeration would otherwise write into a destroyed list.
    controller.OnEnumerate = nullptr;
    for (const QString& node : nodes) {
        // The first node held by another program ends the search. The message names that program
        // and its process, and it adds the XDG_RUNTIME_DIR hint only when that program is
        // halvorn-mouse.
        if (const std::optional<NodeHolder> holder = ProgramHoldingNode(node)) {
            CliFail(context,
                    QStringLiteral("the receiver %1 is open in %2 (process %3), which this "
                                   "command could not reach%4; nothing was sent, so that two "
                                   "programs do not write to the receiver at once")
                        .arg(node, holder->program)
                        .arg(holder->pid)
                        .arg(holder->program == u"halvorn-mouse"
                                 ? QStringLiteral(" (was it started with another "
                                                  "XDG_RUNTIME_DIR? run this command with "
                                                  "that one)")
                                 : QString()));
            return true;
        }
    }
    return false;
}

// writes: the command sends to the receiver, so it must be the only one of
// ours that has it open.
bool OpenSession(CliContext& context, const DeviceArgs& args, DeviceSession& session, bool writes) {
    // A command that only reads (devices) opens real hardware even while another program holds the
    // receiver. apply and battery pass writes = true.
    if (!args.simulate) {
        session.controller = CreateHidController();
        return !writes || !ReceiverHeldElsewhere(context, *session.controller);
    }
    // The state file is checked before anything is simulated, so a bad path fails before a single
    // command is sent.
    if (!CheckSimState(context, args))
        return false;
    auto sim = std::make_unique<SimHidController>();
    // A report every second lets battery, which waits 3 s, see one.
    sim->SetBatteryInterval(kSimBatteryIntervalMs);
    if (!args.deviceLog.isEmpty() && !sim->SetLogFile(args.deviceLog)) {
        CliFail(context, QStringLiteral("cannot write the device log %1").arg(args.deviceLog));
        return false;
    }
    // The simulated receiver carries the configured IDs, so it passes the same receiver tests as a
    // real one would.
    session.simReceiver = sim->AddDevice(
        SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);
    for (const QString& fault : args.simFaults) {
        // Each --sim-fault is added to the simulated mouse's faults; the first name that cannot be
        // parsed ends the command.
        if (!ParseSimFault(fault, session.simReceiver->Mouse().faults)) {
            CliFail(context, QStringLiteral("unknown --sim-fault %1").arg(fault));
            return false;
        }
    }
    if (!args.simBattery.isEmpty()) {
        bool ok = false;
        const int value = args.simBattery.toInt(&ok);
        // "charging" is tested before the number, since toInt fails on it. "0" through "255" set a
        // raw reading; "300" or "-1" fall to the error.
        if (args.simBattery == u"charging") {
            session.simReceiver->Mouse().SetCharging(true);
        } else if (ok && value >= 0 && value <= 255) {
            session.simReceiver->Mouse().SetBattery(static_cast<uint8_t>(value));
        } else {
            CliFail(context, QStringLiteral("--sim-battery takes 0..255 or charging"));
            return false;
        }
    }
    // The raw pointer is taken before the move, because after std::move the unique_ptr `sim` is
    // empty.
    session.sim = sim.get();
    session.controller = std::move(sim);
    return true;
}

// The state file of the simulated mouse: written at the end, so it is
// checked first. A file that is there but holds no state of ours is not
// replaced (it may be something else given by mistake).
bool CheckSimState(CliContext& context, const DeviceArgs& args) {
    if (args.simState.isEmpty())
        return true;
    const QFileInfo info(args.simState);
    // A folder or device node of that name is refused outright.
    if (info.exists() && !info.isFile()) {
        CliFail(context,
                QStringLiteral("%1: cannot be written (not a regular file)").arg(args.simState));
        return false;
    }
    QFile existing(args.simState);
    if (existing.exists()) {
        QJsonParseError error;
        const bool readable = existing.open(QIODevice::ReadOnly);
        // At most 1 MiB is read. An empty file, or one whose text parses as a JSON object, counts
        // as a state file. A plain text file such as a note fails and is kept.
        const QByteArray text = readable ? existing.read(1 << 20) : QByteArray();
        const bool ours =
            readable && (text.isEmpty() || QJsonDocument::fromJson(text, &error).isObject());
        if (!ours) {
            CliFail(context, QStringLiteral("%1 is not a state file of the simulated mouse; it is "
                                            "left as it is (remove it or name another file)")
                                 .arg(args.simState));
            return false;
        }
    }
    // QSaveFile writes into a temporary file beside the target, and cancelWriting throws that file
    // away. This proves the folder is writable without touching an existing state file.
    QSaveFile probe(args.simState);
    if (!probe.open(QIODevice::WriteOnly)) {
        CliFail(
            context,
            QStringLiteral("%1: cannot be written (%2)").arg(args.simState, probe.errorString()));
        return false;
    }
    probe.cancelWriting();
    return true;
}

bool WriteSimState(CliContext& context, const DeviceArgs& args, const DeviceSession& session) {
    // Nothing to write on real hardware, where simReceiver stays null, or when no --sim-state was
    // given.
    if (args.simState.isEmpty() || !session.simReceiver)
        return true;
    const FileWriteResult written =
        WriteFileAtomically(args.simState, session.simReceiver->Mouse().StateJson().toUtf8());
    if (!written.Ok()) {
        CliFail(context, written.error);
        return false;
    }
    return true;
}

// The simulated mouse's files after a command: the state written and the
// log complete. False (with the message printed) when either failed.
bool FinishSimulation(CliContext& context, const DeviceArgs& args, const DeviceSession& session) {
    // Both checks run even when the state could not be written, so both messages reach stderr.
    bool ok = WriteSimState(context, args, session);
    if (session.sim && session.sim->LogFailed()) {
        CliFail(context, QStringLiteral("%1: the device log could not be written completely")
                             .arg(args.deviceLog));
        ok = false;
    }
    return ok;
}

// Settings of the --home folder; false (with the message printed) when
// config.ini holds a value that is not a number.
bool LoadSettingsFor(CliContext& context) {
    // The home folder is created before the settings are loaded.
    QDir().mkpath(context.home);
    if (const auto error = LoadApplicationSettings()) {
        CliFail(context, error->Message());
        return false;
    }
    return true;
}

// Why a command found no receiver to talk to: one may be present that this
// user cannot open, which the udev rule mends.
QString NoReceiverText(ReceiverLink& receiver) {
    // A receiver that was found but could not be opened gives that open error. Only when there is
    // none is the receiver called missing.
    const QString openError = receiver.UnopenedReceiverError();
    if (!openError.isEmpty())
        return QStringLiteral("the receiver cannot be opened: ") + openError;
    return QStringLiteral("no receiver found (see: halvorn-mousectl devices)");
}

QString Hex4(uint16_t v) {
    // Four lower-case hex digits, zero-padded: 0x1a2 becomes "01a2".
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

// The report IDs appear once each, in first-seen order: {1, 1, 3} gives "1,3". The text is
// "unknown" when the IDs cannot be read and "none" when there are none.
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
    const DeviceArgs args = ParseDeviceArgs(rawArgs, false, false, true);
    if (!args.error.isEmpty() || !args.positional.isEmpty())
        return CliUsageError(context, *FindCommand("devices"), args.error);
    if (!LoadSettingsFor(context))
        return CliFailure;
    DeviceSession session;
    // writes is false: a listing is allowed while another program holds the receiver.
    if (!OpenSession(context, args, session, false))
        return CliFailure;
    HidController& controller = *session.controller;
    const uint16_t vid = Settings().vendorId;
    const uint16_t pid = Settings().productId;

    // The pointers belong to the controller and are used only while it lives, inside this
    // function.
    std::vector<HidDevice*> devices;
    controller.OnEnumerate = [&](HidDevice& d) {
        devices.push_back(&d);
        return true;
    };
    controller.Enumerate();
    if (!args.json) {
        context.out << "looking for the receiver " << Hex4(vid) << ':' << Hex4(pid) << '\n';
        if (devices.empty())
            context.out << "no HID devices found\n";
    }
    QJsonArray list;
    for (HidDevice* d : devices) {
        const HidCaps caps = d->Caps();
        // An empty text means the device passed every receiver test; otherwise it holds the first
        // test it failed.
        const QString failed = ReceiverLink::FirstFailedTest(*d, vid, pid);
        // Only the receiver needs to be opened; for it, say whether it can be.
        QString openError;
        if (failed.isEmpty()) {
            // Claims exactly this device and releases it at once, only to learn whether this user
            // can open it.
            HidDevice* opened = controller.ClaimFirst([d](HidDevice& c) { return &c == d; });
            if (opened) {
                controller.Release(opened);
            } else {
                openError = d->OpenError();
                // A claim that failed without an error text is reported as busy or gone.
                if (openError.isEmpty())
                    openError = QStringLiteral("busy or gone");
            }
        }
        if (args.json) {
            // Fields that do not apply to a device are JSON null. canBeOpened is set only for the
            // receiver, and rejectedBecause only for other devices.
            list.append(QJsonObject{
                {"path", d->Path()},
                {"name", d->Name()},
                {"vendorId", Hex4(d->VendorId())},
                {"productId", Hex4(d->ProductId())},
                {"usagePage", Hex4(caps.usagePage)},
                {"usage", Hex4(caps.usage)},
                {"inputReportLength", caps.inputReportByteLength},
                {"inputReportIds", IdList(*d, HidReportType::Input)},
                {"outputReportLength", caps.outputReportByteLength},
                {"outputReportIds", IdList(*d, HidReportType::Output)},
                {"descriptorError",
                 d->DescriptorError().isEmpty() ? QJsonValue() : QJsonValue(d->DescriptorError())},
                {"receiver", failed.isEmpty()},
                {"rejectedBecause", failed.isEmpty() ? QJsonValue() : QJsonValue(failed)},
                {"canBeOpened", failed.isEmpty() ? QJsonValue(openError.isEmpty()) : QJsonValue()},
                {"openError", openError.isEmpty() ? QJsonValue() : QJsonValue(openError)},
            });
            continue;
        }
        context.out << d->Path() << "  " << Hex4(d->VendorId()) << ':' << Hex4(d->ProductId())
                    << "  usage page " << Hex4(caps.usagePage) << " usage " << Hex4(caps.usage)
                    << "  input " << caps.inputReportByteLength << " bytes (IDs "
                    << IdList(*d, HidReportType::Input) << ")  output "
                    << caps.outputReportByteLength << " bytes (IDs "
                    << IdList(*d, HidReportType::Output) << ")\n";
        if (!failed.isEmpty())
            context.out << "    not the receiver: " << failed << '\n';
        else if (openError.isEmpty())
            context.out << "    the receiver, can be opened\n";
        else
            context.out << "    the receiver, cannot be opened: " << openError << '\n';
    }
    if (args.json) {
        // The JSON is printed as one document after the loop, so the output parses as a whole.
        context.out << QJsonDocument(QJsonObject{{"vendorId", Hex4(vid)},
                                                 {"productId", Hex4(pid)},
                                                 {"devices", list}})
                           .toJson();
    }
    context.out.flush();
    // The simulated files are finished even for a listing, so --device-log is complete.
    return FinishSimulation(context, args, session) ? CliOk : CliFailure;
}

// Commands sent of the total, on one line of the terminal; nothing when
// standard error is not a terminal, so that logs and pipes get the result only.
class Progress {
public:
    Progress(CliContext& context, int total)
        : context_(context)
        , total_(total)
        , terminal_(isatty(STDERR_FILENO) == 1) {}
    void Step() {
        ++sent_;
        if (!terminal_)
            return;
        // The carriage return rewrites the same terminal line. The count is capped at the total
        // when more commands finish than the upload listed: with total 40, a 42nd done command
        // still shows 40/40.
        context_.err << "\rsending " << std::min(sent_, total_) << '/' << total_ << " commands";
        context_.err.flush();
        shown_ = true;
    }
    // Ends the progress line before any result or message is printed.
    void End() {
        if (shown_) {
            context_.err << '\n';
            context_.err.flush();
            shown_ = false;
        }
    }
    // Counts every finished command, whether or not a line was shown.
    int Sent() const { return sent_; }

private:
    CliContext& context_;
    int total_;
    bool terminal_;
    bool shown_ = false;
    int sent_ = 0;
};

// apply and profile select: the shown profile of the store (with FILE loaded
// into it) is made current, saved and uploaded, as the window's Apply does.
int ApplyProfileCommand(CliContext& context, const DeviceArgs& args, const QString& file,
                        const QStringList& handOver) {
    // Two writers would interleave their commands and leave the mouse half
    // written: a running program does the upload. The simulated mouse of
    // --simulate is this process's own.
    if (!args.simulate) {
        // A running program does the work and its status is returned. Only nullopt (no program, or
        // another home) lets this process upload.
        if (const std::optional<int> status = HandToRunningProgram(context, handOver))
            return *status;
    }
    if (!LoadSettingsFor(context))
        return CliFailure;
    const QString home = context.home;
    ProfileStore loaded;
    // The store starts at the current profile from config.ini. The shown profile is then the
    // --profile one when given, otherwise that current one.
    loaded.SetStartProfile(Settings().currentProfile);
    LoadProfiles(loaded, home, -1);
    SetShownProfile(loaded, args.profile >= 0 ? args.profile : loaded.CurrentProfile());
    // FILE is loaded after the shown profile is chosen, so it replaces profile N, not another.
    if (!file.isEmpty() && !LoadProfileFrom(loaded, file))
        return CliFail(context, QStringLiteral("%1 is not a valid profile file").arg(file));

    DeviceSession session;
    // The receiver is opened only after the profiles are loaded, so a bad FILE fails without
    // touching it.
    if (!OpenSession(context, args, session, true))
        return CliFailure;
    // The command line links no desktop library: the desktop's own stores
    // (GSettings) are the window's; here the settings go to the file store.
    MouseSession mouse(
        session.controller.get(), home, MutableSettings(),
        CreateFilePointerSettings(QDir(home).filePath(QStringLiteral("pointer-settings.ini"))));
    ProfileStore& store = mouse.Profiles();
    // The store loaded above replaces the session's, so Apply works on these profiles.
    store = loaded;
    DeviceLink& link = mouse.Link();
    ProfileApply& apply = mouse.Applier();
    link.Start();
    if (!link.ReceiverReady())
        return CliFail(context, args.simulate
                                    ? QStringLiteral("the simulated receiver did not attach")
                                    : NoReceiverText(link.receiver));

    // What each command of the upload is, in the order they go out.
    QStringList labels;
    // The labels come from the same UploadSteps as the upload, so label n-1 names the nth command
    // sent.
    for (const UploadStep& step : UploadSteps(store.Shown()))
        labels << UploadStepLabel(step);
    const int total = static_cast<int>(labels.size());
    Progress progress(context, total);
    DeviceCommand failed;
    // Keeps the last command that failed and advances the progress for each finished command.
    link.channel.OnCommandDone = [&](const DeviceCommand& c, bool ok) {
        if (!ok)
            failed = c;
        progress.Step();
    };
    const auto failure = [&]() {
        progress.End();
        FinishSimulation(context, args, session);
        // The number of the command that failed is the count done, capped at total. With 3 of 40
        // done, the message reads "command 3 of 40 (label 3)".
        const int number = std::min(progress.Sent(), total);
        // A receiver still present means the mouse did not answer; otherwise the receiver went
        // away.
        const QString reason = link.ReceiverReady() ? QStringLiteral("no acknowledgement")
                                                    : QStringLiteral("no receiver");
        return CliFail(context, QStringLiteral("command %1 of %2 (%3) failed: %4, %5")
                                    .arg(number)
                                    .arg(total)
                                    .arg(number >= 1 ? labels[number - 1] : QString(),
                                         failed.Describe(), reason));
    };

    // Saves the files and uploads. Failed, and Deferred too, take the failure path below, since
    // only Sent counts here.
    const ApplyResult result = apply.ApplyProfile();
    // Refused before anything was written or sent.
    if (result == ApplyResult::NoClick)
        return CliFail(context, QStringLiteral("profile %1 has no button with Click: not applied "
                                               "(the mouse would be left without a click)")
                                    .arg(store.ShownProfile() + 1));
    // The upload goes on when a file could not be saved; the file is
    // reported with the upload's outcome.
    const QString unsaved = UnsavedFileText(apply.LastReport());
    const auto saveFailure = [&] {
        if (!unsaved.isEmpty())
            CliFail(context, unsaved);
    };
    // The unsaved file is reported first, then the failed command.
    if (result != ApplyResult::Sent) {
        saveFailure();
        return failure();
    }

    // The mouse confirms, and the next resend tick sends the real report rate.
    bool finalSent = false;
    bool resendFailed = false;
    // final marks the final settings command. Any failed resend ends the wait.
    link.upload.OnSettingsSent = [&](bool final, bool ok) {
        finalSent |= final && ok;
        resendFailed |= !ok;
    };
    // The single-shot timer is no longer active once it fires. Its wake-up makes WaitUntil check
    // the condition again, so the wait ends after 10 s at most.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { WakeWaits(); });
    limit.start(kConfirmLimitMs);
    WaitUntil([&] { return finalSent || resendFailed || !limit.isActive(); });
    // On a timeout the unsaved file is reported here. On success it is reported in the closing
    // message instead.
    if (!finalSent)
        saveFailure();
    // The failure path ends the progress line and finishes the simulated files itself.
    if (resendFailed)
        return failure();
    progress.End();
    const bool simOk = FinishSimulation(context, args, session);
    // The simulated files are finished before this message, so they are written even on a timeout.
    if (!finalSent)
        return CliFail(context, QStringLiteral("the mouse did not confirm the settings within %1 s")
                                    .arg(kConfirmLimitMs / 1000));
    if (!simOk)
        return CliFailure;
    // The upload succeeded, but an unsaved file still makes the exit status 1.
    if (!unsaved.isEmpty())
        return CliFail(context, QStringLiteral("profile %1 was written into the mouse (%2 "
                                               "commands), but %3")
                                    .arg(store.ShownProfile() + 1)
                                    .arg(total)
                                    .arg(unsaved));
    context.out << "applied profile " << store.ShownProfile() + 1 << " (" << total
                << " commands)\n";
    context.out.flush();
    return CliOk;
}

// The words handed to a running program keep fixed places: "apply", the home, the 1-based profile
// or an empty word, then FILE or an empty word. FILE goes as an absolute path because that program
// has another working folder.
int RunApply(CliContext& context, const QStringList& rawArgs) {
    const DeviceArgs args = ParseDeviceArgs(rawArgs, true, false);
    if (!args.error.isEmpty() || args.positional.size() > 1)
        return CliUsageError(context, *FindCommand("apply"), args.error);
    // Checked after the usage errors, so a usage error wins and the exit status is 2.
    if (!args.valueError.isEmpty())
        return CliFail(context, args.valueError);
    const QString file = args.positional.value(0);
    return ApplyProfileCommand(context, args, file,
                               {QStringLiteral("apply"), context.home,
                                args.profile >= 0 ? QString::number(args.profile + 1) : QString(),
                                file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath()});
}

// --profile is not known here (withProfile is false): the profile is the positional N.
int RunProfileSelect(CliContext& context, const QStringList& rawArgs) {
    DeviceArgs args = ParseDeviceArgs(rawArgs, false, false);
    if (!args.error.isEmpty() || args.positional.size() != 1)
        return CliUsageError(context, *FindCommand("profile select"), args.error);
    bool ok = false;
    const int n = args.positional[0].toInt(&ok);
    if (!ok || n < 1 || n > ProfileCount)
        return CliFail(context, QStringLiteral("profile number must be 1..%1, not '%2'")
                                    .arg(ProfileCount)
                                    .arg(args.positional[0]));
    // Showing profile N and applying it makes it the current one.
    args.profile = n - 1;
    // Handed over as "select", the home and N as typed, 1-based.
    return ApplyProfileCommand(context, args, QString(),
                               {QStringLiteral("select"), context.home, QString::number(n)});
}

// The battery values the mouse can report as a reading (0 means charging and
// 255 charge complete); a configured range outside them accepts none.
constexpr int kLowestReading = 1;
// A range is accepted when it overlaps 1..254. Min 0 and max 300 give max(0,1) = 1 ≤ min(300,254)
// = 254 and pass; min 200 and max 100 give 200 > 100 and fail.
constexpr int kHighestReading = 254;

int RunBattery(CliContext& context, const QStringList& rawArgs) {
    const DeviceArgs args = ParseDeviceArgs(rawArgs, false, true, true);
    if (!args.error.isEmpty() || !args.positional.isEmpty())
        return CliUsageError(context, *FindCommand("battery"), args.error);
    // ParseDeviceArgs leaves --sim-battery out of its --simulate check, so it is checked here.
    if (!args.simBattery.isEmpty() && !args.simulate)
        return CliUsageError(context, *FindCommand("battery"),
                             QStringLiteral("--sim-battery needs --simulate"));
    if (!LoadSettingsFor(context))
        return CliFailure;
    const int validMin = Settings().batteryValidMin;
    const int validMax = Settings().batteryValidMax;
    if (std::max(validMin, kLowestReading) > std::min(validMax, kHighestReading))
        return CliFail(context,
                       QStringLiteral("config.ini: the battery range BatteryValidMin=%1 .. "
                                      "BatteryValidMax=%2 accepts no reading of the mouse "
                                      "(%3..%4); correct or remove those lines")
                           .arg(validMin)
                           .arg(validMax)
                           .arg(kLowestReading)
                           .arg(kHighestReading));
    DeviceSession session;
    if (!OpenSession(context, args, session, true))
        return CliFailure;
    // No pointer settings: battery only listens for the mouse's report.
    MouseSession mouse(session.controller.get(), context.home, MutableSettings());
    mouse.Profiles().SetStartProfile(Settings().currentProfile);
    DeviceLink& link = mouse.Link();
    bool reported = false;
    // The first report ends the wait at once instead of waiting for the timer.
    QObject::connect(&link.events, &DeviceEvents::BatteryChanged, [&] {
        reported = true;
        WakeWaits();
    });
    link.Start();
    if (!link.ReceiverReady())
        return CliFail(context, NoReceiverText(link.receiver));
    // Recorded so that a receiver removed (or attached again) during the wait can be told from a
    // plain timeout.
    const uint64_t attached = link.receiver.Generation();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { WakeWaits(); });
    limit.start(kBatteryWaitMs);
    // The wait also ends when the receiver goes away.
    WaitUntil([&] { return reported || !limit.isActive() || !link.ReceiverReady(); });
    // The simulated files are finished before any result, including a timeout.
    if (!FinishSimulation(context, args, session))
        return CliFailure;
    if (!reported && link.receiver.Generation() != attached)
        return CliFail(context, QStringLiteral("the receiver was removed while waiting for the "
                                               "battery report"));
    if (!reported)
        return CliFail(context,
                       QStringLiteral("no battery report within %1 s").arg(kBatteryWaitMs / 1000));
    const BatteryState& b = link.battery;
    const int picture = b.PictureNumber();
    // Picture 0 has its own file; any other picture n uses the file numbered n-1, so picture 3 is
    // BatteryState2.bmp.
    const QString pictureFile = picture == 0
                                    ? QStringLiteral("BatteryStateNone.bmp")
                                    : QStringLiteral("BatteryState%1.bmp").arg(picture - 1);
    if (args.json) {
        // A negative reading (none yet) is written as JSON null.
        context.out << QJsonDocument(
                           QJsonObject{{"reading", b.Reading() < 0 ? QJsonValue() : b.Reading()},
                                       {"lowLevel", b.LowLevel()},
                                       {"fullLevel", b.FullLevel()},
                                       {"picture", picture},
                                       {"pictureFile", pictureFile},
                                       {"charging", b.Charging()}})
                           .toJson();
        context.out.flush();
        return CliOk;
    }
    context.out << "reading: "
                << (b.Reading() < 0 ? QStringLiteral("none") : QString::number(b.Reading()))
                << " (low " << b.LowLevel() << ", full " << b.FullLevel() << ")\n"
                << "picture: " << picture << " (" << pictureFile << ")\n"
                << "charging: " << (b.Charging() ? "yes" : "no") << '\n';
    context.out.flush();
    return CliOk;
}

// Static initialisers add these to the table before RunCli runs; FindCommand looks them up by
// these names.
const CliRegistration registerDevices{
    {"devices", "devices [--json] [--simulate [--device-log FILE]]",
     "list the HID devices, whether each is the receiver and why not", "devices --json",
     RunDevices}};
const CliRegistration registerApply{
    {"apply",
     "apply [--profile N] [FILE] [--simulate [--device-log FILE] [--sim-state FILE] "
     "[--sim-fault F]]",
     "write a profile (or FILE loaded into it) into the mouse and make it current",
     "apply --profile 2", RunApply}};
const CliRegistration registerProfileSelect{
    {"profile select",
     "profile select N [--simulate [--device-log FILE] [--sim-state FILE] [--sim-fault F]]",
     "make home profile N current and upload it (its tab and Apply)", "profile select 3",
     RunProfileSelect}};
const CliRegistration registerBattery{
    {"battery",
     "battery [--json] [--simulate [--device-log FILE] [--sim-state FILE] "
     "[--sim-battery N|charging]]",
     "wait for the mouse's battery report and show it", "battery --json", RunBattery}};

} // namespace

} // namespace halvorn
