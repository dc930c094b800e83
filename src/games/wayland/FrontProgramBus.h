#pragma once
// The program's object on the session bus that a compositor's script (the
// KWin script, the GNOME Shell extension) calls with the process of the
// window in front.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

namespace halvorn {

// The names the script and the extension call; they are written into those
// files too, so they change together.
inline constexpr char kFrontProgramService[] = "example.halvorn_mouse.HalvornMouse";
inline constexpr char kFrontProgramPath[] = "/example/halvorn_mouse/FrontProgram";
inline constexpr char kFrontProgramInterface[] = "example.halvorn_mouse.FrontProgram";

// Answers Activated(pid) on kFrontProgramPath, from the connection that owns
// compositorService (org.kde.KWin, org.gnome.Shell) alone: any other process
// of the session could otherwise switch the mouse's profile by calling it.
// Others get AccessDenied and nothing happens. Who owns that name is kept
// from the bus's own news of every change of owner, so a call costs no
// question to the bus: a flood of calls from elsewhere is answered no
// slower than the compositor's own. A sender refused more than
// kRefusalsPerSecond times within a second gets no answer for the rest of
// that second, and each burst of refused calls is logged once. The PID may come as any
// integer type (a KWin script sends int32, the extension int64); negative
// means unknown and is reported as 0.
class FrontProgramBus : public QDBusVirtualObject {
    Q_OBJECT

public:
    FrontProgramBus(const QDBusConnection& connection, const QString& compositorService,
                    QObject* parent = nullptr);
    ~FrontProgramBus() override;

    // Takes the well-known name and puts the object on the bus. False with
    // the bus's reason in error when either is refused (the name is taken,
    // no session bus).
    bool Register(QString* error);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Refused calls answered per sender and second; more are dropped unanswered.
    static constexpr int kRefusalsPerSecond = 20;

Q_SIGNALS:
    void Activated(qint64 pid);

private:
    // Whether a refusal to `sender` is still answered; logs each burst once.
    bool AnswerRefusal(const QString& sender);

    struct Refusals {
        qint64 windowStartMs = 0; // the second the count is of
        int count = 0;
        qint64 lastMs = 0; // the sender's last call
    };

    QDBusConnection connection_;
    QString compositorService_;
    QString compositorOwner_;
    QDBusServiceWatcher watcher_;
    bool objectRegistered_ = false;
    bool serviceRegistered_ = false;
    QElapsedTimer clock_;
    QHash<QString, Refusals> refusals_;
};

} // namespace halvorn
