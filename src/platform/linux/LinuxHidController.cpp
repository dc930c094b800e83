#include "platform/linux/LinuxHidController.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {

namespace {

// Reports handled per wake-up of a node before the event loop gets its turn
// back; the notifier fires again while more are waiting.
constexpr int kMaxReadsPerWakeup = 64;

int OpenNode(const QString& devNode) {
    return ::open(QFile::encodeName(devNode).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

QString HidOpenErrorText(int error, const QString& devNode) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied on %1: install the udev rule "
                              "70-halvorn-mouse.rules (cmake --install), then unplug and "
                              "replug the receiver")
            .arg(devNode);
    case EBUSY:
        return QStringLiteral("%1 is busy").arg(devNode);
    case ENOENT:
    case ENODEV:
    case ENXIO: {
        // The node may still be there: then it is no device a driver answers
        // for, which is not the same as an unplugged receiver.
        struct stat st {};
        if (::lstat(QFile::encodeName(devNode).constData(), &st) != 0)
            return QStringLiteral("%1 is gone (unplugged?)").arg(devNode);
        if (!S_ISCHR(st.st_mode))
            return QStringLiteral("%1 is not a hidraw node (not a character device)").arg(devNode);
        return QStringLiteral("%1 is not a hidraw node, or its device is gone (no driver "
                              "answers)")
            .arg(devNode);
    }
    default:
        return QStringLiteral("cannot open %1: %2")
            .arg(devNode, QString::fromLocal8Bit(std::strerror(error)));
    }
}

class LinuxHidDevice final : public HidDevice, public std::enable_shared_from_this<LinuxHidDevice> {
public:
    LinuxHidDevice(std::shared_ptr<const HidrawNode> node, HidCollectionCaps caps,
                   bool usesReportIds, QString descriptorError)
        : node_(std::move(node))
        , caps_(std::move(caps))
        , usesReportIds_(usesReportIds)
        , descriptorError_(std::move(descriptorError)) {}

    ~LinuxHidDevice() override { Close(); }

    bool IsPluggedIn() const override { return pluggedIn_; }
    bool IsCheckedOut() const override { return checkedOut_; }
    uint16_t VendorId() const override { return node_->vendorId; }
    uint16_t ProductId() const override { return node_->productId; }
    HidCaps Caps() const override {
        HidCaps caps;
        caps.usagePage = caps_.usagePage;
        caps.usage = caps_.usage;
        caps.inputReportByteLength = caps_.inputReportByteLength;
        caps.outputReportByteLength = caps_.outputReportByteLength;
        return caps;
    }
    bool ValueCapReportIds(HidReportType type, std::vector<uint8_t>& reportIds) const override {
        reportIds =
            type == HidReportType::Input ? caps_.inputValueReportIds : caps_.outputValueReportIds;
        return true;
    }
    QString Path() const override { return node_->devNode; }
    QString OpenError() const override { return openError_; }
    QString Name() const override { return node_->name; }
    QString DescriptorError() const override { return descriptorError_; }

    QString ProbeOpen() override {
        if (fd_ >= 0) {
            return {};
        }
        const int fd = OpenNode(node_->devNode);
        if (fd < 0) {
            openError_ = HidOpenErrorText(errno, node_->devNode);
        } else {
            ::close(fd);
            openError_.clear();
        }
        return openError_;
    }

    bool Write(const QByteArray& report) override {
        if (!checkedOut_ || !pluggedIn_ || fd_ < 0 || report.isEmpty()) {
            return false;
        }
        // hidraw takes the report ID as the first byte, 0 when the device
        // uses none, and sends the report in one write.
        ssize_t written = 0;
        do {
            written = ::write(fd_, report.constData(), size_t(report.size()));
        } while (written < 0 && errno == EINTR);
        if (written < 0 && (errno == ENODEV || errno == EIO)) {
            Gone();
            return false;
        }
        return written == report.size();
    }

    const QString& SysPath() const { return node_->sysPath; }

