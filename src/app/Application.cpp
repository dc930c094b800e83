#include "app/Application.h"
#include "app/HiddenNotice.h"

#include "app/GameSwitching.h"
#include "app/SimControlServer.h"
#include "app/SimPanel.h"
#include "app/SimulatedMouse.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "apply/InstanceCommands.h"
#include "apply/MouseSession.h"
#include "desktop/DesktopNotifications.h"
#include "desktop/DesktopPointerSettings.h"
#include "desktop/ScreenFit.h"
#include "desktop/Session.h"
#include "device/BatteryState.h"
#include "device/DeviceEvents.h"
#include "dialogs/MenuSkin.h"
#include "dialogs/SkinnedMessageBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/HidController.h"
#include "platform/PointerSettings.h"
#include "settings/Languages.h"
#include "settings/Paths.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace halvorn {

namespace {

// How long a start into the tray waits for the tray to take its icon in and
// have it drawn before making the window; a tray host that is slow to answer
// gets the icon drawn once the window is made.
constexpr int kTrayDrawnWaitMs = 200;

void PrintError(const QString& text) {
    QTextStream(stderr) << "halvorn-mouse: " << text << Qt::endl;
}

// The plain message of a start-up failure, outside any skin, also on stderr
// for a start from a terminal or a service's log. Where nobody can see or
// answer a box (Qt's offscreen and minimal platforms draw nowhere) it would
// wait for ever, so none is shown there.
void ShowPlainMessage(const QString& text) {
    PrintError(text);
    const QString platform = CurrentSession().platform;
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    // Titled with the program's name: the program title is only set once the
    // start-up has passed, as the window's own caption.
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok);
    box.exec();
}

} // namespace

Application::Application(CommandLine commandLine, SingleInstance& instance)
    : commandLine_(std::move(commandLine))
    , instance_(instance) {}

Application::~Application() {
    // Shutdown order: no more messages from later starts, then the window
    // (its hooks and skins), then the receiver, the instance lock and last
    // the tray icon with its pictures.
    instance_.StopListening();
    simControl_.reset();
    simPanel_.reset();
    games_.reset();
    SetMessageBoxWindow(nullptr);
    formHint_.reset();
    form_.reset();
    session_.reset();
    hid_.reset();
    sim_.reset();
    instance_.Release();
    tray_.reset();
}

