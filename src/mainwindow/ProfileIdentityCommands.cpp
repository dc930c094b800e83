// A profile's name and game program in the main window: the frame's Edit
// item and the profile tabs' context menu open the profile window; the tabs
// show the names where the skin has a line for them, and the games as
// tooltips.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDialogs.h"
#include "mainwindow/MainWindowItems.h"

#include "apply/MouseSession.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"
#include "skin/Skin.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QToolTip>
#include <cstdio>

namespace halvorn {

namespace {

// The profile tab 0..4 under a point of the frame; -1 when none.
int ProfileTabAt(const Skin* skin, const QPoint& pos) {
    if (!skin)
        return -1;
    for (int i = 0; i < int(items::ProfileTabs.size()); ++i) {
        const SkinControl* tab = skin->FindButton(items::ProfileTabs[i]);
        if (!tab || !tab->Visible)
            continue;
        const SkinRect& r = tab->Area.Rect;
        if (pos.x() >= r.left && pos.x() < r.right && pos.y() >= r.top && pos.y() < r.bottom)
            return i;
    }
    return -1;
}

} // namespace

void MainWindow::EditProfileCommand(int index) {
    if (!dialogs_->HasProfileWindow() || uiLocked_ || index < 0 || index >= ProfileCount)
        return;
    const ProfileRecord& record = store_->Profile(index);
    QString name = record.Name();
    QString game = record.GamePathText();
    if (!dialogs_->RunProfileWindow(index, name, game))
        return;
    // In turn with the handed-over commands, into the profile the window
    // was opened on whatever is shown by now.
    QPointer<MainWindow> self(this);
    session_->Submit(
        [self, index, name, game] {
            if (!self)
                return;
            QString error;
            if (!self->session_->StoreIdentity(index, name, game, &error))
                std::fprintf(stderr, "halvorn-mouse: %s\n", qPrintable(error));
            self->RefreshProfileNames();
            Q_EMIT self->ProfileIdentityChanged();
        },
        [index](const QString& why) {
            std::fprintf(stderr, "halvorn-mouse: profile %d: %s\n", index + 1, qPrintable(why));
        });
}

void MainWindow::RefreshProfileNames() {
    if (!mainSkin_)
        return;
    for (int i = 0; i < ProfileCount; ++i)
        mainSkin_->SetCaption(items::ProfileNames[i], store_->Profile(i).Name());
    mainSkin_->Present();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != imageConfig_ || !mainSkin_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int tab = ProfileTabAt(mainSkin_.get(), help->pos());
        const QString game = tab >= 0 ? store_->Profile(tab).GamePathText() : QString();
        if (game.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(),
                               LanguageText(Lang::Game) + QStringLiteral(": ") + game);
        return true;
    }
    if (event->type() == QEvent::ContextMenu && dialogs_->HasProfileWindow() && !uiLocked_) {
        const auto* context = static_cast<QContextMenuEvent*>(event);
        const int tab = ProfileTabAt(mainSkin_.get(), context->pos());
        if (tab < 0)
            return QWidget::eventFilter(watched, event);
        QMenu menu;
        QAction* edit = menu.addAction(LanguageText(Lang::ProfileEdit));
        edit->setObjectName(QStringLiteral("ProfileEdit"));
        if (dialogs_->ExecPopup(menu, context->globalPos()) == edit)
            EditProfileCommand(tab);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace halvorn
