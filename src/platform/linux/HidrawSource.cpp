/*
 * Builds HidrawNode records from a folder laid out like sysfs. Scan lists the class/hidraw entries
 * in node order and reads each entry's uevent for the device node's name. ReadHidParentFolder then
 * fills the IDs, name and descriptor from the entry's device folder. Files are read through
 * ReadSmallFile with a byte cap, and uevent keys are picked out by UeventValue. ParseHidId and
 * ReadHidParentFolder are also used by the udev source, so both sources fill nodes the same way.
 */
#include "platform/linux/HidrawSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace halvorn {

namespace {

// A report descriptor is at most 4096 bytes (HID_MAX_DESCRIPTOR_SIZE); read a
// little more so that a larger file is noticed instead of silently cut.
constexpr qint64 kMaxDescriptorRead = 4096 + 1;
// A longer uevent is cut at this size, so any key past it is not found.
constexpr qint64 kMaxUeventRead = 64 * 1024;

// Returns the trimmed value of the first "key=value" line, or empty when none matches; the '='
// check keeps key HID_ID from matching a line such as "HID_IDX=1".
QByteArray UeventValue(const QByteArray& uevent, const QByteArray& key) {
    const QList<QByteArray> lines = uevent.split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(key) && line.size() > key.size() && line[key.size()] == '=') {
            return line.mid(key.size() + 1).trimmed();
        }
    }
    return {};
}

// Sets ok only from whether the file opened; the content is at most limit bytes.
QByteArray ReadSmallFile(const QString& path, qint64 limit, bool* ok) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    return file.read(limit);
}

} // namespace

// For "0003:00001209:00000001" the parts are "0003", "00001209" and "00000001", giving vendor
// 0x1209 and product 0x0001; the bus part is not checked, and on failure both outputs are left as
// they were.
bool ParseHidId(const QByteArray& value, uint16_t& vendorId, uint16_t& productId) {
    const QList<QByteArray> parts = value.split(':');
    if (parts.size() != 3) {
        return false;
    }
    bool okVendor = false;
    bool okProduct = false;
    const qulonglong vendor = parts[1].toULongLong(&okVendor, 16);
    const qulonglong product = parts[2].toULongLong(&okProduct, 16);
    if (!okVendor || !okProduct || vendor > 0xFFFF || product > 0xFFFF) {
        return false;
    }
    vendorId = uint16_t(vendor);
    productId = uint16_t(product);
    return true;
}

void ReadHidParentFolder(const QString& hidSysPath, HidrawNode& node) {
    bool ok = false;
    const QByteArray uevent = ReadSmallFile(hidSysPath + "/uevent", kMaxUeventRead, &ok);
    if (ok) {
        // The result is ignored: a missing or malformed HID_ID leaves the node's IDs at their
        // earlier values, zero for a new node.
        ParseHidId(UeventValue(uevent, "HID_ID"), node.vendorId, node.productId);
        node.name = QString::fromUtf8(UeventValue(uevent, "HID_NAME"));
    }
    const QByteArray descriptor =
        ReadSmallFile(hidSysPath + "/report_descriptor", kMaxDescriptorRead, &ok);
    if (!ok) {
        node.descriptorError = "cannot read " + hidSysPath + "/report_descriptor";
    } else if (descriptor.size() >= kMaxDescriptorRead) {
        node.descriptorError = "report descriptor longer than 4096 bytes";
    } else {
        node.descriptor = descriptor;
    }
}

SysfsHidrawSource::SysfsHidrawSource(QString sysRoot, QString devRoot)
    : sysRoot_(std::move(sysRoot))
    , devRoot_(std::move(devRoot)) {}

std::vector<HidrawNode> SysfsHidrawSource::Scan() {
    std::vector<HidrawNode> nodes;
    QDir classDir(sysRoot_ + "/class/hidraw");
    QStringList names = classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Node order: hidraw2 before hidraw10.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Shorter names sort first, so "hidraw2" (7 characters) comes before "hidraw10" (8).
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const QString& name : names) {
        const QString entry = classDir.filePath(name);
        HidrawNode node;
        // The canonical path is empty when the link cannot be resolved; the entry path is kept
        // then.
        const QString canonical = QFileInfo(entry).canonicalFilePath();
        node.sysPath = canonical.isEmpty() ? entry : canonical;
        bool ok = false;
        // A missing uevent gives an empty DEVNAME, which falls back to the entry's own name below.
        const QByteArray uevent = ReadSmallFile(entry + "/uevent", kMaxUeventRead, &ok);
        QString devName = QString::fromUtf8(UeventValue(uevent, "DEVNAME"));
        // DEVNAME is relative to /dev; only its last part is looked for under
        // devRoot, so a hostile tree cannot point outside it.
        devName = devName.isEmpty() ? name : QFileInfo(devName).fileName();
        node.devNode = devRoot_ + "/" + devName;
        ReadHidParentFolder(entry + "/device", node);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace halvorn
