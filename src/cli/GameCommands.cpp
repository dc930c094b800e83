// Commands on a home profile's name and game program: profile name,
// profile game.
#include "cli/Commands.h"

#include "profiles/ProfileFiles.h"
#include "profiles/ProfileIdentity.h"
#include "profiles/ProfileRecord.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace halvorn {

namespace {

extern const CliCommand profileName;
extern const CliCommand profileGame;

// Profile number 1..5 from a word; 0 when it is none.
int ProfileNumber(const QString& word) {
    bool ok = false;
    const int n = word.toInt(&ok);
    return ok && n >= 1 && n <= ProfileCount ? n : 0;
}

// Changes home profile `number` (1..5): through the running program, which
// keeps the profiles in memory and would write its own copy back on its next
// Apply, or in the file, where a missing or damaged one counts as its factory
// profile as the program would load it.
int ChangeHomeProfile(CliContext& context, int number, const QString& verb, const QString& value,
                      const std::function<void(ProfileRecord&)>& change) {
    if (const std::optional<int> status = HandToRunningProgram(
            context, QStringList{verb, context.home, QString::number(number), value}))
        return *status;
    const QString file = ProfileFilePath(context.home, number - 1);
    const ProfileFileContent content = ReadProfileFile(file);
    ProfileRecord record =
        content.status == ProfileFileStatus::Valid ? *content.record : FactoryProfile(number - 1);
    if (content.status != ProfileFileStatus::Valid)
        QDir().mkpath(QFileInfo(file).path());
    change(record);
    QString error;
    if (!WriteProfileFile(file, record, &error))
        return CliFail(context, error);
    return CliOk;
}

int RunProfileName(CliContext& context, const QStringList& args) {
    if (args.size() != 2)
        return CliUsageError(context, profileName);
    const int number = ProfileNumber(args[0]);
    if (number == 0)
        return CliFail(context,
                       QStringLiteral("profile number must be 1..5, not '%1'").arg(args[0]));
    const QString& name = args[1];
    if (const QString problem = ProfileNameProblem(name); !problem.isEmpty())
        return CliFail(context, problem + QStringLiteral("; nothing was stored"));
    return ChangeHomeProfile(context, number, QStringLiteral("name"), name,
                             [&](ProfileRecord& record) { record.SetName(name); });
}

int RunProfileGame(CliContext& context, const QStringList& args) {
    if (args.size() != 2)
        return CliUsageError(context, profileGame);
    const int number = ProfileNumber(args[0]);
    if (number == 0)
        return CliFail(context,
                       QStringLiteral("profile number must be 1..5, not '%1'").arg(args[0]));
    QString path;
    if (args[1] != u"--clear") {
        if (args[1].startsWith(u"--"))
            return CliUsageError(context, profileGame,
                                 QStringLiteral("unknown option %1").arg(args[1]));
        if (const QString problem = GameProgramProblem(args[1], &path, GivenPath::RelativeToHere);
            !problem.isEmpty())
            return CliFail(context, problem + QStringLiteral("; nothing was stored"));
    }
    return ChangeHomeProfile(context, number, QStringLiteral("game"), path,
                             [&](ProfileRecord& record) { record.SetGamePath(path); });
}

const CliCommand profileName{"profile name", "profile name N TEXT",
                             "set the name of home profile N (at most 20 characters)",
                             "profile name 3 Sniper", RunProfileName};
const CliCommand profileGame{
    "profile game", "profile game N (PATH | --clear)",
    "set the game program whose coming to the front selects home profile N, or clear it",
    "profile game 3 ~/.steam/steam/steamapps/common/Game/Game.exe", RunProfileGame};

const CliRegistration registerProfileName{profileName};
const CliRegistration registerProfileGame{profileGame};

} // namespace

} // namespace halvorn
