#include "platform/IniFile.h"

namespace halvorn {

IniFile::IniFile(QString path)
    : path_(std::move(path)) {}

QString IniFile::ReadString(const QString&, const QString&, const QString& fallback) const {
    return fallback;
}
bool IniFile::HasKey(const QString&, const QString&) const {
    return false;
}
bool IniFile::WriteString(const QString&, const QString&, const QString&) {
    return false;
}

} // namespace halvorn
