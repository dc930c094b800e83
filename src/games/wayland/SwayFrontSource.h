#pragma once
// sway and other compositors that speak its IPC: window focus events on the
// IPC socket carry the process of the window in front.

#include "desktop/SwayIpc.h"
#include "games/FrontProgramSource.h"

#include <QJsonObject>

#include <optional>

namespace halvorn {

class SwayFrontSource : public FrontProgramSource {
    Q_OBJECT

public:
    explicit SwayFrontSource(const QString& socketPath, QObject* parent = nullptr);

    // Whether the socket answers; Start() connects by itself when not yet.
    bool Connect();

    // Reports the window in front now (from the tree), then every change.
    bool Start() override;
    QString Name() const override { return QStringLiteral("sway"); }
    QString Problem() const override { return problem_; }

    // What an event means for the program in front: the PID of a window that
    // took the focus (0 when it has none), 0 when the focused window closed
    // or the focus went to an empty workspace; nothing for the rest (titles,
    // moves, other windows closing).
    static std::optional<qint64> FrontPidOfEvent(quint32 type, const QJsonObject& body);
    // The PID of the focused window in a get_tree answer; 0 when none is.
    static qint64 FocusedPid(const QJsonObject& tree);

private:
    SwayIpc ipc_;
    QString socketPath_;
    QString problem_;
    bool started_ = false;
    quint64 eventReports_ = 0;
};

} // namespace halvorn
