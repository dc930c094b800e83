#include "mainwindow/MainWindowDevice.h"

#include "platform/HidController.h"

namespace halvorn {

namespace {

// A controller with no devices, for a window built without a receiver source.
class EmptyHidController : public HidController {
public:
    void Enumerate() override {}
    HidDevice* ClaimFirst(const DeviceCallback&) override { return nullptr; }
    void Release(HidDevice*) override {}
    int ArrivalSettleTime() const override { return 0; }
};

} // namespace

MainWindowDevice::MainWindowDevice(HidController* hid, PointerSettings* pointer,
                                   ProfileStore& store, const QString& home) {
    if (!hid) {
        emptyController_ = std::make_unique<EmptyHidController>();
        hid = emptyController_.get();
    }
    link_ = std::make_unique<DeviceLink>(*hid, store, home, Settings());
    apply_ = std::make_unique<ProfileApply>(*link_, store, MutableSettings(), home, pointer);
}

MainWindowDevice::~MainWindowDevice() {
    // The apply step refers to the link.
    apply_.reset();
    link_.reset();
}

} // namespace halvorn