bool Application::Start(int& exitCode) {
    exitCode = 0;
    if (!InitPaths(QCoreApplication::arguments())) {
        PrintError(QStringLiteral("cannot create the folder %1").arg(HomeFolder()));
    }
    // Settings are read before any window exists. A value that is not a
    // number is reported and the defaults stand in for the rest.
    if (const auto error = LoadApplicationSettings())
        ShowPlainMessage(error->Message());

    if (commandLine_.simulate) {
        if (!StartSimulation(exitCode)) {
            return false;
        }
    } else {
        hid_ = CreateHidController();
    }

    // The desktop's pointer settings, or a file of our own where the desktop
    // offers none. A simulated run never changes the real desktop's pointer.
    const QString pointerFile = HomeFolder() + QStringLiteral("pointer-settings.ini");
    std::unique_ptr<PointerSettings> pointer =
        commandLine_.simulate
            ? CreateFilePointerSettings(pointerFile)
            : CreatePointerSettings(pointerFile, {Settings().vendorId, Settings().productId});

    // The tray menu can open as soon as the icon shows, long before the
    // window is made: it takes the program's colours from the start.
    InstallMenuSkin(MenuSkinSettings{});
    tray_ = std::make_unique<TrayIcon>(Folders().data);
    QApplication::setWindowIcon(tray_->PluggedIcon());
    // The icon goes to the tray before the window is made, which takes most
    // of the start-up: a start into the tray is done sooner, and the icon
    // stands for the program while the window is prepared.
    ApplyTrayTexts();
    tray_->Show();
    if (commandLine_.hide) {
        // Started into the tray: the icon is all there is to see, so it is
        // drawn before the window is made. Later starts wait meanwhile, as
        // there is no window yet to show them.
        InstanceServer* server = instance_.Server();
        if (server)
            server->SetPaused(true);
        tray_->WaitUntilDrawn(kTrayDrawnWaitMs);
        if (server)
            server->SetPaused(false);
    }

    // The one owner of the profiles, the receiver link and Apply, before any
    // window: the window, game switching and handed-over commands use it.
    session_ = std::make_unique<MouseSession>(
        sim_ ? static_cast<HidController*>(&sim_->Controller()) : hid_.get(), HomeFolder(),
        MutableSettings(), std::move(pointer));

    MainWindowServices services;
    services.session = session_.get();
    services.programFolder = ProgramFolder();
    services.skinsFolder = SkinsFolder();
    services.homeFolder = HomeFolder();
    services.showOnFirstArrival = !commandLine_.hide;
    form_ = std::make_unique<MainWindow>(services);
    connect(form_.get(), &MainWindow::AttachedStateChanged, this, [this](bool plugged) {
        tray_->SetAttached(plugged);
        UpdateTrayHint();
    });
    connect(form_.get(), &MainWindow::UiLockChanged, tray_.get(), &TrayIcon::SetLocked);
    connect(form_.get(), &MainWindow::LanguageChanged, this, [this] { ApplyTrayTexts(); });
    connect(form_.get(), &MainWindow::Exiting, qApp, &QCoreApplication::quit);

    if (!form_->Build()) {
        // Ends without a tray icon: there is no window for it to show.
        tray_->Hide();
        ShowPlainMessage(QStringLiteral("No Skin Files!!"));
        exitCode = 1;
        return false;
    }
    // Before it is first shown: on a screen too small for the window at the
    // desktop's scale, the program's scale there is lowered until it fits.
    FitScreensToWindow(form_->size());
    form_->setWindowTitle(QLatin1String(kProgramTitle));
    connect(&session_->Events(), &DeviceEvents::BatteryChanged, this,
            [this] { OnBatteryChanged(); });
    games_ = std::make_unique<GameSwitching>(*session_, *form_, *tray_,
                                             SettingsFiles::FromFolders().config);
    games_->extraHintLine = [this] {
        return BatteryHintLine();
    };
    ApplyTrayTexts();
    form_->SetReady(true);

    connect(tray_.get(), &TrayIcon::ShowRequested, this,
            [this] { form_->ShowMainWindow(true, false); });
    connect(tray_.get(), &TrayIcon::ExitRequested, this, [this] { form_->RequestExit(); });
    if (InstanceServer* server = instance_.Server()) {
        connect(server, &InstanceServer::MessageReceived, this,
                [this](InstanceMessage message) { OnInstanceMessage(static_cast<int>(message)); });
        // Each command waits its turn in the session: one that comes during
        // an upload, a game switch or another command runs after them.
        connect(server, &InstanceServer::CommandReceived, this,
                [this, server = QPointer<InstanceServer>(server)](quint64 id,
                                                                  const QStringList& words) {
                    session_->Submit(
                        [this, server, id, words] {
                            const InstanceCommandAnswer answer =
                                RunInstanceCommand(*session_, words);
                            if (server)
                                server->Answer(id, answer.status, answer.text);
                        },
                        [server, id](const QString& why) {
                            if (server)
                                server->Answer(id, 1, why);
                        });
                });
    }

    form_->UpdateAttachedState();
    form_->StartDevice();
    if (sim_) {
        // Made last: a start into the tray has its icon drawn without
        // waiting for the panel's widgets.
        simPanel_ = std::make_unique<SimPanel>(*sim_);
        simPanel_->show();
        // Closed, or started into the tray, the panel is still one menu
        // item away: the tray is all there is to reach it by.
        connect(tray_->AddItem(QStringLiteral("Virtual mouse")), &QAction::triggered,
                simPanel_.get(), [panel = simPanel_.get()] {
                    panel->showNormal();
                    panel->raise();
                    panel->activateWindow();
                });
    }
    hiddenNotice_ = std::make_unique<HiddenNotice>();
    form_->installEventFilter(this);
    // Started hidden (Hide, or no receiver yet): once the start-up is done,
    // the window's state is known.
    QTimer::singleShot(0, this, [this] { CheckHiddenWithoutTray(); });
    return true;
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_.get() && event->type() == QEvent::Hide) {
        // Later: an Exit hides the window too, and then the loop has ended.
        QTimer::singleShot(0, this, [this] { CheckHiddenWithoutTray(); });
    }
    return QObject::eventFilter(watched, event);
}

