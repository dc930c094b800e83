// Commands on profile and macro files: profile show, profile factory, macros show.
#include "cli/Commands.h"
#include "cli/ProfileJson.h"
#include "profiles/ProfileEdit.h"

#include "profiles/KeyCodes.h"
#include "profiles/MacroTable.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileRecord.h"
#include "profiles/SlotText.h"
#include "settings/Languages.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvorn {

namespace {

// Arguments of one command: positional words and the flags it knows.
struct ParsedArgs {
    // Words that are not flags, in the order given, including a lone "-".
    QStringList positional;
    bool json = false;
    // The first unrecognised flag; empty when there was none.
    QString unknownOption;
};

// Splits arguments into flags and positional words. A lone "-" stays positional because it names
// standard input or output. "--json" is a flag only when acceptsJson is set; otherwise it counts
// as an unknown option. Only the first unknown option is kept, and later ones fall through to
// positional, so {"--x","--y","f"} gives unknownOption "--x" and positional {"--y","f"}. Every
// caller rejects the call as soon as unknownOption is set.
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

// Upper-case hex padded to four digits, so 0x1a prints as "0x001A"; a uint16_t never needs more
// than four digits.
QString Hex4(uint16_t value) {
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

// Colour levels with the 8-bit colour they are shown as.
QString ColourText(ColourLevels c) {
    // Prints the stored levels, then each level passed through LevelToComponent as two lower-case
    // hex digits padded with '0', giving e.g. "3 0 1 (#ff0055)".
    return QStringLiteral("%1 %2 %3 (#%4%5%6)")
        .arg(c.red)
        .arg(c.green)
        .arg(c.blue)
        .arg(LevelToComponent(c.red), 2, 16, QLatin1Char('0'))
        .arg(LevelToComponent(c.green), 2, 16, QLatin1Char('0'))
        .arg(LevelToComponent(c.blue), 2, 16, QLatin1Char('0'));
}

// A key for people: its display name, or its number when it has none.
QString KeyText(KeyIndex key) {
    const QString name = KeyName(key);
    return name.isEmpty() ? QStringLiteral("key %1").arg(key) : name;
}

// Each stored event becomes "+" for a press or "-" for a release, followed by the key text, joined
// by ", ", for example "+Ctrl, +A, -A, -Ctrl". The result is empty when the function stores no
// events.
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

// The size is used only in the WrongSize message; a status outside the switch yields an empty
// string.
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

// Names, paths and captions come from the file as written by anyone: they
// are printed with their control characters escaped.
void PrintProfile(QTextStream& out, const QString& path, const ProfileRecord& p) {
    out << "File:              " << PrintableText(path) << '\n';
    // The stored checksum is always shown. When it does not match, the checksum computed from the
    // content is printed beside it so the two can be compared.
    out << "Checksum:          " << Hex4(p.StoredChecksum())
        << (p.ChecksumValid()
                ? QStringLiteral(" (valid)")
                : QStringLiteral(" (invalid: content gives %1)").arg(Hex4(ProfileChecksum(p))))
        << '\n';
    out << "Name:              " << PrintableText(p.Name()) << '\n';
    out << "Game program:      "
        << (p.GamePathText().isEmpty() ? QStringLiteral("(none)") : PrintableText(p.GamePathText()))
        << '\n';
    out << "Report rate:       " << ReportRateHz(p.ReportRate()) << " Hz (code " << p.ReportRate()
        << ")\n";
    // The stage is stored counting from 0 and shown counting from 1.
    out << "Current stage:     " << p.CurrentStage() + 1 << '\n';
    // Only the value 1 reads as waking on motion; every other value is shown as waking on a
    // button.
    out << "Wake-up:           " << (p.WakeMode() == 1 ? "on motion" : "on a button") << '\n';
    // The level is capped at 5 before the percentage is worked out, so level 2 shows 15 % and
    // level 9 shows 30 %. The raw level is still printed in brackets.
    const int low = std::min<int>(p.BatteryLowLevel(), 5);
    out << "Battery low mark:  " << 5 * (low + 1) << " % (level " << p.BatteryLowLevel() << ")\n";
    out << "Lighting:          " << (p.Breathing() ? "breathing" : "standard") << ", speed "
        << p.BreathSpeed() << ", brightness " << p.Brightness() << '\n';
    out << "Profile colour:    " << ColourText(p.ProfileColour()) << '\n';
    out << "DPI stages:\n";
    // When a stage's DPI index has no known DPI value, the raw index is printed instead of a
    // number.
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
    // Any nonzero precision value counts as on, while the wheel page below is on only for exactly
    // 1.
    out << "Pointer precision: " << OnOff(p.PointerPrecision() != 0) << '\n';
    out << "Double-click time: " << p.DoubleClickTime() << " ms\n";
    out << "Wheel lines:       " << p.WheelLines() << '\n';
    out << "Wheel page:        " << OnOff(p.WheelPage() == 1) << '\n';
    out << "Buttons:\n";
    for (int n = 0; n < ButtonCount; ++n) {
        const ButtonSlot slot = p.Button(n);
        // When SlotText has no words for a slot, the raw function index and category are shown so
        // no button line is left blank.
        QString text = SlotText(slot, LanguageText);
        if (text.isEmpty())
            text = QStringLiteral("(function %1 of category %2)")
                       .arg(slot.function.FunctionIndex())
                       .arg(slot.function.Category());
        out << "  Btn" << n + 1 << ": " << PrintableText(text, Backslash::Kept);
        // Event lists are added only for macro slots that actually store events.
        if (slot.function.Category() == CategoryMacro && slot.function.StoredEventCount() > 0)
            out << " [" << EventsText(slot.function) << ']';
        out << '\n';
    }
}

// A profile from FILE or standard input ("-"), read as the program reads
// its files.
ProfileFileContent ReadProfileInput(const QString& path) {
    // A real path goes through ReadProfileFile. Standard input is sorted into the same statuses
    // here, so both sources are judged alike.
    if (path != u"-")
        return ReadProfileFile(path);
    ProfileFileContent content;
    QString error;
    // The read is limited to one record's size. On failure the error text is dropped and only
    // Unreadable is reported, with the size left at its default.
    const std::optional<QByteArray> bytes = ReadInput(path, ProfileRecord::Size, error);
    if (!bytes) {
        content.status = ProfileFileStatus::Unreadable;
        return content;
    }
    content.size = bytes->size();
    // FromBytes gives no record when the length is wrong, which maps to WrongSize. A record with a
    // bad checksum is kept, so 'profile show' can still print it.
    content.record = ProfileRecord::FromBytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes->constData()), std::size_t(bytes->size())));
    content.status = !content.record                    ? ProfileFileStatus::WrongSize
                     : !content.record->ChecksumValid() ? ProfileFileStatus::BadChecksum
                                                        : ProfileFileStatus::Valid;
    return content;
}

