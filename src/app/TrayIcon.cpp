#include "app/TrayIcon.h"

#include "dialogs/MenuSkin.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace halvorn {

namespace {

// The icons the program installs into the desktop's icon theme: the
// program's own, which is also the tray icon while a receiver is plugged
// in, and the tray icon without one.
constexpr char kThemeIconName[] = "halvorn-mouse";
constexpr char kThemeUnpluggedIconName[] = "halvorn-mouse-unplugged";

// Whether the desktop's icon themes hold an icon of that name. Qt's own
// look-up misses icons that only exist as SVG where Qt has no SVG plugin,
// while the tray host, which draws the icon, reads them: the hicolor theme
// every host falls back to is looked at directly.
bool ThemeHasIcon(const QString& name) {
    if (QIcon::hasThemeIcon(name))
        return true;
    QStringList bases =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("icons/hicolor"), QStandardPaths::LocateDirectory);
    bases << QDir::homePath() + QStringLiteral("/.icons/hicolor");
    for (const QString& base : bases) {
        const QDir theme(base);
        for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString apps = base + u'/' + size + QStringLiteral("/apps/") + name;
            if (QFile::exists(apps + QStringLiteral(".svg")) ||
                QFile::exists(apps + QStringLiteral(".png")))
                return true;
        }
    }
    return false;
}

// An icon that goes by a theme name and draws the pictures it is given: a
// tray host that takes names (IconName) draws the theme's icon at its own
// size, one that does not gets these pictures.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QString name, QIcon pictures)
        : name_(std::move(name))
        , pictures_(std::move(pictures)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        pictures_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pictures_.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pictures_.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return pictures_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    bool isNull() override { return pictures_.isNull(); }
    QIconEngine* clone() const override { return new NamedIconEngine(name_, pictures_); }

private:
    QString name_;
    QIcon pictures_;
};

QIcon LoadIcon(const QString& path) {
    if (!QFile::exists(path)) {
        return {};
    }
    QIcon icon(path);
    // A file that does not decode gives an icon without sizes: treat it as
    // missing, so the tray keeps an icon it can draw.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

// Stands in when the icon files are missing: a mouse-like shape, so the tray
// entry is never blank.
QIcon BuiltInIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 2));
    painter.setBrush(QColor(0x20, 0x20, 0x28));
    painter.drawRoundedRect(QRectF(8, 3, 16, 26), 8, 8);
    painter.setPen(QPen(QColor(0xE0, 0x30, 0x30), 2));
    painter.drawLine(QPointF(16, 5), QPointF(16, 13));
    painter.end();
    return QIcon(pixmap);
}

// Waits until the primary button is released, so the release that ends a
// double-click does not land on the window about to appear. Bounded, and ends
// early when the application quits.
void WaitForPrimaryRelease() {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        return;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            loop.quit();
        }
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
}

// The window of ours that the tray host embeds (the X11 tray protocol), if
// the tray shows the icon that way. Qt then opens the menu itself, so it is
// ours to draw; a StatusNotifierItem host draws the menu it is given.
QWidget* EmbeddedIconWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget* w) {
        return qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0;
    });
    return found != windows.end() ? *found : nullptr;
}

bool TrayEmbedsOurWindow() {
    return EmbeddedIconWindow() != nullptr;
}

// How long the icon must stay as drawn before the wait ends: a tray host
// often gives the icon its final size a little after taking it in, which
// clears what was drawn at the first size.
constexpr int kTrayIconSettleMs = 40;

