// Input reports of any size and content, from the attached receiver, with and
// without profiles busy; and the same bytes as output reports to the
// simulated firmware. Nothing may crash, and the state must stay in range.

#include "device/DeviceLink.h"
#include "sim/SimHidController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace halvorn;

namespace {

struct World {
    int argc = 1;
    char name[8] = "fuzzer";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir home;
    SimHidController sim;
    SimHidDevice* receiver = nullptr;
    ProfileStore store;
    std::unique_ptr<DeviceLink> link;

    World() {
        receiver = sim.AddDevice(
            SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);
        link = std::make_unique<DeviceLink>(sim, store, home.path(), Settings());
        link->Start();
    }
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World;
    World& w = *world;
    Check(w.link->ReceiverReady());
    size_t i = 0;
    while (i < size) {
        // Each report: a control byte (length in the low 4 bits, busy flag in
        // bit 4), then that many bytes.
        const uint8_t control = data[i++];
        const size_t length = std::min<size_t>(control & 0x0F, size - i);
        const QByteArray report(reinterpret_cast<const char*>(data + i), static_cast<int>(length));
        i += length;
        if (control & 0x20) {
            w.receiver->Mouse().HandleOutputReport(report);
            continue;
        }
        if (control & 0x10) {
            ProfileStore::BusyScope busy(w.store);
            w.link->input.HidCtrlDeviceData(*w.receiver, report);
        } else {
            w.link->input.HidCtrlDeviceData(*w.receiver, report);
        }
        const BatteryState& b = w.link->battery;
        Check(b.Reading() >= -1 && b.Reading() <= 255);
        Check(b.PictureNumber() >= 0 && b.PictureNumber() <= 7);
        Check(w.store.Current().CurrentStage() < DpiStageCount);
        Check(w.store.LastDpiStage() >= -1 && w.store.LastDpiStage() < DpiStageCount);
    }
    w.link->battery.StopCharging();
    w.link->battery.ResetReading();
    w.link->upload.ResetResend();
    return 0;
}