QString InputName(const QString& path) {
    return path == u"-" ? QStringLiteral("standard input") : path;
}

// Stores the checksum and writes the record to FILE (atomically) or to
// standard output.
int WriteProfileOutput(CliContext& context, const QString& path, ProfileRecord& record) {
    // Raw bytes go to standard output, so the checksum must be updated here before the bytes are
    // taken. Without that, a changed record would carry a stale checksum.
    if (path == u"-") {
        record.UpdateChecksum();
        const QByteArray bytes(reinterpret_cast<const char*>(record.Bytes().data()),
                               qsizetype(record.Bytes().size()));
        return WriteStdout(context, bytes)
                   ? CliOk
                   : CliFail(context, QStringLiteral("standard output cannot be written"));
    }
    QString error;
    if (!WriteProfileFile(path, record, &error))
        return CliFail(context, error);
    return CliOk;
}

// Declared ahead so the Run functions can pass their own command to CliUsageError before the
// descriptors are defined at the end.
extern const CliCommand profileShow;
extern const CliCommand profileEdit;
extern const CliCommand profileFromJson;
extern const CliCommand profileFactory;
extern const CliCommand macrosShow;

// Accepts exactly one FILE or "-". It fails without output when no record could be built (missing,
// unreadable or wrong size). A bad checksum still prints the content and then fails.
int RunProfileShow(CliContext& context, const QStringList& args) {
    const ParsedArgs parsed = Parse(args, true);
    if (!parsed.unknownOption.isEmpty())
        return CliUsageError(context, profileShow,
                             QStringLiteral("unknown option %1").arg(parsed.unknownOption));
    if (parsed.positional.size() != 1)
        return CliUsageError(context, profileShow);
    const QString path = parsed.positional.front();
    const ProfileFileContent content = ReadProfileInput(path);
    const QString name = InputName(path);
    if (!content.record)
        return CliFail(
            context, QStringLiteral("%1: %2").arg(name, StatusText(content.status, content.size)));
    if (parsed.json)
        context.out << QJsonDocument(ProfileToJson(path, *content.record)).toJson();
    else
        PrintProfile(context.out, name, *content.record);
    // Flushed before the status check, so the printed content is out even when the command goes on
    // to fail.
    context.out.flush();
    // The content is shown either way; the status tells scripts that the
    // program would replace this file by factory values.
    if (content.status != ProfileFileStatus::Valid)
        return CliFail(
            context, QStringLiteral("%1: %2").arg(name, StatusText(content.status, content.size)));
    return CliOk;
}

