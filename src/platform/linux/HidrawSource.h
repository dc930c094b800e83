#pragma once
// Where the Linux HID controller learns which hidraw nodes exist. This is the
// seam between the controller and the system: the program uses libudev
// (UdevHidrawSource), tests point SysfsHidrawSource at a temporary folder laid
// out like sysfs:
//
//   <sysRoot>/class/hidraw/<name>/uevent                    DEVNAME=<name> (optional)
//   <sysRoot>/class/hidraw/<name>/device/uevent             HID_ID=0003:00001209:00000001
//                                                           HID_NAME=<product name>
//   <sysRoot>/class/hidraw/<name>/device/report_descriptor  the raw descriptor bytes
//   <devRoot>/<name>                                        the node that is opened
//
// That is the shape of the real /sys (class/hidraw/<name>/device is the hid
// device), so SysfsHidrawSource("/sys", "/dev") lists the real nodes too. The
// node a test opens can be a FIFO (reports written into it arrive as input), a
// regular file, or something that cannot be opened (a folder, a missing path).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace halvorn {

struct HidrawNode {
    // The hidraw device's sysfs folder; it names one plugging of one device.
    QString sysPath;
    // The node to open (/dev/hidrawN).
    QString devNode;
    QString name;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QByteArray descriptor;
    // Why the descriptor could not be read; empty when it was.
    QString descriptorError;
};

class HidrawSource {
public:
    virtual ~HidrawSource() = default;
    // Every hidraw node present now.
    virtual std::vector<HidrawNode> Scan() = 0;
    // A descriptor that becomes readable when nodes come or go; -1 when the
    // source cannot tell (the owner then only sees changes when asked to rescan).
    virtual int MonitorFd() const { return -1; }
    // Consumes what made MonitorFd readable.
    virtual void DrainMonitor() {}
};

// Reads a sysfs tree laid out as above.
class SysfsHidrawSource final : public HidrawSource {
public:
    SysfsHidrawSource(QString sysRoot, QString devRoot);
    std::vector<HidrawNode> Scan() override;

private:
    QString sysRoot_;
    QString devRoot_;
};

// The program's source: libudev enumeration and a udev monitor.
std::unique_ptr<HidrawSource> CreateUdevHidrawSource();

// Fills vendor and product ID, name and descriptor of a node from the sysfs
// folder of its hid parent device (its uevent and report_descriptor files).
void ReadHidParentFolder(const QString& hidSysPath, HidrawNode& node);

// Parses a uevent HID_ID value "bus:vendor:product" (hexadecimal); false
// when it is malformed.
bool ParseHidId(const QByteArray& value, uint16_t& vendorId, uint16_t& productId);

} // namespace halvorn
