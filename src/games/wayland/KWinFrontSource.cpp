/*
 * Runs the KDE Plasma path for finding the program in front. Start puts a FrontProgramBus on the
 * session bus that accepts calls only from the owner of org.kde.KWin, and forwards its Activated
 * PID as FrontProgramChanged. LoadScript then writes the built-in script text to a temporary file,
 * has KWin's Scripting object load it under kScriptName and runs it. Every failure goes through
 * Fail, which drops the bus and the file, so the next Start begins from scratch. Every call to
 * KWin blocks, but only up to a timeout.
 */
#include "games/wayland/KWinFrontSource.h"

#include "games/wayland/FrontProgramBus.h"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace halvorn {

namespace {

constexpr char kKWinService[] = "org.kde.KWin";
constexpr char kScriptingInterface[] = "org.kde.kwin.Scripting";
// KWin answers at once; a KWin that hangs must not hang the program's start
// or its exit.
constexpr int kCallTimeoutMs = 2000;
constexpr int kExitCallTimeoutMs = 1000;

// The reply is returned whatever its type; callers tell success from a timeout or error by
// checking for ReplyMessage.
QDBusMessage CallKWin(const QDBusConnection& connection, const QString& path,
                      const QString& interface, const QString& method,
                      const QVariantList& arguments, int timeoutMs) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kKWinService), path, interface, method);
    call.setArguments(arguments);
    return connection.call(call, QDBus::Block, timeoutMs);
}

QDBusMessage CallScripting(const QDBusConnection& connection, const QString& method,
                           const QVariantList& arguments, int timeoutMs) {
    return CallKWin(connection, QStringLiteral("/Scripting"),
                    QString::fromLatin1(kScriptingInterface), method, arguments, timeoutMs);
}

// Where KWin can read the script: the session's runtime folder (private to
// the user), else the temporary folder.
QString ScriptFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is used only when the variable is set and names an existing directory.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

} // namespace

KWinFrontSource::KWinFrontSource(const QDBusConnection& connection, QObject* parent)
    : FrontProgramSource(parent)
    , connection_(connection) {}

KWinFrontSource::~KWinFrontSource() {
    // The shorter timeout bounds how long a hung KWin can hold up the program's exit.
    if (scriptLoaded_)
        CallScripting(connection_, QStringLiteral("unloadScript"),
                      {QString::fromLatin1(kScriptName)}, kExitCallTimeoutMs);
}

bool KWinFrontSource::Fail(const QString& problem) {
    problem_ = problem;
    // Dropping the bus runs its destructor, which releases the well-known name and the object
    // path, so a retry can register them again.
    bus_.reset();
    scriptFile_.reset();
    return false;
}

bool KWinFrontSource::Start() {
    // Once the script runs, further calls change nothing.
    if (scriptLoaded_)
        return true;
    problem_.clear();
    bus_ = std::make_unique<FrontProgramBus>(connection_, QString::fromLatin1(kKWinService));
    connect(bus_.get(), &FrontProgramBus::Activated, this,
            &FrontProgramSource::FrontProgramChanged);
    QString error;
    if (!bus_->Register(&error))
        return Fail(
            QStringLiteral("Game switching cannot listen on the session bus: %1.").arg(error));
    return LoadScript();
}

bool KWinFrontSource::LoadScript() {
    // KWin reads the file itself, after loadScript has returned: it stays
    // until the program ends.
    scriptFile_ = std::make_unique<QTemporaryFile>(ScriptFolder() +
                                                   QStringLiteral("/halvorn-mouse-kwin-XXXXXX.js"));
    const QByteArray text = KWinFrontScript();
    // The flush makes sure the whole text is on disk before KWin reads the file on its own; a
    // short write counts as a failure.
    if (!scriptFile_->open() || scriptFile_->write(text) != text.size() || !scriptFile_->flush())
        return Fail(QStringLiteral("Game switching cannot write its KWin script to %1: %2.")
                        .arg(ScriptFolder(), scriptFile_->errorString()));

    const QString name = QString::fromLatin1(kScriptName);
    // A copy left loaded by an earlier run would make loadScript refuse the name.
    CallScripting(connection_, QStringLiteral("unloadScript"), {name}, kCallTimeoutMs);
    const QDBusMessage loaded = CallScripting(connection_, QStringLiteral("loadScript"),
                                              {scriptFile_->fileName(), name}, kCallTimeoutMs);
    if (loaded.type() != QDBusMessage::ReplyMessage)
        return Fail(QStringLiteral("KWin did not load the game switching script: %1.")
                        .arg(loaded.errorMessage()));
    bool isNumber = false;
    // No argument or a non-numeric one leaves isNumber false; either that or a negative id is
    // treated as a refusal.
    const int id = loaded.arguments().isEmpty() ? -1 : loaded.arguments().front().toInt(&isNumber);
    if (!isNumber || id < 0)
        return Fail(QStringLiteral("KWin refused the game switching script."));
    scriptLoaded_ = true;

    // KWin 5 puts a loaded script at /<id>, KWin 6 at /Scripting/Script<id>.
    QDBusMessage ran;
    // Whichever path answers first wins; if neither does, ran holds the error from the second
    // path.
    for (const QString& path :
         {QStringLiteral("/%1").arg(id), QStringLiteral("/Scripting/Script%1").arg(id)}) {
        ran = CallKWin(connection_, path, QStringLiteral("org.kde.kwin.Script"),
                       QStringLiteral("run"), {}, kCallTimeoutMs);
        if (ran.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // Unloading the copy that is loaded but not running frees the name for the next attempt.
    CallScripting(connection_, QStringLiteral("unloadScript"), {name}, kCallTimeoutMs);
    scriptLoaded_ = false;
    return Fail(
        QStringLiteral("KWin did not run the game switching script: %1.").arg(ran.errorMessage()));
}

} // namespace halvorn
