#pragma once
// The program in front on an X server (and for X11 programs under
// XWayland): the window manager announces the active window in the root
// window's _NET_ACTIVE_WINDOW; its process is the X client's, as the
// X-Resource extension names it (the host's PID, also for a program in a
// container), else the window's _NET_WM_PID. A
// connection of our own is watched through its socket, so nothing runs
// while the active window stays put.

#include "games/FrontProgramSource.h"

#include <QString>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace halvorn {

class X11FrontSource : public FrontProgramSource {
    Q_OBJECT

public:
    // display: the X display name; empty takes $DISPLAY.
    explicit X11FrontSource(QString display = {}, QObject* parent = nullptr);
    ~X11FrontSource() override;

    bool Start() override;
    QString Name() const override { return QStringLiteral("X11"); }
    QString Problem() const override { return problem_; }
    // The desktop's managed windows (_NET_CLIENT_LIST), oldest first.
    QList<FrontProgramWindow> OpenWindows() override;

    // The process of a window: the X server's client ID (its local
    // process), else _NET_WM_PID, 0 when neither is known.
    qint64 WindowPid(uint32_t window);

private:
    qint64 ClientPid(uint32_t window);
    struct Connection;
    void OnReadable();
    void ReportActiveWindow();
    uint32_t ActiveWindow();
    void Fail(const QString& problem);

    QString displayName_;
    QString problem_;
    std::unique_ptr<Connection> x_;
    QSocketNotifier* notifier_ = nullptr;
    uint32_t lastWindow_ = 0;
    qint64 lastPid_ = -1;
};

} // namespace halvorn
