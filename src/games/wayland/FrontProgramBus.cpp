#include "games/wayland/FrontProgramBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <cmath>
#include <limits>
#include <optional>

namespace halvorn {

Q_LOGGING_CATEGORY(lcFrontBus, "halvorn.games")

namespace {

// A PID from any of the integer types a script may send; nullopt for
// anything else (a string, a fraction, no argument).
std::optional<qint64> PidArgument(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 1)
        return std::nullopt;
    QVariant value = arguments.front();
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong pid = value.toULongLong();
        return pid > qulonglong(std::numeric_limits<qint64>::max()) ? 0 : qint64(pid);
    }
    case QMetaType::Double: {
        // A script engine may hand a number over as a double.
        const double pid = value.toDouble();
        if (!std::isfinite(pid) || pid != std::floor(pid))
            return std::nullopt;
        return pid < 0 || pid >= 9.0e18 ? 0 : qint64(pid);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

FrontProgramBus::FrontProgramBus(const QDBusConnection& connection,
                                 const QString& compositorService, QObject* parent)
    : QDBusVirtualObject(parent)
    , connection_(connection)
    , compositorService_(compositorService)
    , watcher_(compositorService, connection, QDBusServiceWatcher::WatchForOwnerChange) {
    clock_.start();
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                compositorOwner_ = newOwner;
            });
}

FrontProgramBus::~FrontProgramBus() {
    if (objectRegistered_)
        connection_.unregisterObject(QString::fromLatin1(kFrontProgramPath));
    if (serviceRegistered_)
        connection_.unregisterService(QString::fromLatin1(kFrontProgramService));
}

bool FrontProgramBus::Register(QString* error) {
    if (!connection_.isConnected()) {
        if (error)
            *error = connection_.lastError().message();
        return false;
    }
    if (!objectRegistered_) {
        objectRegistered_ = connection_.registerVirtualObject(
            QString::fromLatin1(kFrontProgramPath), this, QDBusConnection::SingleNode);
        if (!objectRegistered_) {
            if (error)
                *error = QStringLiteral("the object %1 is taken on the session bus")
                             .arg(QString::fromLatin1(kFrontProgramPath));
            return false;
        }
    }
    if (!serviceRegistered_) {
        serviceRegistered_ = connection_.registerService(QString::fromLatin1(kFrontProgramService));
        if (!serviceRegistered_) {
            if (error)
                *error = QStringLiteral("the name %1 is taken on the session bus (%2)")
                             .arg(QString::fromLatin1(kFrontProgramService),
                                  connection_.lastError().message());
            return false;
        }
    }
    const QDBusReply<QString> owner = connection_.interface()->serviceOwner(compositorService_);
    compositorOwner_ = owner.isValid() ? owner.value() : QString();
    return true;
}

bool FrontProgramBus::AnswerRefusal(const QString& sender) {
    // Senders are unique connection names that are never reused, so the
    // table is swept of quiet ones before it can grow; a flood from more
    // senders than it holds within one second is dropped whole.
    constexpr qsizetype kSenderLimit = 1024;
    constexpr qint64 kWindowMs = 1000;
    const qint64 now = clock_.elapsed();
    auto entry = refusals_.find(sender);
    if (entry == refusals_.end()) {
        if (refusals_.size() >= kSenderLimit)
            refusals_.removeIf([now](const QHash<QString, Refusals>::iterator& it) {
                return now - it.value().lastMs >= kWindowMs;
            });
        if (refusals_.size() >= kSenderLimit)
            return false;
        entry = refusals_.insert(sender, Refusals{});
        entry->windowStartMs = now;
        entry->lastMs = now - kWindowMs;
    }
    // A burst ends when the sender has been quiet for a second; each is
    // logged once, however long it goes on.
    if (now - entry->lastMs >= kWindowMs)
        qCInfo(lcFrontBus).nospace() << "Ignoring reports of the window in front from " << sender
                                     << ", which is not " << compositorService_ << " (at most "
                                     << kRefusalsPerSecond << " a second are answered)";
    entry->lastMs = now;
    if (now - entry->windowStartMs >= kWindowMs) {
        entry->windowStartMs = now;
        entry->count = 0;
    }
    return ++entry->count <= kRefusalsPerSecond;
}

QString FrontProgramBus::introspect(const QString&) const {
    return QStringLiteral("  <interface name=\"%1\">\n"
                          "    <method name=\"Activated\">\n"
                          "      <arg name=\"pid\" type=\"x\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "  </interface>\n")
        .arg(QString::fromLatin1(kFrontProgramInterface));
}

bool FrontProgramBus::handleMessage(const QDBusMessage& message,
                                    const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.interface() != QLatin1String(kFrontProgramInterface) ||
        message.member() != QLatin1String("Activated"))
        return false;
    auto reply = [&](const QDBusMessage& answer) {
        if (!message.isReplyRequired())
            return;
        QDBusConnection(connection).send(answer);
    };
    // The bus sends the news of a new owner before anything the new owner
    // sends after taking the name, and both reach this thread in that order:
    // the cached owner is never behind a call.
    const QString sender = message.service();
    if (sender.isEmpty() || sender != compositorOwner_) {
        if (!AnswerRefusal(sender))
            return true;
        reply(message.createErrorReply(
            QDBusError::AccessDenied,
            QStringLiteral("Only %1 reports the window in front").arg(compositorService_)));
        return true;
    }
    const std::optional<qint64> pid = PidArgument(message);
    if (!pid) {
        reply(message.createErrorReply(QDBusError::InvalidArgs,
                                       QStringLiteral("Activated takes one integer, the PID")));
        return true;
    }
    reply(message.createReply());
    Q_EMIT Activated(*pid < 0 ? 0 : *pid);
    return true;
}

} // namespace halvorn
