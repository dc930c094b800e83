// How long an upload to the simulated mouse takes next to the protocol floor
// (the mandated pauses and resend tick plus one round trip per command), and
// how often the process wakes up while nothing happens.
//
//   bench/device_bench [--quick]

#include "apply/MouseSession.h"
#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"
#include "device/UploadCommands.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"
#include "sim/SimHidController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace halvorn;

namespace {

constexpr double kPauseMs = 100;
constexpr double kResendTickMs = 2000;

// Ten buttons with 40-event sequences: 10 x 13 chunk and end commands.
void MakeWorstCase(ProfileRecord& p) {
    for (int n = 0; n < ButtonCount; ++n) {
        ButtonSlot slot = p.Button(n);
        FunctionRecord f;
        f.SetCategory(CategoryMacro);
        for (int i = 0; i < MaxEvents; ++i)
            AppendEvent(f, static_cast<KeyIndex>(1 + i % 26), i % 2 == 0);
        slot.function = f;
        p.SetButton(n, slot);
    }
}

struct Floor {
    int commands = 0;
    double pausesMs = 0;
};

// The commands of an upload and their mandated pauses.
Floor UploadFloor(const ProfileRecord& p) {
    Floor f;
    std::vector<DeviceCommand> all;
    for (int n = 0; n < ButtonCount; ++n) {
        const auto c = ButtonCommands(p.Button(n).function, n);
        all.insert(all.end(), c.begin(), c.end());
    }
    all.push_back(DeviceCommand::Make(CmdSettings));
    for (int s = 0; s < DpiStageCount; ++s)
        all.push_back(DeviceCommand::Make(CmdDpiStage));
    f.commands = static_cast<int>(all.size());
    for (const DeviceCommand& c : all)
        f.pausesMs += c.NeedsPause() ? kPauseMs : 0;
    return f;
}

struct Measure {
    double uploadMs = 0; // buttons, settings and stages
    double wholeMs = 0;  // until the final settings command is done
};

// The upload as Apply runs it, without Apply's saving of the profile files
// (measured on its own: it is disk time, not protocol time), or the whole
// ApplyProfile when withSaves.
Measure RunUpload(bool worstCase, int latencyMs, const QString& home, bool withSaves) {
    SimHidController sim;
    sim.SetLatency(latencyMs);
    sim.AddDevice(SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);
    // The program's own wiring: the session over the receiver.
    MouseSession session(&sim, home, MutableSettings());
    ProfileStore& store = session.Profiles();
    if (worstCase)
        MakeWorstCase(store.Shown());
    DeviceLink& link = session.Link();
    ProfileApply& apply = session.Applier();
    link.Start();
    bool finalDone = false;
    link.upload.OnSettingsSent = [&](bool final, bool ok) {
        if (final && ok) {
            finalDone = true;
            WakeWaits();
        }
    };
    QElapsedTimer t;
    t.start();
    bool ok = true;
    if (withSaves) {
        ok = apply.ApplyProfile() == ApplyResult::Sent;
    } else {
        ProfileStore::BusyScope busy(store);
        for (int n = 0; n < ButtonCount && ok; ++n)
            ok = link.upload.UploadButton(n);
        ok = ok && link.upload.UploadSettings(false);
    }
    if (!ok) {
        std::fprintf(stderr, "upload failed\n");
        std::exit(1);
    }
    Measure m;
    m.uploadMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    WaitUntil([&] { return finalDone; });
    m.wholeMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return m;
}

// The mean time of one command without a pause (a sequence chunk): the
// round trip as the event loop sees it, latency plus wake-up delays.
double MeasuredRoundTrip(int latencyMs, const QString& home) {
    SimHidController sim;
    sim.SetLatency(latencyMs);
    sim.AddDevice(SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);
    ProfileStore store;
    DeviceLink link(sim, store, home, Settings());
    link.Start();
    constexpr int kCount = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCount; ++i)
        link.channel.SendCommand(DeviceCommand::Make(CmdSequenceChunk, 0, 1, 2, 3, 4));
    return static_cast<double>(t.nsecsElapsed()) / 1e6 / kCount;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long ContextSwitches() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

// Context switches while the event loop runs idle for ms (the one timer that
// ends the wait is one of them).
long IdleWakeUps(int ms) {
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, [] { WakeWaits(); });
    const long before = ContextSwitches();
    end.start(ms);
    WaitUntil([&] { return !end.isActive(); });
    return ContextSwitches() - before;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int reps = quick ? 1 : 3;
    const int idleMs = quick ? 2000 : 10000;
    QTemporaryDir home;
    std::printf("%-12s %7s %8s %10s %10s %9s %10s %10s %9s\n", "profile", "latency", "commands",
                "upload ms", "floor ms", "overhead", "whole ms", "floor ms", "overhead");
    for (bool worst : {true, false}) {
        ProfileStore store;
        if (worst)
            MakeWorstCase(store.Shown());
        const Floor f = UploadFloor(store.Shown());
        for (int latency : {0, 1}) {
            std::vector<double> upload, whole;
            for (int r = 0; r < reps; ++r) {
                const Measure m = RunUpload(worst, latency, home.path(), false);
                upload.push_back(m.uploadMs);
                whole.push_back(m.wholeMs);
            }
            const double uploadFloor = f.pausesMs + f.commands * latency;
            // Then the resend tick, and the final settings command with its pause.
            const double wholeFloor = uploadFloor + kResendTickMs + latency + kPauseMs;
            const double u = Median(upload), w = Median(whole);
            std::printf("%-12s %5d ms %8d %10.1f %10.1f %8.2f%% %10.1f %10.1f %8.2f%%\n",
                        worst ? "worst case" : "factory", latency, f.commands, u, uploadFloor,
                        100.0 * (u - uploadFloor) / uploadFloor, w, wholeFloor,
                        100.0 * (w - wholeFloor) / wholeFloor);
        }
    }
    // The nominal latency is what the simulated endpoint waits; a reply then
    // still needs the process to wake up. Against the round trip measured
    // that way the floor is what no sender on this event loop can beat.
    std::printf("\nround trip measured with 200 bare commands:");
    for (int latency : {0, 1})
        std::printf("  %d ms latency: %.3f ms", latency, MeasuredRoundTrip(latency, home.path()));
    std::printf("\n");
    for (bool worst : {true, false}) {
        ProfileStore store;
        if (worst)
            MakeWorstCase(store.Shown());
        const Floor f = UploadFloor(store.Shown());
        const double rtt = MeasuredRoundTrip(1, home.path());
        std::vector<double> upload, whole;
        for (int r = 0; r < reps; ++r) {
            const Measure m = RunUpload(worst, 1, home.path(), false);
            upload.push_back(m.uploadMs);
            whole.push_back(m.wholeMs);
        }
        const double uploadFloor = f.pausesMs + f.commands * rtt;
        const double wholeFloor = uploadFloor + kResendTickMs + rtt + kPauseMs;
        const double u = Median(upload), w = Median(whole);
        std::printf("%-12s 1 ms, floor with measured round trip: upload %.1f / %.1f ms (%.2f%%), "
                    "whole %.1f / %.1f ms (%.2f%%)\n",
                    worst ? "worst case" : "factory", u, uploadFloor,
                    100.0 * (u - uploadFloor) / uploadFloor, w, wholeFloor,
                    100.0 * (w - wholeFloor) / wholeFloor);
    }

