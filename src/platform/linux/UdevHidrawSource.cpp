/*
 * Implements HidrawSource on libudev. Scan enumerates hidraw devices that have a device node, and
 * NodeOf fills each one from its hid parent's sysfs folder. NodeOf falls back to the USB device's
 * attributes for the IDs and to the hidraw ioctls for the descriptor. A udev monitor filtered to
 * hidraw supplies the descriptor the controller watches, and DrainMonitor empties it before a
 * rescan. Every udev handle is held in a unique_ptr whose deleter calls the matching unref.
 */
#include "platform/linux/HidrawSource.h"

#include <QFile>

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace halvorn {

namespace {

// One deleter for all four handle types; overload resolution picks the unref that matches the
// pointer type.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};

template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// When sysfs does not offer the descriptor, ask the node itself; that needs
// the node to be readable, so it is only the second choice.
bool ReadDescriptorByIoctl(const QString& devNode, QByteArray& descriptor) {
    // Read-only access is enough for the descriptor ioctls.
    const int fd =
        ::open(QFile::encodeName(devNode).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int size = 0;
    hidraw_report_descriptor raw{};
    // The size must be checked against HID_MAX_DESCRIPTOR_SIZE because raw.value is an array of
    // that fixed size.
    bool ok =
        ::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size >= 0 && size <= HID_MAX_DESCRIPTOR_SIZE;
    if (ok) {
        raw.size = uint32_t(size);
        ok = ::ioctl(fd, HIDIOCGRDESC, &raw) == 0;
    }
    ::close(fd);
    if (ok) {
        descriptor = QByteArray(reinterpret_cast<const char*>(raw.value), int(raw.size));
    }
    return ok;
}

class UdevHidrawSource final : public HidrawSource {
public:
    // When udev_new fails, udev_ stays null: Scan returns no nodes and MonitorFd returns -1.
    UdevHidrawSource()
        : udev_(udev_new()) {
        if (!udev_) {
            return;
        }
        // The "udev" source announces a node only after udev has applied its
        // rules, so its permissions are final when we hear of it.
        monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
        // If filtering or receiving cannot be set up, the monitor is dropped, so MonitorFd reports
        // -1 and changes are seen only on an explicit rescan.
        if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw",
                                                                         nullptr) < 0 ||
                         udev_monitor_enable_receiving(monitor_.get()) < 0)) {
            monitor_.reset();
        }
    }

    std::vector<HidrawNode> Scan() override {
        std::vector<HidrawNode> nodes;
        if (!udev_) {
            return nodes;
        }
        UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(udev_.get()));
        if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
            udev_enumerate_scan_devices(enumerate.get()) < 0) {
            return nodes;
        }
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
            const char* sysPath = udev_list_entry_get_name(entry);
            UdevPtr<udev_device> device(udev_device_new_from_syspath(udev_.get(), sysPath));
            // Hidraw entries without a device node cannot be opened and are skipped.
            if (!device || !udev_device_get_devnode(device.get())) {
                continue;
            }
            nodes.push_back(NodeOf(device.get()));
        }
        return nodes;
    }

    int MonitorFd() const override { return monitor_ ? udev_monitor_get_fd(monitor_.get()) : -1; }

    void DrainMonitor() override {
        if (!monitor_) {
            return;
        }
        // The socket is non-blocking: receive returns null once it is empty.
        while (UdevPtr<udev_device> device{udev_monitor_receive_device(monitor_.get())}) {
        }
    }

private:
    // Builds one node from its udev device; the sysfs path comes from udev, so it matches the
    // paths later scans report.
    static HidrawNode NodeOf(udev_device* device) {
        HidrawNode node;
        node.sysPath = QString::fromUtf8(udev_device_get_syspath(device));
        node.devNode = QString::fromUtf8(udev_device_get_devnode(device));
        // Parents are owned by the child; they are not unreferenced.
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
        if (hid) {
            ReadHidParentFolder(QString::fromUtf8(udev_device_get_syspath(hid)), node);
        } else {
            node.descriptorError = "no hid parent device";
        }
        // Both IDs zero means HID_ID was missing or malformed; the usb_device parent, present only
        // for USB-attached devices, is asked instead.
        if (node.vendorId == 0 && node.productId == 0) {
            udev_device* usb =
                udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
            if (usb) {
                bool okVendor = false;
                bool okProduct = false;
                const char* vendor = udev_device_get_sysattr_value(usb, "idVendor");
                const char* product = udev_device_get_sysattr_value(usb, "idProduct");
                // A value such as "1209" parses as hexadecimal 0x1209; an absent attribute parses
                // from an empty string and fails the ok check.
                const uint vid = QByteArray(vendor ? vendor : "").toUInt(&okVendor, 16);
                const uint pid = QByteArray(product ? product : "").toUInt(&okProduct, 16);
                if (okVendor && okProduct && vid <= 0xFFFF && pid <= 0xFFFF) {
                    node.vendorId = uint16_t(vid);
                    node.productId = uint16_t(pid);
                }
            }
        }
        // The error is set when there is no hid parent, the sysfs descriptor cannot be read, or it
        // exceeds 4096 bytes; a successful ioctl read replaces the descriptor and clears the
        // error.
        if (!node.descriptorError.isEmpty()) {
            QByteArray descriptor;
            if (ReadDescriptorByIoctl(node.devNode, descriptor)) {
                node.descriptor = descriptor;
                node.descriptorError.clear();
            }
        }
        return node;
    }

    UdevPtr<udev> udev_;
    UdevPtr<udev_monitor> monitor_;
};

} // namespace

std::unique_ptr<HidrawSource> CreateUdevHidrawSource() {
    return std::make_unique<UdevHidrawSource>();
}

} // namespace halvorn