    bool Open() {
        const int fd = OpenNode(node_->devNode);
        if (fd < 0) {
            openError_ = HidOpenErrorText(errno, node_->devNode);
            return false;
        }
        openError_.clear();
        fd_ = fd;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                         [this] { OnReadable(); });
        return true;
    }

    void Close() {
        if (notifier_) {
            // Inside the notifier's own signal it must outlive the call.
            notifier_->setEnabled(false);
            if (reading_ > 0) {
                notifier_->deleteLater();
            } else {
                delete notifier_;
            }
            notifier_ = nullptr;
        }
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void SetCheckedOut(bool checkedOut) { checkedOut_ = checkedOut; }
    void SetUnplugged() {
        pluggedIn_ = false;
        Close();
    }

    // Called when reading or writing finds the node gone.
    std::function<void(const QString& sysPath)> onGone;

private:
    void Gone() {
        // The unplug handlers may let the controller forget this device.
        const std::shared_ptr<LinuxHidDevice> self = shared_from_this();
        Close();
        if (onGone && pluggedIn_) {
            onGone(node_->sysPath);
        }
    }

    void OnReadable() {
        // A handler may check the device in, unplug it or let the controller
        // forget it; keep it alive until this returns.
        const std::shared_ptr<LinuxHidDevice> self = shared_from_this();
        ++reading_;
        ReadReports();
        --reading_;
    }

    void ReadReports() {
        for (int i = 0; i < kMaxReadsPerWakeup && fd_ >= 0; ++i) {
            const ssize_t got = ::read(fd_, buffer_.data() + 1, buffer_.size() - 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            if (got <= 0) {
                // ENODEV, EIO, or the end of the stream: the device is gone.
                Gone();
                return;
            }
            Deliver(size_t(got));
        }
    }

    void Deliver(size_t got) {
        // The report reaches the owner report ID first; without report IDs
        // hidraw hands over the data alone, so ID 0 is put in front.
        QByteArray report;
        if (usesReportIds_) {
            report = QByteArray(buffer_.data() + 1, qsizetype(got));
            const auto& ids = caps_.inputReportIds;
            if (!std::binary_search(ids.begin(), ids.end(), uint8_t(report[0]))) {
                return;
            }
        } else {
            buffer_[0] = 0;
            report = QByteArray(buffer_.data(), qsizetype(got + 1));
        }
        if (checkedOut_ && OnDeviceData) {
            OnDeviceData(*this, report);
        }
    }

    std::shared_ptr<const HidrawNode> node_;
    HidCollectionCaps caps_;
    bool usesReportIds_ = false;
    QString descriptorError_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    // Depth of OnReadable calls running (a handler may run a nested loop).
    int reading_ = 0;
    QString openError_;
    // One byte in front for the report ID of descriptors without IDs.
    std::vector<char> buffer_ = std::vector<char>(size_t(kMaxReportBytes) + 2);
};

LinuxHidController::LinuxHidController(std::unique_ptr<HidrawSource> source)
    : source_(std::move(source)) {
    std::vector<std::shared_ptr<LinuxHidDevice>> added;
    for (const HidrawNode& node : source_->Scan()) {
        AddNode(node, added);
    }
    const int fd = source_->MonitorFd();
    if (fd >= 0) {
        monitor_ = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(monitor_, &QSocketNotifier::activated, monitor_, [this] {
            source_->DrainMonitor();
            Rescan();
        });
    }
}

LinuxHidController::~LinuxHidController() {
    delete monitor_;
    for (const auto& device : devices_) {
        device->onGone = nullptr;
        device->Close();
    }
}

void LinuxHidController::AddNode(const HidrawNode& node,
                                 std::vector<std::shared_ptr<LinuxHidDevice>>& added) {
    auto shared = std::make_shared<const HidrawNode>(node);
    const auto* bytes = reinterpret_cast<const uint8_t*>(node.descriptor.constData());
    const HidDescriptorInfo info =
        ParseHidReportDescriptor(std::span<const uint8_t>(bytes, size_t(node.descriptor.size())));
    std::vector<HidCollectionCaps> collections = info.collections;
    QString descriptorError = node.descriptorError;
    if (descriptorError.isEmpty() && !info.Ok()) {
        descriptorError = "report descriptor rejected: " + QString::fromStdString(info.error);
    }
    if (descriptorError.isEmpty() && collections.empty()) {
        descriptorError = "report descriptor declares no collection";
    }
    if (collections.empty()) {
        // Unreadable or rejected descriptor: still listed, with no
        // capabilities, so that it is explained rather than passed over.
        collections.emplace_back();
    }
    for (HidCollectionCaps& caps : collections) {
        auto device = std::make_shared<LinuxHidDevice>(shared, std::move(caps), info.usesReportIds,
                                                       descriptorError);
        device->onGone = [this](const QString& sysPath) {
            NodeGone(sysPath);
        };
        devices_.push_back(device);
        added.push_back(device);
    }
}

void LinuxHidController::Enumerate() {
    const auto snapshot = devices_;
    for (const auto& device : snapshot) {
        if (!device->IsPluggedIn()) {
            continue;
        }
        if (!OnEnumerate || !OnEnumerate(*device)) {
            return;
        }
    }
}

HidDevice* LinuxHidController::ClaimFirst(const DeviceCallback& accept) {
    const auto snapshot = devices_;
    for (const auto& device : snapshot) {
        if (!device->IsPluggedIn() || device->IsCheckedOut() || !accept(*device)) {
            continue;
        }
        // The callback may have run events; take the device only if it is
        // still ours and still there.
        if (!device->IsPluggedIn() || device->IsCheckedOut() ||
            std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
            continue;
        }
        if (device->Open()) {
            device->SetCheckedOut(true);
            return device.get();
        }
    }
    return nullptr;
}

void LinuxHidController::Release(HidDevice* device) {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [device](const auto& d) { return d.get() == device; });
    if (it == devices_.end()) {
        return;
    }
    (*it)->Close();
    (*it)->SetCheckedOut(false);
    if (!(*it)->IsPluggedIn()) {
        Forget(it->get());
    }
}

