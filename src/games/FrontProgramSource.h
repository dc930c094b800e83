#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

namespace halvorn {

// A window open now, offered to the user to choose its program as a game.
struct FrontProgramWindow {
    qint64 pid = 0; // 0 when the window names no process
    QString title;
    // The window's icon where the desktop gives one: ARGB pixels, row by row.
    int iconWidth = 0;
    int iconHeight = 0;
    QVector<quint32> icon;
};

// Something that knows which program owns the window in front: the X server's
// active window, sway's focus events, a KWin script or a GNOME Shell
// extension. A source only reports; what to do about a change is decided
// above it. Sources are event-driven: nothing runs while the focus stays put.
class FrontProgramSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts watching. False when this desktop gives no way to see the program
    // in front (no such service, refused, protocol missing); Problem() then
    // says why in a line a user can act on.
    virtual bool Start() = 0;

    // A short name of the source for the log and the profile window
    // ("X11", "sway", "KWin", "GNOME Shell").
    virtual QString Name() const = 0;

    // Why Start() failed or watching stopped; empty while all is well.
    virtual QString Problem() const { return {}; }

    // The windows open now, where the source can list them (empty otherwise).
    virtual QList<FrontProgramWindow> OpenWindows() { return {}; }

Q_SIGNALS:
    // The window in front changed; pid is its process, 0 when the window has
    // none (or no window has the focus).
    void FrontProgramChanged(qint64 pid);
};

} // namespace halvorn
