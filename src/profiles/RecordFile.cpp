#include "profiles/RecordFile.h"

#include "platform/AtomicFileWrite.h"

#include <QFile>
#include <QFileInfo>

namespace halvorn {

RecordFileRead ReadRecordFile(const QString& path, std::size_t expectedSize) {
    RecordFileRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = RecordFileStatus::Missing;
        return result;
    }
    // Devices and pipes could block or never end; only plain files are read.
    if (!info.isFile()) {
        result.status = RecordFileStatus::Unreadable;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = RecordFileStatus::Unreadable;
        return result;
    }
    result.size = file.size();
    // One byte more than a record tells a long file from a complete one even
    // when the size reported beforehand was wrong (a file that grows).
    const QByteArray bytes = file.read(static_cast<qint64>(expectedSize) + 1);
    if (file.error() != QFileDevice::NoError) {
        result.status = RecordFileStatus::Unreadable;
        return result;
    }
    if (static_cast<std::size_t>(bytes.size()) != expectedSize ||
        result.size != static_cast<qint64>(expectedSize)) {
        result.status = RecordFileStatus::WrongSize;
        return result;
    }
    result.status = RecordFileStatus::Complete;
    result.bytes = bytes;
    return result;
}

bool WriteRecordFile(const QString& path, std::span<const uint8_t> bytes, QString* error) {
    return WriteFileAtomically(path,
                               QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())),
                               error);
}

QString ConfigFolderIn(const QString& home) {
    QString folder = home;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("config/");
}

} // namespace halvorn
