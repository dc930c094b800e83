#pragma once

#include <functional>
// Game switching in the running program: the source of the program in front
// for this desktop, the switcher over the mouse session's profiles and device
// link (its switches wait their turn with the session's other requests), the tray's "Game
// switching" item and the tray tooltip that names the active profile and its game.

#include "games/FrontProgramSource.h"
#include "games/GameSwitcher.h"

#include <QObject>
#include <QString>

#include <memory>

namespace halvorn {

class MainWindow;
class MouseSession;
class TrayIcon;

class GameSwitching : public QObject {
    Q_OBJECT

public:
    // configPath: config.ini. The session, the window and the tray must
    // outlive this.
    GameSwitching(MouseSession& session, MainWindow& window, TrayIcon& tray,
                  const QString& configPath);
    ~GameSwitching() override;

    GameSwitcher& Switcher() { return *switcher_; }
    // Null when this desktop shows no program in front; Problem() says why.
    FrontProgramSource* Source() const { return source_.get(); }
    QString Problem() const { return problem_; }

    // The tray's item and tooltip, in the current language.
    void UpdateTray();
    // Lines the tooltip carries after the profile's (the battery), asked
    // for each time the tooltip is rebuilt.
    std::function<QString()> extraHintLine;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MouseSession& session_;
    MainWindow& window_;
    TrayIcon& tray_;
    std::unique_ptr<FrontProgramSource> source_;
    std::unique_ptr<GameSwitcher> switcher_;
    QString problem_;
};

} // namespace halvorn