// A wrong word count and an unknown option share one usage error, which names the option only when
// there is one. FILE may be "-" for standard output.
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
    // Profile numbers 1..5 map to factory indices 0..4.
    ProfileRecord record = FactoryProfile(number - 1);
    return WriteProfileOutput(context, parsed.positional[1], record);
}

// The home's macro table, read once and only when a button gets a macro;
// a tool that edits a profile does not repair the macro file.
class MacroSource {
public:
    explicit MacroSource(QString home)
        : home_(std::move(home)) {}
    // The first call reads the macro file. Later calls reuse that result, even a failed one,
    // without reading again. On success it returns a pointer into content_, which is valid while
    // this object lives. The error is set only when nullptr is returned.
    const MacroTable* operator()(QString& error) {
        if (!read_) {
            read_ = true;
            content_ = ReadMacroFile(MacroFilePath(home_));
        }
        if (content_.status == MacroFileStatus::Valid)
            return &content_.table;
        error = QStringLiteral("%1: %2").arg(MacroFilePath(home_),
                                             content_.status == MacroFileStatus::Missing
                                                 ? QStringLiteral("no such file")
                                                 : QStringLiteral("cannot be used"));
        return nullptr;
    }

private:
    QString home_;
    // Set before reading, so a missing or damaged file is still read only once.
    bool read_ = false;
    MacroFileContent content_;
};

// 1..5 when `file` is that profile's file in `home` (links and relative
// parts resolved); 0 otherwise.
int HomeProfileOf(const QString& home, const QString& file) {
    // Standard input is never one of the home's profile files.
    if (file == u"-")
        return 0;
    // canonicalFilePath is empty for a file that does not exist. The cleaned absolute path is then
    // used, so a home profile file not yet created still matches by path.
    const auto canonical = [](const QString& path) {
        const QFileInfo info(path);
        const QString resolved = info.canonicalFilePath();
        return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
    };
    const QString wanted = canonical(file);
    // Compares against each home profile file in turn and returns the first match counted from 1.
    for (int i = 0; i < ProfileCount; ++i)
        if (canonical(ProfileFilePath(home, i)) == wanted)
            return i + 1;
    return 0;
}

