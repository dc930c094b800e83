#pragma once
// The running program around the main window: the folders and settings, the
// receiver source (real or simulated), the mouse session over it (made before
// any window), the main window, the tray icon, and the messages of later
// starts. Owns them and tears them down in order.

#include "app/BatteryWarnings.h"
#include "app/CommandLine.h"

#include <QObject>

#include <memory>

namespace halvorn {

class GameSwitching;
class HiddenNotice;
class HidController;
class MouseSession;
class SimControlServer;
class SimPanel;
class SimulatedMouse;
class SingleInstance;
class MainWindow;
class SkinnedMessageBox;
class TrayIcon;

// The title every instance and window of the program goes by.
inline constexpr const char* kProgramTitle = "Halvorn Wireless Gaming Mouse";

class Application : public QObject {
    Q_OBJECT
public:
    // `instance` is the guard that made this process the running instance;
    // it must outlive the application.
    Application(CommandLine commandLine, SingleInstance& instance);
    ~Application() override;

    // Runs the start-up after the instance check. Returns true when the
    // event loop should run; false with `exitCode` when the program ends
    // at once (no skins, a bad option value).
    bool Start(int& exitCode);

    MainWindow* Window() const { return form_.get(); }
    TrayIcon* Tray() const { return tray_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool StartSimulation(int& exitCode);
    void CheckHiddenWithoutTray();
    void OnInstanceMessage(int message);
    void ApplyTrayTexts();
    // The tray's tooltip: the title and, while a receiver is attached, the
    // battery as the window shows it; a notice when the battery runs low.
    void OnBatteryChanged();
    void UpdateTrayHint();
    QString BatteryHintLine() const;

    CommandLine commandLine_;
    SingleInstance& instance_;
    std::unique_ptr<HidController> hid_;
    std::unique_ptr<MouseSession> session_;
    std::unique_ptr<SimulatedMouse> sim_;
    std::unique_ptr<SimControlServer> simControl_;
    std::unique_ptr<SimPanel> simPanel_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<SkinnedMessageBox> formHint_;
    BatteryWarnings batteryWarnings_;
    std::unique_ptr<HiddenNotice> hiddenNotice_;
    std::unique_ptr<GameSwitching> games_;
};

} // namespace halvorn
