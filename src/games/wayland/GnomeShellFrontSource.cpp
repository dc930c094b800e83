/*
 * Runs the GNOME Shell path for finding the program in front. Start puts a FrontProgramBus on the
 * session bus that accepts calls only from the owner of org.gnome.Shell, and forwards its
 * Activated PID as FrontProgramChanged. It then subscribes to ExtensionStateChanged and asks
 * GetExtensionInfo once, turning the extension's info into problem_. Later state changes rewrite
 * problem_ through the slot, so Problem() follows the extension being enabled or disabled without
 * another Start. Start may be called again: the bus and the subscription are made only once, but
 * each call asks GNOME Shell afresh.
 */
#include "games/wayland/GnomeShellFrontSource.h"

#include "games/wayland/FrontProgramBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace halvorn {

namespace {

constexpr char kShellService[] = "org.gnome.Shell";
constexpr char kShellPath[] = "/org/gnome/Shell";
constexpr char kExtensionsInterface[] = "org.gnome.Shell.Extensions";
constexpr int kCallTimeoutMs = 2000;
constexpr int kEnabledState = 1;

QString EnableHint() {
    return QStringLiteral("gnome-extensions enable %1")
        .arg(QString::fromLatin1(GnomeShellFrontSource::kExtensionUuid));
}

// a{sv} arrives as a QDBusArgument when the reply is read untyped.
QVariantMap ToMap(const QVariant& value) {
    // Read untyped, the reply's dictionary is still marshalled and must be demarshalled here; a
    // value already converted falls through to toMap.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

} // namespace

GnomeShellFrontSource::GnomeShellFrontSource(const QDBusConnection& connection, QObject* parent)
    : FrontProgramSource(parent)
    , connection_(connection) {}

GnomeShellFrontSource::~GnomeShellFrontSource() {
    if (watching_)
        connection_.disconnect(QString::fromLatin1(kShellService), QString::fromLatin1(kShellPath),
                               QString::fromLatin1(kExtensionsInterface),
                               QStringLiteral("ExtensionStateChanged"), this,
                               SLOT(OnExtensionStateChanged(QString, QVariantMap)));
}

QString GnomeShellFrontSource::ExtensionProblem(const QVariantMap& info) {
    const QString name = QStringLiteral("The GNOME Shell extension of halvorn-mouse (%1)")
                             .arg(QString::fromLatin1(kExtensionUuid));
    // No info, or info without a state, means GNOME Shell has no such extension, so the hint
    // covers installing as well as enabling.
    if (info.isEmpty() || !info.contains(QStringLiteral("state")))
        return QStringLiteral("%1 is not known to GNOME Shell: install halvorn-mouse's package "
                              "(or copy the extension to ~/.local/share/gnome-shell/extensions/), "
                              "log out and back in, then run '%2'.")
            .arg(name, EnableHint());
    // Only state 1 clears the problem; states 2 and 6, and any state not listed, get the enabling
    // hint from default.
    switch (info.value(QStringLiteral("state")).toInt()) {
    case kEnabledState:
        return {};
    case 3: {
        const QString error = info.value(QStringLiteral("error")).toString();
        // With error "boom" this reads "... failed in GNOME Shell: boom."; with no error text it
        // ends right after "GNOME Shell".
        return QStringLiteral("%1 failed in GNOME Shell%2.")
            .arg(name, error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    }
    case 4:
        return QStringLiteral("%1 does not support this version of GNOME Shell.").arg(name);
    default:
        return QStringLiteral("%1 is not enabled, so game switching cannot see the program in "
                              "front: run '%2' (or turn it on in the Extensions app).")
            .arg(name, EnableHint());
    }
}

bool GnomeShellFrontSource::Start() {
    // When Register fails the bus is dropped, so a later Start builds and registers a fresh one.
    if (!bus_) {
        bus_ = std::make_unique<FrontProgramBus>(connection_, QString::fromLatin1(kShellService));
        connect(bus_.get(), &FrontProgramBus::Activated, this,
                &FrontProgramSource::FrontProgramChanged);
        QString error;
        if (!bus_->Register(&error)) {
            bus_.reset();
            problem_ =
                QStringLiteral("Game switching cannot listen on the session bus: %1.").arg(error);
            return false;
        }
    }
    if (!watching_) {
        // Registering QVariantMap lets the signal's a{sv} argument be delivered to a slot that
        // takes a QVariantMap.
        qDBusRegisterMetaType<QVariantMap>();
        watching_ = connection_.connect(
            QString::fromLatin1(kShellService), QString::fromLatin1(kShellPath),
            QString::fromLatin1(kExtensionsInterface), QStringLiteral("ExtensionStateChanged"),
            this, SLOT(OnExtensionStateChanged(QString, QVariantMap)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kShellService), QString::fromLatin1(kShellPath),
        QString::fromLatin1(kExtensionsInterface), QStringLiteral("GetExtensionInfo"));
    call.setArguments({QString::fromLatin1(kExtensionUuid)});
    // Blocks for at most kCallTimeoutMs; a timeout comes back as an error message.
    const QDBusMessage reply = connection_.call(call, QDBus::Block, kCallTimeoutMs);
    // The bus and the subscription are kept on this failure, so an ExtensionStateChanged arriving
    // later can still clear the problem.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        problem_ = QStringLiteral("GNOME Shell does not answer about its extensions (%1), so game "
                                  "switching cannot see the program in front.")
                       .arg(reply.errorMessage());
        return false;
    }
    problem_ = ExtensionProblem(ToMap(reply.arguments().front()));
    return problem_.isEmpty();
}

// The signal is sent for every extension; only this one's state changes problem_.
void GnomeShellFrontSource::OnExtensionStateChanged(const QString& uuid, const QVariantMap& info) {
    if (uuid == QLatin1String(kExtensionUuid))
        problem_ = ExtensionProblem(info);
}

} // namespace halvorn