void Application::CheckHiddenWithoutTray() {
    if (form_ && !form_->isVisible() && !QCoreApplication::closingDown())
        hiddenNotice_->WindowHidden();
}

bool Application::StartSimulation(int& exitCode) {
    sim_ = std::make_unique<SimulatedMouse>(Settings().vendorId, Settings().productId,
                                            !commandLine_.simUnplugged);
    if (!commandLine_.deviceLog.isEmpty() && !sim_->SetLogFile(commandLine_.deviceLog)) {
        PrintError(QStringLiteral("cannot write the device log %1").arg(commandLine_.deviceLog));
        exitCode = 2;
        return false;
    }
    if (!commandLine_.simControl.isEmpty()) {
        simControl_ = std::make_unique<SimControlServer>(*sim_);
        if (!simControl_->Listen(commandLine_.simControl)) {
            PrintError(QStringLiteral("cannot listen on %1: %2")
                           .arg(commandLine_.simControl, simControl_->Error()));
            exitCode = 2;
            return false;
        }
    }
    return true;
}

void Application::OnInstanceMessage(int message) {
    if (message == static_cast<int>(InstanceMessage::End)) {
        form_->RequestExit();
    } else if (message == static_cast<int>(InstanceMessage::Show)) {
        form_->ShowMainWindow(true, false);
    }
}

void Application::ApplyTrayTexts() {
    tray_->SetMenuTexts(LanguageText(Lang::ControlPanel), LanguageText(Lang::Exit));
    UpdateTrayHint();
}

QString Application::BatteryHintLine() const {
    if (form_ && form_->IsReceiverAttached()) {
        const BatteryState& battery = session_->Battery();
        const int percent =
            BatteryPercent(battery.Reading(), battery.LowLevel(), battery.FullLevel());
        if (battery.Charging())
            return LanguageText(Lang::BatteryCharging);
        else if (percent >= 0)
            return LanguageText(Lang::BatteryLevel).arg(percent);
    }
    return {};
}

void Application::UpdateTrayHint() {
    // Game switching names the profile in front and its game; the battery
    // line follows either way.
    if (games_) {
        games_->UpdateTray();
        return;
    }
    QString hint = QLatin1String(kProgramTitle);
    const QString battery = BatteryHintLine();
    if (!battery.isEmpty())
        hint += u'\n' + battery;
    tray_->SetHint(hint);
}

void Application::OnBatteryChanged() {
    UpdateTrayHint();
    const BatteryState& battery = session_->Battery();
    const std::optional<int> low = batteryWarnings_.Update(
        BatteryPercent(battery.Reading(), battery.LowLevel(), battery.FullLevel()),
        battery.Charging());
    if (!low || Settings().batteryWarnings == 0)
        return;
    QString error;
    if (!NotifyDesktop(LanguageText(Lang::BatteryLowSummary).arg(*low),
                       LanguageText(Lang::BatteryLowBody), QStringLiteral("halvorn-mouse"), &error))
        PrintError(QStringLiteral("the low-battery notice could not be shown: %1").arg(error));
}

} // namespace halvorn