// Parses the arguments. "--profile N" takes the next word, and a repeated --profile overrides the
// earlier one. A lone "-" is a file (standard input and output). A word containing '=' is a
// setting. A plain word is accepted as the file only before any setting, so "f.pro dpi.1=500"
// works while "dpi.1=500 f.pro" or a second file is refused.
int RunProfileEdit(CliContext& context, const QStringList& args) {
    QString file;
    int profile = -1;
    QStringList settings;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--profile") {
            if (i + 1 >= args.size())
                return CliUsageError(context, profileEdit,
                                     QStringLiteral("--profile needs a number"));
            bool ok = false;
            profile = args[++i].toInt(&ok);
            if (!ok || profile < 1 || profile > ProfileCount)
                return CliFail(context, QStringLiteral("--profile takes 1..%1, not '%2'")
                                            .arg(ProfileCount)
                                            .arg(args[i]));
        } else if (arg.startsWith(u"-") && arg != u"-") {
            return CliUsageError(context, profileEdit,
                                 QStringLiteral("unknown option %1").arg(arg));
        } else if (arg.contains(u'=')) {
            settings << arg;
        } else if (file.isEmpty() && settings.isEmpty()) {
            file = arg;
        } else {
            return CliUsageError(context, profileEdit,
                                 QStringLiteral("'%1' is no SETTING=VALUE").arg(arg));
        }
    }
    // Exactly one of FILE and --profile must be given. The comparison is true when both or neither
    // are present: with both, the file is not empty and profile is not negative, so both sides are
    // false and equal. At least one setting is also required.
    if ((file.isEmpty() == (profile < 0)) || settings.isEmpty())
        return CliUsageError(context, profileEdit);
    // When the running program takes the request, its status is returned as is. Otherwise the file
    // is edited here.
    if (profile > 0) {
        // The running program keeps the home's profiles in memory and saves
        // all of them on its next Apply, which would undo an edit of the file:
        // it makes the edit itself.
        if (const std::optional<int> status =
                HandToRunningProgram(context, QStringList{QStringLiteral("edit"), context.home,
                                                          QString::number(profile)} +
                                                  settings))
            return *status;
        // The file path of home profile N uses the index N-1.
        file = ProfileFilePath(context.home, profile - 1);
    } else if (const int home = HomeProfileOf(context.home, file); home > 0) {
        // The same file by its path: the running program would write its
        // copy in memory back over the edit just as well.
        if (const std::optional<int> status =
                HandToRunningProgram(context, QStringList{QStringLiteral("edit-file"), context.home,
                                                          QString::number(home)} +
                                                  settings))
            return *status;
    }
    // FILE may be "-", in which case the record is read from standard input and written to
    // standard output.
    const ProfileFileContent content = ReadProfileInput(file);
    ProfileRecord record;
    // Only --profile falls back to the factory profile. A damaged file named by path fails, even
    // when it is a home profile file, because profile stays -1 there.
    if (content.status == ProfileFileStatus::Valid) {
        record = *content.record;
    } else if (profile > 0) {
        // A stored profile that is missing or damaged is its factory profile,
        // as the program itself would load it.
        record = FactoryProfile(profile - 1);
        // Creates the folder so the later write can succeed when the home has no profile folder
        // yet.
        QDir().mkpath(QFileInfo(file).path());
    } else {
        return CliFail(context, QStringLiteral("%1: %2").arg(
                                    InputName(file), StatusText(content.status, content.size)));
    }
    // The macro file is read only if EditProfile asks for it through this callback, and at most
    // once.
    MacroSource macros(context.home);
    // The settings are applied to a local copy that is written only when no error comes back. A
    // failing setting therefore leaves the file untouched, matching the command's "all or none"
    // description.
    const QString error = EditProfile(
        record, settings, [&macros](QString& e) { return macros(e); }, EnglishText);
    if (!error.isEmpty())
        return CliFail(context, error);
    return WriteProfileOutput(context, file, record);
}

