#include "platform/AtomicFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace halvorn {

Q_LOGGING_CATEGORY(lcFileWrites, "halvorn.files")

namespace {

// What a path that is not a regular file is, in the words of a message.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

QString Failed(const QString& path, const QString& why) {
    return QStringLiteral("%1 cannot be written: %2").arg(path, why);
}

QString Refused(const QString& path, const QString& why) {
    return Failed(path, why + QStringLiteral("; it was left alone"));
}

// Whether the regular file `path` (described by `st`) already holds `data`.
bool HoldsExactly(const QString& path, const struct stat& st, QByteArrayView data) {
    if (st.st_size != data.size())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray held = file.read(data.size() + 1);
    return file.error() == QFileDevice::NoError && QByteArrayView(held) == data;
}

} // namespace

FileWriteResult WriteFileAtomically(const QString& path, QByteArrayView data) {
    QString target = path;
    QString via; // "a link to X, which is" when `path` is a link
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The whole chain, so a link to a link to a device is seen as one.
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            return {Refused(path, QStringLiteral("it is a link to %1, which does not exist")
                                      .arg(info.symLinkTarget()))};
        target = resolved;
        via = QStringLiteral("a link to %1, which is ").arg(resolved);
    }
    struct stat st {};
    if (stat(QFile::encodeName(target).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return {Refused(
                path,
                QStringLiteral("it is %1%2, not a regular file").arg(via, KindOf(st.st_mode)))};
        // Apply saves every profile and config.ini each time; most of them
        // hold these bytes already, and a rewrite costs a disk flush each.
        if (HoldsExactly(target, st, data))
            return {};
    } else if (errno != ENOENT) {
        return {Failed(path, QString::fromLocal8Bit(std::strerror(errno)))};
    }

    // `target` is resolved already, so the temporary file lies beside the
    // real file and the rename replaces it, not the link.
    QSaveFile file(target);
    // Unbuffered, so that write() reports a short write (a full disk): the
    // buffered path drops the shortfall when it flushes, and Qt 6.4's
    // commit() would then rename a cut-short file over the whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {Failed(path, file.errorString())};
    if (file.write(data.data(), data.size()) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {Failed(path, reason)};
    }
    if (!file.commit())
        return {Failed(path, file.errorString())};
    return {};
}

bool WriteFileAtomically(const QString& path, QByteArrayView data, QString* error) {
    const FileWriteResult result = WriteFileAtomically(path, data);
    if (result.Ok())
        return true;
    if (error != nullptr)
        *error = result.error;
    else
        qCWarning(lcFileWrites, "%s", qUtf8Printable(result.error));
    return false;
}

} // namespace halvorn