void LinuxHidController::Rescan() {
    const std::vector<HidrawNode> nodes = source_->Scan();
    auto present = [&nodes](const QString& sysPath) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&sysPath](const HidrawNode& n) { return n.sysPath == sysPath; });
    };
    std::vector<QString> gone;
    for (const auto& device : devices_) {
        if (device->IsPluggedIn() && !present(device->SysPath()) &&
            std::find(gone.begin(), gone.end(), device->SysPath()) == gone.end()) {
            gone.push_back(device->SysPath());
        }
    }
    for (const QString& sysPath : gone) {
        NodeGone(sysPath);
    }
    std::vector<std::shared_ptr<LinuxHidDevice>> added;
    for (const HidrawNode& node : nodes) {
        const bool known = std::any_of(devices_.begin(), devices_.end(), [&node](const auto& d) {
            return d->IsPluggedIn() && d->SysPath() == node.sysPath;
        });
        if (!known) {
            AddNode(node, added);
        }
    }
    for (const auto& device : added) {
        if (device->IsPluggedIn() && OnArrival) {
            OnArrival(*device);
        }
    }
}

void LinuxHidController::NodeGone(const QString& sysPath) {
    std::vector<std::shared_ptr<LinuxHidDevice>> unplugged;
    for (const auto& device : devices_) {
        if (device->IsPluggedIn() && device->SysPath() == sysPath) {
            device->SetUnplugged();
            unplugged.push_back(device);
        }
    }
    for (const auto& device : unplugged) {
        if (OnDeviceUnplug) {
            OnDeviceUnplug(*device);
        }
        if (!device->IsCheckedOut()) {
            Forget(device.get());
        }
    }
}

void LinuxHidController::Forget(const LinuxHidDevice* device) {
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [device](const auto& d) { return d.get() == device; }),
                   devices_.end());
}

namespace {

class NoHidrawSource final : public HidrawSource {
public:
    std::vector<HidrawNode> Scan() override { return {}; }
};

} // namespace

std::unique_ptr<HidController> CreateHidController() {
    // A tree laid out like sysfs (see HidrawSource.h) in place of the
    // system's: the whole program runs on fake nodes, without hardware.
    const QString fakeRoot = qEnvironmentVariable("HALVORN_HIDRAW_ROOT");
    if (!fakeRoot.isEmpty()) {
        return std::make_unique<LinuxHidController>(
            std::make_unique<SysfsHidrawSource>(fakeRoot + "/sys", fakeRoot + "/dev"));
    }
    // Tests run with HALVORN_NO_DEVICE set: whatever reaches for the real
    // controller there finds no device rather than the machine's hardware.
    if (qEnvironmentVariableIsSet("HALVORN_NO_DEVICE")) {
        qWarning("HALVORN_NO_DEVICE is set: no HID device is looked at");
        return std::make_unique<LinuxHidController>(std::make_unique<NoHidrawSource>());
    }
    return std::make_unique<LinuxHidController>(CreateUdevHidrawSource());
}

} // namespace halvorn
