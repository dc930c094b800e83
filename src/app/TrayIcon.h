#pragma once
// The tray icon that stands for the receiver: the plugged icon while a
// receiver is attached, the unplugged one otherwise, the hint, a double-click
// (a click on a StatusNotifierItem host) that shows the main window, and a
// menu with Config and Exit.

#include <QIcon>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace halvorn {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Loads "Icon.ico" and "IconUnplug.ico" from `iconFolder` when they exist.
    explicit TrayIcon(const QString& iconFolder, QObject* parent = nullptr);
    ~TrayIcon() override;

    // The plugged icon when one was loaded, else the built-in one; it is also
    // the program's window icon.
    QIcon PluggedIcon() const;
    // True when an icon was loaded from the file (tests).
    bool HasPluggedFile() const { return !plugged_.isNull(); }
    bool HasUnpluggedFile() const { return !unplugged_.isNull(); }

    void SetHint(const QString& hint);
    void SetMenuTexts(const QString& config, const QString& exit);
    // Plugged icon and Config enabled, or the unplugged icon (the plugged
    // one when there is none) and Config disabled.
    void SetAttached(bool attached);
    bool IsAttached() const { return attached_; }
    // The whole menu is disabled while the window uploads a profile.
    void SetLocked(bool locked);
    void Show();
    void Hide();
    // Runs the events until the tray has taken the shown icon in and it was
    // drawn there, for at most `ms`; input waits meanwhile. Nothing to wait
    // for where the tray draws the icon itself (StatusNotifierItem) or no
    // tray took it.
    void WaitUntilDrawn(int ms);

    // The checkable "Game switching" item, hidden until the program offers
    // switching (a source of the program in front exists).
    void SetGameSwitching(bool offered, bool on, const QString& text);
    QAction* GameSwitchingAction() const { return games_; }

    // An item of the program's own before Exit (the virtual mouse panel of
    // a simulated run); it stays the menu's.
    QAction* AddItem(const QString& text);

    QAction* ConfigAction() const { return config_; }
    QAction* ExitAction() const { return exit_; }
    // The icon the tray shows now (tests).
    QIcon CurrentIcon() const;

Q_SIGNALS:
    // Double-click or Config: show the main window.
    void ShowRequested();
    void ExitRequested();
    // The user checked or unchecked "Game switching".
    void GameSwitchingToggled(bool on);

private:
    void OnDoubleClick();
    void OpenMenu();
    // The icon the tray shows with or without a receiver: where the host
    // draws icons itself and the theme has the program's named icon, that
    // name with the pictures as fallback.
    QIcon TrayIconFor(bool attached) const;

    QIcon plugged_;
    QIcon unplugged_;
    QIcon builtIn_;
    bool attached_ = false;
    // The menu opens through our popup call rather than the tray host's.
    bool ownsMenu_ = false;
    // A StatusNotifierItem host shows the icon (over D-Bus): it takes icon
    // names, and a click activates once.
    bool shownByHost_ = false;
    QMenu* menu_ = nullptr;
    QAction* config_ = nullptr;
    QAction* games_ = nullptr;
    QAction* exit_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
};

} // namespace halvorn