// Ends a wait once the window it watches was painted where it shows (a
// paint before the tray host maps the icon is lost) and then was neither
// resized nor painted again for a while.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QEventLoop& loop)
        : loop_(loop) {
        settle_.setSingleShot(true);
        settle_.setInterval(kTrayIconSettleMs);
        connect(&settle_, &QTimer::timeout, &loop_, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QWindow* window = static_cast<QWidget*>(watched)->windowHandle();
        if (event->type() == QEvent::Paint && window && window->isExposed())
            painted_ = true;
        if (painted_ && (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
            settle_.start();
        return false;
    }

private:
    QEventLoop& loop_;
    QTimer settle_;
    bool painted_ = false;
};

} // namespace

TrayIcon::TrayIcon(const QString& iconFolder, QObject* parent)
    : QObject(parent)
    , plugged_(LoadIcon(iconFolder + QStringLiteral("Icon.ico")))
    , unplugged_(LoadIcon(iconFolder + QStringLiteral("IconUnplug.ico")))
    , builtIn_(BuiltInIcon()) {
    menu_ = new QMenu;
    config_ = menu_->addAction(QStringLiteral("Config"));
    games_ = menu_->addAction(QStringLiteral("Game switching"));
    games_->setCheckable(true);
    games_->setVisible(false);
    exit_ = menu_->addAction(QStringLiteral("Exit"));
    connect(config_, &QAction::triggered, this, &TrayIcon::ShowRequested);
    connect(games_, &QAction::triggered, this, &TrayIcon::GameSwitchingToggled);
    connect(exit_, &QAction::triggered, this, &TrayIcon::ExitRequested);

    tray_ = new QSystemTrayIcon(PluggedIcon(), this);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A StatusNotifierItem host (KDE Plasma, GNOME's AppIndicator
                // extension) sends one activation for a click and never a
                // double click; an embedding tray sends both.
                const bool show = reason == QSystemTrayIcon::DoubleClick ||
                                  (reason == QSystemTrayIcon::Trigger && shownByHost_);
                if (show) {
                    OnDoubleClick();
                } else if (reason == QSystemTrayIcon::Context && ownsMenu_) {
                    OpenMenu();
                }
            });
    SetAttached(false);
}

TrayIcon::~TrayIcon() {
    tray_->hide();
    delete tray_;
    delete menu_;
}

QIcon TrayIcon::PluggedIcon() const {
    return plugged_.isNull() ? builtIn_ : plugged_;
}

QIcon TrayIcon::TrayIconFor(bool attached) const {
    const QIcon pictures = attached || unplugged_.isNull() ? PluggedIcon() : unplugged_;
    // A host that takes icon names draws the installed theme icon at the
    // size it needs, sharp at every scale; the pictures go along for hosts
    // that do not.
    const QString name = QLatin1String(attached ? kThemeIconName : kThemeUnpluggedIconName);
    if (shownByHost_ && ThemeHasIcon(name))
        return QIcon(new NamedIconEngine(name, pictures));
    return pictures;
}

QIcon TrayIcon::CurrentIcon() const {
    return tray_->icon();
}

void TrayIcon::SetHint(const QString& hint) {
    tray_->setToolTip(hint);
}

void TrayIcon::SetMenuTexts(const QString& config, const QString& exit) {
    if (!config.isEmpty()) {
        config_->setText(config);
    }
    if (!exit.isEmpty()) {
        exit_->setText(exit);
    }
}

void TrayIcon::SetGameSwitching(bool offered, bool on, const QString& text) {
    games_->setVisible(offered);
    games_->setChecked(on);
    if (!text.isEmpty())
        games_->setText(text);
}

QAction* TrayIcon::AddItem(const QString& text) {
    auto* action = new QAction(text, menu_);
    menu_->insertAction(exit_, action);
    return action;
}

void TrayIcon::SetAttached(bool attached) {
    attached_ = attached;
    config_->setEnabled(attached);
    const QIcon icon = TrayIconFor(attached);
    if (icon.cacheKey() != tray_->icon().cacheKey()) {
        tray_->setIcon(icon);
    }
}

void TrayIcon::SetLocked(bool locked) {
    menu_->setEnabled(!locked);
}

void TrayIcon::WaitUntilDrawn(int ms) {
    QWidget* icon = EmbeddedIconWindow();
    if (!icon || !tray_->isVisible())
        return;
    QEventLoop loop;
    PaintWatch watch(loop);
    icon->installEventFilter(&watch);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    icon->removeEventFilter(&watch);
}

void TrayIcon::Show() {
    tray_->show();
    if (!ownsMenu_ && TrayEmbedsOurWindow()) {
        // Opened through the program's own popup call, in its colours, like
        // every other menu of the program.
        tray_->setContextMenu(nullptr);
        ownsMenu_ = true;
    }
    const bool byHost = !ownsMenu_ && QSystemTrayIcon::isSystemTrayAvailable();
    if (byHost != shownByHost_) {
        shownByHost_ = byHost;
        SetAttached(attached_);
    }
}

void TrayIcon::OpenMenu() {
    if (menu_->isVisible()) {
        return;
    }
    PopupMenu(*menu_, QCursor::pos());
}

void TrayIcon::Hide() {
    tray_->hide();
}

void TrayIcon::OnDoubleClick() {
    WaitForPrimaryRelease();
    if (QCoreApplication::closingDown()) {
        return;
    }
    Q_EMIT ShowRequested();
}

} // namespace halvorn