    // What Apply adds on top of the upload: making the profile current
    // (config.ini) and saving the five profile files, each written safely.
    {
        std::vector<double> apply, saves;
        for (int r = 0; r < reps; ++r) {
            ProfileStore store;
            QElapsedTimer t;
            t.start();
            MakeCurrent(store, -1, MutableSettings(), home.path());
            SaveProfiles(store, home.path(), -1);
            saves.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            apply.push_back(RunUpload(false, 1, home.path(), true).wholeMs);
        }
        std::printf("\nApplyProfile of the factory profile at 1 ms, files included: %.1f ms "
                    "(saving config.ini and five profiles alone: %.1f ms)\n",
                    Median(apply), Median(saves));
    }

    std::printf("\nwake-ups (context switches) over %d s idle:\n", idleMs / 1000);
    {
        SimHidController sim;
        MouseSession session(&sim, home.path(), MutableSettings());
        DeviceLink& link = session.Link();
        ProfileApply& apply = session.Applier();
        link.Start();
        std::printf("  no receiver:                     %ld\n", IdleWakeUps(idleMs));
        sim.AddDevice(SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId));
        std::printf("  receiver attached, idle:         %ld\n", IdleWakeUps(idleMs));
        bool finalDone = false;
        link.upload.OnSettingsSent = [&](bool final, bool ok) {
            finalDone |= final && ok;
        };
        apply.ApplyProfile();
        WaitUntil([&] {
            if (finalDone)
                return true;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return finalDone;
        });
        std::printf("  after an apply, idle:            %ld\n", IdleWakeUps(idleMs));
    }
    return 0;
}
