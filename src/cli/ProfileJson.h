#pragma once
// A profile record as the JSON document `profile show --json` prints, and
// back. The document carries every stored field, so reading back what was
// printed gives the same record; the derived fields it also prints (captions,
// DPI values, the checksum) are accepted on reading and recomputed.

#include "profiles/ProfileRecord.h"

#include <QJsonArray>

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvorn {

// The events of a function or macro record: key number, key name, press.
QJsonArray EventsJson(const FunctionRecord& record);

QJsonObject ProfileToJson(const QString& file, const ProfileRecord& record);

struct ProfileFromJsonResult {
    std::optional<ProfileRecord> record; // checksum already stored
    // "$.dpiStages[2].dpiIndex: takes 0..5" for the first field refused.
    QString error;
};
ProfileFromJsonResult ProfileFromJson(const QByteArray& text);

} // namespace halvorn
