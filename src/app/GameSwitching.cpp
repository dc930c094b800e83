/*
 * Wires a GameSwitcher to the mouse session, a front-program source, the main window and the tray,
 * and keeps the tray's switching item and tooltip current. The switcher gets callbacks for window
 * visibility and session load, and window hide events reach it through an event filter. Profile,
 * apply and identity changes all rebuild the tooltip.
 */
#include "app/GameSwitching.h"

#include "app/Application.h"
#include "app/TrayIcon.h"
#include "apply/MouseSession.h"
#include "games/FrontProgramSources.h"
#include "games/GameRule.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDialogs.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"

#include <QEvent>
#include <QLoggingCategory>

namespace halvorn {

GameSwitching::GameSwitching(MouseSession& session, MainWindow& window, TrayIcon& tray,
                             const QString& configPath)
    : session_(session)
    , window_(window)
    , tray_(tray) {
    switcher_ = std::make_unique<GameSwitcher>(session_.Profiles(), session_.Link(),
                                               session_.Applier(), session_.Home(), configPath);
    switcher_->WindowShown = [this] {
        return window_.isVisible();
    };
    // A switch waits while the session carries out a request, and for the
    // requests that came before it.
    switcher_->SessionBusy = [this] {
        return session_.Busy() || session_.WaitingRequests() > 0;
    };
    window_.installEventFilter(this);

    // Null on a desktop without a source; problem_ then holds the reason, which the dialogs also
    // receive, and the switcher never hears of a front program.
    source_ = CreateFrontProgramSource(&problem_);
    if (source_)
        connect(source_.get(), &FrontProgramSource::FrontProgramChanged, switcher_.get(),
                &GameSwitcher::FrontProgramChanged);
    else
        qInfo().noquote() << "game switching:" << problem_;

    connect(&tray_, &TrayIcon::GameSwitchingToggled, this, [this](bool on) {
        switcher_->SetEnabled(on);
        UpdateTray();
    });
    connect(&session_.Applier(), &ProfileApply::Finished, this, [this] { UpdateTray(); });
    connect(&session_, &MouseSession::ProfilesChanged, this, [this] { UpdateTray(); });
    connect(&window_, &MainWindow::ProfileIdentityChanged, this, [this] { UpdateTray(); });
    window_.SkinnedDialogs().SetGameSource(source_.get(), problem_);
    UpdateTray();
}

// The filter is removed first because the window outlives this object and would otherwise call
// into a destroyed filter.
GameSwitching::~GameSwitching() {
    window_.removeEventFilter(this);
    window_.SkinnedDialogs().WithdrawProfileWindow();
}

bool GameSwitching::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Hide)
        switcher_->WindowHidden();
    return QObject::eventFilter(watched, event);
}

void GameSwitching::UpdateTray() {
    const ProfileStore& store = session_.Profiles();
    // The item is offered only when a front-program source exists.
    tray_.SetGameSwitching(source_ != nullptr, switcher_->Enabled(),
                           LanguageText(Lang::GameSwitching));
    const int current = store.CurrentProfile();
    const ProfileRecord& profile = store.Profile(current);
    // The profile index is shown 1-based: index 2 reads as number 3.
    QString hint = QLatin1String(kProgramTitle) + u'\n' + LanguageText(Lang::Profile) +
                   QString::number(current + 1);
    if (!profile.Name().isEmpty())
        hint += QStringLiteral(": ") + profile.Name();
    if (!profile.GamePathText().isEmpty())
        hint += u'\n' + LanguageText(Lang::Game) + QStringLiteral(": ") + profile.GamePathText();
    // extraHintLine is optional; when it is unset or returns empty text, no extra line is added.
    if (extraHintLine) {
        const QString extra = extraHintLine();
        if (!extra.isEmpty())
            hint += u'\n' + extra;
    }
    tray_.SetHint(hint);
}

} // namespace halvorn
