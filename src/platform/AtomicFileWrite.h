#pragma once
// How every file of ours is written: into a temporary file beside the target,
// renamed over it only once complete, so that a crash or a full disk never
// leaves half a file. Only regular files are replaced. A link that leads to a
// regular file is written through (the file it leads to is replaced, the link
// stays, so people can keep their settings in a folder of their own); a path
// that is or leads to anything else (a device, a FIFO, a socket, a folder, a
// link to nothing) is left alone and the write fails.

#include <QByteArrayView>
#include <QString>

namespace halvorn {

struct FileWriteResult {
    // Empty when the file was written; otherwise one line naming the file and
    // why nothing was written.
    QString error;

    bool Ok() const { return error.isEmpty(); }
};

// Replaces the regular file at `path` (or the one a link there leads to) by
// `data`, or creates it when nothing is there. The folder is not created. A
// regular file that already holds exactly `data` is left as it is (same file,
// same time stamp): nothing would change but the cost of a flush to disk.
FileWriteResult WriteFileAtomically(const QString& path, QByteArrayView data);

// The same, for callers that can only say yes or no: a failure's reason goes
// to `error` when given, to the program's log (standard error, logging
// category "halvorn.files") otherwise.
bool WriteFileAtomically(const QString& path, QByteArrayView data, QString* error);

} // namespace halvorn
