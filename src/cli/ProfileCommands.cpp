// Commands on profile and macro files: profile show, profile factory, macros show.
#include "cli/Commands.h"

#include "profiles/KeyCodes.h"
#include "profiles/MacroTable.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileRecord.h"
#include "profiles/SlotText.h"
#include "settings/Languages.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvorn {

namespace {

// Arguments of one command: positional words and the flags it knows.
struct ParsedArgs {
    QStringList positional;
    bool json = false;
    QString unknownOption;
};

ParsedArgs Parse(const QStringList& args, bool acceptsJson) {
    ParsedArgs parsed;
    for (const QString& arg : args) {
        if (acceptsJson && arg == u"--json")
            parsed.json = true;
        else if (arg.startsWith(u"-") && arg.size() > 1 && parsed.unknownOption.isEmpty())
            parsed.unknownOption = arg;
        else
            parsed.positional << arg;
    }
    return parsed;
}

QString Hex4(uint16_t value) {
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

// Colour levels with the 8-bit colour they are shown as.
QString ColourText(ColourLevels c) {
    return QStringLiteral("%1 %2 %3 (#%4%5%6)")
        .arg(c.red)
        .arg(c.green)
        .arg(c.blue)
        .arg(LevelToComponent(c.red), 2, 16, QLatin1Char('0'))
        .arg(LevelToComponent(c.green), 2, 16, QLatin1Char('0'))
        .arg(LevelToComponent(c.blue), 2, 16, QLatin1Char('0'));
}

QJsonObject ColourJson(ColourLevels c) {
    return {{"red", c.red}, {"green", c.green}, {"blue", c.blue}};
}

// A key for people: its display name, or its number when it has none.
QString KeyText(KeyIndex key) {
    const QString name = KeyName(key);
    return name.isEmpty() ? QStringLiteral("key %1").arg(key) : name;
}

QJsonArray EventsJson(const FunctionRecord& f) {
    QJsonArray events;
    for (int i = 0; i < f.StoredEventCount(); ++i) {
        events.append(QJsonObject{{"key", f.EventKey(i)},
                                  {"name", KeyName(f.EventKey(i))},
                                  {"press", f.EventIsPress(i)}});
    }
    return events;
}

QString EventsText(const FunctionRecord& f) {
    QStringList parts;
    for (int i = 0; i < f.StoredEventCount(); ++i)
        parts << (f.EventIsPress(i) ? QStringLiteral("+") : QStringLiteral("-")) +
                     KeyText(f.EventKey(i));
    return parts.join(QStringLiteral(", "));
}

QString OnOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString StatusText(ProfileFileStatus status, qint64 size) {
    switch (status) {
    case ProfileFileStatus::Valid:
        return QStringLiteral("valid");
    case ProfileFileStatus::Missing:
        return QStringLiteral("no such file");
    case ProfileFileStatus::Unreadable:
        return QStringLiteral("cannot be read");
    case ProfileFileStatus::WrongSize:
        return QStringLiteral("not a profile file (%1 bytes; a profile file has %2)")
            .arg(size)
            .arg(ProfileRecord::Size);
    case ProfileFileStatus::BadChecksum:
        return QStringLiteral("checksum does not match");
    }
    return {};
}

QJsonObject ProfileJson(const QString& path, const ProfileRecord& p) {
    QJsonArray stages;
    for (int n = 0; n < DpiStageCount; ++n) {
        const DpiStage s = p.Stage(n);
        const std::optional<int> dpi = s.Dpi();
        stages.append(QJsonObject{{"stage", n + 1},
                                  {"enabled", s.Enabled()},
                                  {"dpiIndex", s.DpiIndex()},
                                  {"dpi", dpi ? QJsonValue(*dpi) : QJsonValue()},
                                  {"colour", ColourJson(s.Colour())}});
    }
    QJsonArray buttons;
    for (int n = 0; n < ButtonCount; ++n) {
        const ButtonSlot slot = p.Button(n);
        const FunctionRecord& f = slot.function;
        buttons.append(QJsonObject{{"button", n + 1},
                                   {"text", SlotText(slot, LanguageText)},
                                   {"category", f.Category()},
                                   {"functionIndex", f.FunctionIndex()},
                                   {"singleKey", f.SingleKey()},
                                   {"eventCount", f.EventCount()},
                                   {"events", EventsJson(f)}});
    }
    return QJsonObject{
        {"file", path},
        {"checksumValid", p.ChecksumValid()},
        {"checksum", p.StoredChecksum()},
        {"name", p.Name()},
        {"reportRate", QJsonObject{{"code", p.ReportRate()}, {"hz", ReportRateHz(p.ReportRate())}}},
        {"currentStage", p.CurrentStage() + 1},
        {"wakeMode", p.WakeMode() == 1 ? "motion" : "key"},
        {"batteryLowLevel", p.BatteryLowLevel()},
        {"lighting", QJsonObject{{"mode", p.Breathing() ? "breathing" : "standard"},
                                 {"breathSpeed", p.BreathSpeed()},
                                 {"brightness", p.Brightness()}}},
        {"profileColour", ColourJson(p.ProfileColour())},
        {"dpiStages", stages},
        {"pointer", QJsonObject{{"speed", p.PointerSpeed()},
                                {"enhancePrecision", p.PointerPrecision() != 0},
                                {"doubleClickTime", p.DoubleClickTime()},
                                {"wheelLines", p.WheelLines()},
                                {"wheelPage", p.WheelPage() == 1}}},
        {"buttons", buttons},
    };
}

void PrintProfile(QTextStream& out, const QString& path, const ProfileRecord& p) {
    out << "File:              " << path << '\n';
    out << "Checksum:          " << Hex4(p.StoredChecksum())
        << (p.ChecksumValid()
                ? QStringLiteral(" (valid)")
                : QStringLiteral(" (invalid: content gives %1)").arg(Hex4(ProfileChecksum(p))))
        << '\n';
    out << "Name:              " << p.Name() << '\n';
    out << "Report rate:       " << ReportRateHz(p.ReportRate()) << " Hz (code " << p.ReportRate()
        << ")\n";
    out << "Current stage:     " << p.CurrentStage() + 1 << '\n';
    out << "Wake-up:           " << (p.WakeMode() == 1 ? "on motion" : "on a button") << '\n';
    const int low = std::min<int>(p.BatteryLowLevel(), 5);
    out << "Battery low mark:  " << 5 * (low + 1) << " % (level " << p.BatteryLowLevel() << ")\n";
    out << "Lighting:          " << (p.Breathing() ? "breathing" : "standard") << ", speed "
        << p.BreathSpeed() << ", brightness " << p.Brightness() << '\n';
    out << "Profile colour:    " << ColourText(p.ProfileColour()) << '\n';
    out << "DPI stages:\n";
    for (int n = 0; n < DpiStageCount; ++n) {
        const DpiStage s = p.Stage(n);
        const std::optional<int> dpi = s.Dpi();
        out << "  " << n + 1 << ": "
            << (dpi ? QStringLiteral("%1 DPI").arg(*dpi)
                    : QStringLiteral("DPI index %1 (unknown)").arg(s.DpiIndex()))
            << ", colour " << ColourText(s.Colour()) << ", "
            << (s.Enabled() ? "enabled" : "disabled") << '\n';
    }
    out << "Pointer speed:     " << p.PointerSpeed() << '\n';
    out << "Pointer precision: " << OnOff(p.PointerPrecision() != 0) << '\n';
    out << "Double-click time: " << p.DoubleClickTime() << " ms\n";
    out << "Wheel lines:       " << p.WheelLines() << '\n';
    out << "Wheel page:        " << OnOff(p.WheelPage() == 1) << '\n';
    out << "Buttons:\n";
    for (int n = 0; n < ButtonCount; ++n) {
        const ButtonSlot slot = p.Button(n);
        QString text = SlotText(slot, LanguageText);
        if (text.isEmpty())
            text = QStringLiteral("(function %1 of category %2)")
                       .arg(slot.function.FunctionIndex())
                       .arg(slot.function.Category());
        out << "  Btn" << n + 1 << ": " << text;
        if (slot.function.Category() == CategoryMacro && slot.function.StoredEventCount() > 0)
            out << " [" << EventsText(slot.function) << ']';
        out << '\n';
    }
}

extern const CliCommand profileShow;
extern const CliCommand profileFactory;
extern const CliCommand macrosShow;

int RunProfileShow(CliContext& context, const QStringList& args) {
    const ParsedArgs parsed = Parse(args, true);
    if (!parsed.unknownOption.isEmpty())
        return CliUsageError(context, profileShow,
                             QStringLiteral("unknown option %1").arg(parsed.unknownOption));
    if (parsed.positional.size() != 1)
        return CliUsageError(context, profileShow);
    const QString path = parsed.positional.front();
    const ProfileFileContent content = ReadProfileFile(path);
    if (!content.record)
        return CliFail(
            context, QStringLiteral("%1: %2").arg(path, StatusText(content.status, content.size)));
    if (parsed.json)
        context.out << QJsonDocument(ProfileJson(path, *content.record)).toJson();
    else
        PrintProfile(context.out, path, *content.record);
    context.out.flush();
    // The content is shown either way; the status tells scripts that the
    // program would replace this file by factory values.
    if (content.status != ProfileFileStatus::Valid)
        return CliFail(
            context, QStringLiteral("%1: %2").arg(path, StatusText(content.status, content.size)));
    return CliOk;
}

int RunProfileFactory(CliContext& context, const QStringList& args) {
    const ParsedArgs parsed = Parse(args, false);
    if (!parsed.unknownOption.isEmpty() || parsed.positional.size() != 2)
        return CliUsageError(context, profileFactory,
                             parsed.unknownOption.isEmpty()
                                 ? QString()
                                 : QStringLiteral("unknown option %1").arg(parsed.unknownOption));
    bool ok = false;
    const int number = parsed.positional[0].toInt(&ok);
    if (!ok || number < 1 || number > ProfileCount)
        return CliFail(
            context,
            QStringLiteral("profile number must be 1..5, not '%1'").arg(parsed.positional[0]));
    const QString path = parsed.positional[1];
    ProfileRecord record = FactoryProfile(number - 1);
    if (!WriteProfileFile(path, record))
        return CliFail(context, QStringLiteral("%1: cannot be written").arg(path));
    return CliOk;
}

QString MacroStatusText(MacroFileStatus status) {
    switch (status) {
    case MacroFileStatus::Valid:
        return QStringLiteral("valid");
    case MacroFileStatus::Missing:
        return QStringLiteral("no such file");
    case MacroFileStatus::Unreadable:
        return QStringLiteral("cannot be read");
    case MacroFileStatus::WrongSize:
        return QStringLiteral("not a macro file (a macro file has %1 bytes)").arg(MacroTable::Size);
    case MacroFileStatus::CountTooLarge:
        return QStringLiteral("counts more than 100 macros");
    case MacroFileStatus::BadChecksum:
        return QStringLiteral("checksum does not match");
    }
    return {};
}

int RunMacrosShow(CliContext& context, const QStringList& args) {
    const ParsedArgs parsed = Parse(args, true);
    if (!parsed.unknownOption.isEmpty())
        return CliUsageError(context, macrosShow,
                             QStringLiteral("unknown option %1").arg(parsed.unknownOption));
    if (parsed.positional.size() > 1)
        return CliUsageError(context, macrosShow);
    const QString path =
        parsed.positional.isEmpty() ? MacroFilePath(context.home) : parsed.positional.front();
    // Shown as stored: a tool that only looks does not rewrite a bad file.
    const MacroFileContent content = ReadMacroFile(path);
    if (content.status != MacroFileStatus::Valid)
        return CliFail(context,
                       QStringLiteral("%1: %2").arg(path, MacroStatusText(content.status)));

    const MacroTable& table = content.table;
    if (parsed.json) {
        QJsonArray macros;
        for (int k = 0; k < table.Count(); ++k) {
            const ButtonSlot m = table.Macro(k);
            macros.append(QJsonObject{{"index", k},
                                      {"name", m.details.ShownName()},
                                      {"loopCount", m.details.LoopCount()},
                                      {"delayOn", m.details.DelayOn() != 0},
                                      {"repeatMode1", m.details.RepeatMode(1)},
                                      {"repeatMode2", m.details.RepeatMode(2)},
                                      {"repeatMode3", m.details.RepeatMode(3)},
                                      {"eventCount", m.function.EventCount()},
                                      {"events", EventsJson(m.function)}});
        }
        context.out << QJsonDocument(QJsonObject{{"file", path}, {"macros", macros}}).toJson();
        return CliOk;
    }
    context.out << "File:   " << path << '\n' << "Macros: " << table.Count() << '\n';
    for (int k = 0; k < table.Count(); ++k) {
        const ButtonSlot m = table.Macro(k);
        context.out << k + 1 << ". " << m.details.ShownName() << " (loop " << m.details.LoopCount()
                    << ", delay " << OnOff(m.details.DelayOn() != 0) << ", "
                    << m.function.StoredEventCount() << " events)\n";
        for (int i = 0; i < m.function.StoredEventCount(); ++i)
            context.out << "     " << (m.function.EventIsPress(i) ? "press   " : "release ")
                        << KeyText(m.function.EventKey(i)) << '\n';
    }
    return CliOk;
}

const CliCommand profileShow{"profile show", "profile show FILE [--json]",
                             "every field of a profile file, in words or as JSON", RunProfileShow};
const CliCommand profileFactory{"profile factory", "profile factory N FILE",
                                "write the factory profile of profile N (1..5) to FILE",
                                RunProfileFactory};
const CliCommand macrosShow{"macros show", "macros show [FILE] [--json]",
                            "the macros of a macro file (default: config/macro.rux of the home "
                            "folder) with their events",
                            RunMacrosShow};

const CliRegistration registerProfileShow{profileShow};
const CliRegistration registerProfileFactory{profileFactory};
const CliRegistration registerMacrosShow{macrosShow};

} // namespace

} // namespace halvorn