// Reads JSON from a file or standard input, rebuilds the record with ProfileFromJson and writes it
// to FILE or "-".
int RunProfileFromJson(CliContext& context, const QStringList& args) {
    const ParsedArgs parsed = Parse(args, false);
    if (!parsed.unknownOption.isEmpty())
        return CliUsageError(context, profileFromJson,
                             QStringLiteral("unknown option %1").arg(parsed.unknownOption));
    if (parsed.positional.size() != 2)
        return CliUsageError(context, profileFromJson);
    // 4 MiB is 4,194,304 bytes.
    constexpr qint64 kJsonLimit = 4 * 1024 * 1024;
    QString readError;
    const std::optional<QByteArray> text = ReadInput(parsed.positional[0], kJsonLimit, readError);
    if (!text)
        return CliFail(context, readError);
    // The length of what came back is checked again, so only text within kJsonLimit reaches the
    // parser.
    if (text->size() > kJsonLimit)
        return CliFail(context, QStringLiteral("%1: longer than a profile's JSON can be (4 MiB)")
                                    .arg(InputName(parsed.positional[0])));
    // When no record comes back, result.error explains why, and it is reported with the input's
    // name.
    ProfileFromJsonResult result = ProfileFromJson(*text);
    if (!result.record)
        return CliFail(context,
                       QStringLiteral("%1: %2").arg(InputName(parsed.positional[0]), result.error));
    return WriteProfileOutput(context, parsed.positional[1], *result.record);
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

// Takes at most one FILE and defaults to the home's macro file. Any status other than Valid fails
// before anything is printed.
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
    // In JSON the macro index counts from 0, while the text list below numbers macros from 1.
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
    // The text form starts with a header, then one line per macro followed by one indented line
    // per stored event.
    context.out << "File:   " << PrintableText(path) << '\n' << "Macros: " << table.Count() << '\n';
    for (int k = 0; k < table.Count(); ++k) {
        const ButtonSlot m = table.Macro(k);
        context.out << k + 1 << ". " << PrintableText(m.details.ShownName()) << " (loop "
                    << m.details.LoopCount() << ", delay " << OnOff(m.details.DelayOn() != 0)
                    << ", " << m.function.StoredEventCount() << " events)\n";
        // "press" and "release" are padded to the same width so the key names line up.
        for (int i = 0; i < m.function.StoredEventCount(); ++i)
            context.out << "     " << (m.function.EventIsPress(i) ? "press   " : "release ")
                        << KeyText(m.function.EventKey(i)) << '\n';
    }
    return CliOk;
}

// Each descriptor holds the command words, the usage line, a one-line description, an example and
// the function that runs it.
const CliCommand profileShow{"profile show", "profile show FILE [--json]",
                             "every field of a profile file, in words or as JSON",
                             "profile show --json ~/sniper.pro", RunProfileShow};
const CliCommand profileEdit{"profile edit", "profile edit (FILE | --profile N) SETTING=VALUE...",
                             "change settings of a profile file or of home profile N (all or none)",
                             "profile edit --profile 2 dpi.1=500 button.4=Ctrl+Alt+A",
                             RunProfileEdit};
const CliCommand profileFromJson{"profile from-json", "profile from-json JSON FILE",
                                 "write the profile that 'profile show --json' printed",
                                 "profile from-json sniper.json ~/sniper.pro", RunProfileFromJson};
const CliCommand profileFactory{"profile factory", "profile factory N FILE",
                                "write the factory profile of profile N (1..5) to FILE",
                                "profile factory 1 - | halvorn-mousectl profile show -",
                                RunProfileFactory};
const CliCommand macrosShow{"macros show", "macros show [FILE] [--json]",
                            "the macros of a macro file (default: config/macro.rux of the home "
                            "folder) with their events",
                            "macros show --json", RunMacrosShow};

// Each registration object is built during static initialisation with its command, so defining it
// here is all that links a command in.
const CliRegistration registerProfileShow{profileShow};
const CliRegistration registerProfileFactory{profileFactory};
const CliRegistration registerProfileEdit{profileEdit};
const CliRegistration registerProfileFromJson{profileFromJson};
const CliRegistration registerMacrosShow{macrosShow};

} // namespace

} // namespace halvorn
