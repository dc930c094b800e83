// Ini layer fuzzer: any bytes as a settings file must read without fault, and
// a write must change exactly the one key it names.
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using halvorn::IniFile;

namespace {

const QString kSection = QStringLiteral("Setting");
const QString kKeys[] = {QStringLiteral("DPI"), QStringLiteral("VID"), QStringLiteral("WWW")};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    IniFile ini(path);
    QString before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = ini.ReadString(kSection, kKeys[i], QStringLiteral("<none>"));

    // The first byte picks the key to write; the others must keep their values.
    const int written = size > 0 ? data[0] % 3 : 0;
    if (!ini.WriteString(kSection, kKeys[written], QStringLiteral("12345")))
        return 0;
    const IniFile reread(path);
    for (int i = 0; i < 3; ++i) {
        const QString expected = i == written ? QStringLiteral("12345") : before[i];
        Check(ini.ReadString(kSection, kKeys[i], QStringLiteral("<none>")) == expected);
        Check(reread.ReadString(kSection, kKeys[i], QStringLiteral("<none>")) == expected);
    }
    return 0;
}
