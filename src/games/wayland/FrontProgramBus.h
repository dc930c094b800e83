#pragma once
// The program's object on the session bus that a compositor's script (the
// KWin script, the GNOME Shell extension) calls with the process of the
// window in front.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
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
// Others get AccessDenied and nothing happens. The PID may come as any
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

Q_SIGNALS:
    void Activated(qint64 pid);

private:
    bool FromCompositor(const QString& sender);

    QDBusConnection connection_;
    QString compositorService_;
    QString compositorOwner_;
    QDBusServiceWatcher watcher_;
    bool objectRegistered_ = false;
    bool serviceRegistered_ = false;
    bool refusalLogged_ = false;
};

} // namespace halvorn
