#include "games/wayland/SwayFrontSource.h"

#include <QJsonArray>

namespace halvorn {

namespace {

constexpr int kIpcTimeoutMs = 1000;

qint64 PidOf(const QJsonObject& container) {
    const qint64 pid = container.value(QLatin1String("pid")).toInteger(0);
    return pid > 0 ? pid : 0;
}

bool IsView(const QJsonObject& node) {
    const QString type = node.value(QLatin1String("type")).toString();
    return type == QLatin1String("con") || type == QLatin1String("floating_con");
}

} // namespace

SwayFrontSource::SwayFrontSource(const QString& socketPath, QObject* parent)
    : FrontProgramSource(parent)
    , socketPath_(socketPath) {}

bool SwayFrontSource::Connect() {
    return ipc_.IsConnected() || ipc_.Connect(socketPath_, kIpcTimeoutMs);
}

std::optional<qint64> SwayFrontSource::FrontPidOfEvent(quint32 type, const QJsonObject& body) {
    const QString change = body.value(QLatin1String("change")).toString();
    if (type == static_cast<quint32>(SwayEvent::Window)) {
        const QJsonObject container = body.value(QLatin1String("container")).toObject();
        if (change == QLatin1String("focus"))
            return PidOf(container);
        // The last window of a workspace closing moves the focus to no window
        // and sends no focus event.
        if (change == QLatin1String("close") && container.value(QLatin1String("focused")).toBool())
            return 0;
        return std::nullopt;
    }
    if (type == static_cast<quint32>(SwayEvent::Workspace) && change == QLatin1String("focus")) {
        // A workspace with windows sends the focus event of one of them too.
        const QJsonObject current = body.value(QLatin1String("current")).toObject();
        if (current.value(QLatin1String("nodes")).toArray().isEmpty() &&
            current.value(QLatin1String("floating_nodes")).toArray().isEmpty())
            return 0;
    }
    return std::nullopt;
}

qint64 SwayFrontSource::FocusedPid(const QJsonObject& tree) {
    // Depth-first with an explicit stack: the tree comes from another program.
    QList<QJsonObject> pending{tree};
    while (!pending.isEmpty()) {
        const QJsonObject node = pending.takeLast();
        if (node.value(QLatin1String("focused")).toBool())
            return IsView(node) ? PidOf(node) : 0;
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
                pending.append(child.toObject());
    }
    return 0;
}

bool SwayFrontSource::Start() {
    if (started_)
        return true;
    problem_.clear();
    if (!Connect()) {
        problem_ = QStringLiteral("sway's IPC socket %1 does not answer (%2), so game switching "
                                  "cannot see the program in front.")
                       .arg(socketPath_, ipc_.Error());
        return false;
    }
    connect(&ipc_, &SwayIpc::Event, this, [this](quint32 type, const QJsonObject& body) {
        if (const std::optional<qint64> pid = FrontPidOfEvent(type, body)) {
            ++eventReports_;
            Q_EMIT FrontProgramChanged(*pid);
        }
    });
    connect(&ipc_, &SwayIpc::EventsLost, this, [this] {
        problem_ = QStringLiteral("sway closed its IPC connection; game switching no longer sees "
                                  "the program in front.");
    });
    if (!ipc_.Subscribe({QStringLiteral("window"), QStringLiteral("workspace")}, kIpcTimeoutMs)) {
        problem_ = QStringLiteral("sway refused game switching's subscription to focus changes "
                                  "(%1).")
                       .arg(ipc_.Error());
        disconnect(&ipc_, nullptr, this, nullptr);
        return false;
    }
    started_ = true;
    // The window in front now, from the tree asked for after subscribing:
    // reported from the event loop like every change, unless an event has
    // been reported by then (events come in order, so the last one is the
    // newest state).
    const std::optional<QJsonDocument> tree = ipc_.Request(SwayMessage::GetTree, {}, kIpcTimeoutMs);
    if (tree) {
        const qint64 pid = FocusedPid(tree->object());
        const quint64 reportsBefore = eventReports_;
        QMetaObject::invokeMethod(
            this,
            [this, pid, reportsBefore] {
                if (eventReports_ == reportsBefore)
                    Q_EMIT FrontProgramChanged(pid);
            },
            Qt::QueuedConnection);
    }
    return true;
}

} // namespace halvorn
