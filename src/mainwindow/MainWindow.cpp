#include "mainwindow/MainWindow.h"

#include "mainwindow/FunctionMenu.h"
#include "mainwindow/MainWindowDialogs.h"
#include "mainwindow/MainWindowItems.h"
#include "mainwindow/MenuItemStyle.h"
#include "mainwindow/PageRules.h"

#include "apply/MouseSession.h"
#include "desktop/Session.h"
#include "device/BatteryState.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"
#include "settings/Paths.h"
#include "settings/Settings.h"
#include "skin/Skin.h"
#include "skinhost/SkinAccessible.h"
#include "skinhost/SkinHostWidget.h"

#include "dialogs/MenuSkin.h"
#include "dialogs/MessageBoxItems.h"
#include "dialogs/SkinnedMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ranges>
#include <utility>

namespace halvorn {

namespace {

inline constexpr const char* WindowTitle = "Halvorn Wireless Gaming Mouse";

// Caption styles of the window's controls.
inline constexpr int White = 0xFFFFFF;
inline constexpr int Silver = 0xC0C0C0;

// A skin that drew nothing for this long packs its pictures: decompressing
// them again costs a few milliseconds at the next hover, holding them costs
// megabytes.
inline constexpr int kPackPicturesIdleMs = 2000;

// The character set a skin draws the current language's texts with, in the
// numbering the skins keep (the platform default is 1).
int SkinCharset() {
    const std::optional<LanguageList> list = CurrentLanguageList();
    switch (list ? CharsetOf(*list) : LanguageCharset::Default) {
    case LanguageCharset::Gb2312:
        return 134;
    case LanguageCharset::ChineseBig5:
        return 136;
    case LanguageCharset::Russian:
        return 204;
    case LanguageCharset::Default:
        break;
    }
    return 1;
}

// The language menu's item names, by list.
QString LanguageItemName(LanguageList list) {
    switch (list) {
    case LanguageList::English:
        return QStringLiteral("LanguageEng");
    case LanguageList::SimplifiedChinese:
        return QStringLiteral("LanguageChS");
    case LanguageList::TraditionalChinese:
        return QStringLiteral("LanguageChT");
    case LanguageList::German:
        return QStringLiteral("LanguageRussian");
    case LanguageList::Turkish:
        return QStringLiteral("LanguageTurkey");
    }
    return {};
}

} // namespace

MainWindow::MainWindow(const MainWindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , services_(services) {
    if (services_.session) {
        session_ = services_.session;
    } else {
        ownSession_ =
            std::make_unique<MouseSession>(services_.hid, services_.homeFolder, MutableSettings());
        ownSession_->SetPointerSettings(services_.pointer);
        session_ = ownSession_.get();
    }
    store_ = std::make_unique<ProfileStore>();
    session_->SetWorkingCopy(store_.get());
    SetAccessibleWindowRole(this, QAccessible::Window);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromLatin1(WindowTitle));
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The language is chosen before any skin exists, so the skins are built
    // with the texts of the right list.
    ChooseLanguageList(Settings().language);
    BuildMenus();

    // Menus in the program's colours; where the screen cannot be copied
    // (Wayland) this fails and MenuItemMeasure sizes the plain menus.
    InstallMenuSkin(MenuSkinSettings{});
    skinnedDialogs_ = std::make_unique<SkinnedMainWindowDialogs>(*this, services_);
    dialogs_ = skinnedDialogs_.get();

    session_->Gate().ready = ready_;
    showOnFirstArrival_ = services_.showOnFirstArrival;
    ConnectDeviceEvents();
}

void MainWindow::ConnectDeviceEvents() {
    DeviceEvents& events = session_->Events();
    connect(&events, &DeviceEvents::ReceiverAttached, this, [this] {
        UpdateAttachedState();
        // Shown on the first arrival unless started with Hide; every arrival
        // reloads the profiles from their files.
        const bool show = showOnFirstArrival_;
        showOnFirstArrival_ = false;
        ShowMainWindow(show, true);
    });
    connect(&events, &DeviceEvents::ReceiverLost, this, [this] {
        UpdateAttachedState();
        close(); // hides it: the program lives on in the tray
    });
    connect(&events, &DeviceEvents::StageChangedByMouse, this, [this] {
        // Only the page of the profile the mouse holds follows the mouse.
        if (store_->CurrentProfile() == store_->ShownProfile())
            RefreshStages();
    });
    connect(&events, &DeviceEvents::BatteryChanged, this, [this] { ShowBattery(); });

    ProfileApply& apply = session_->Applier();
    connect(&apply, &ProfileApply::Started, this, [this] { LockUserInterface(true); });
    connect(&apply, &ProfileApply::Finished, this, [this](const ApplyReport& report) {
        const bool ownApply = std::exchange(applyRequested_, false);
        if (report.result == ApplyResult::NoClick) {
            ShowClickWarning();
            return;
        }
        LockUserInterface(false);
        if (report.unsavedFile.isEmpty())
            return;
        const QString unsaved = UnsavedFileText(report);
        std::fprintf(stderr, "halvorn-mouse: %s\n", qUtf8Printable(unsaved));
        // The user who pressed Apply is told; a handed-over command's answer
        // says it to whoever sent it. The box opens once the request has
        // returned, so that it holds up neither the upload nor the requests
        // behind it.
        if (ownApply)
            QTimer::singleShot(0, this, [this, unsaved] {
                dialogs_->MessageBox(items::NoticeSkin, unsaved, LanguageText(Lang::Warning),
                                     QStringLiteral("The mouse has the profile all the same."));
                ReleaseSkins();
            });
    });

    // A handed-over command or another program changed the profiles: the
    // tab and the pages show the session's state again.
    connect(session_, &MouseSession::ProfilesChanged, this,
            [this] { SelectProfile(store_->ShownProfile()); });
    connect(session_, &MouseSession::ChangedOutside, this,
            [this](int index) { AskAboutOutsideChange(index); });
}

MainWindow::~MainWindow() {
    // The device link may call back into the window while it lets go of the
    // receiver; a session of the window's own goes first, then the skins
    // that its hooks paint.
    if (!ownSession_)
        session_->SetWorkingCopy(nullptr);
    ownSession_.reset();
    FreeSkins();
}

bool MainWindow::Build() {
    session_->ReloadProfiles();
    if (!BuildSkins())
        return false;
    setWindowTitle(QString::fromLatin1(WindowTitle));
    ApplyLanguage();
    UpdateAttachedState();
    // Started hidden in the tray: the pictures wait packed until the window
    // first shows.
    QTimer::singleShot(kPackPicturesIdleMs, this, [this] { PackHiddenSkins(); });
    return true;
}

void MainWindow::SetReady(bool ready) {
    ready_ = ready;
    session_->Gate().ready = ready;
}

void MainWindow::SetShowOnFirstArrival(bool show) {
    showOnFirstArrival_ = show;
}

void MainWindow::StartDevice() {
    if (!session_->Attached())
        session_->Start();
}

bool MainWindow::IsReceiverAttached() const {
    return session_->Attached();
}

void MainWindow::UpdateAttachedState() {
    const bool plugged = session_->Attached();
    Q_EMIT AttachedStateChanged(plugged);
    if (!plugged)
        hide();
}

void MainWindow::ShowMainWindow(bool show, bool reload) {
    ReleaseSkins();
    if (session_->Attached()) {
        if (reload || !isVisible()) {
            // Showing the window drops edits that were never applied: what
            // the user sees is what the files (and so the mouse) hold.
            session_->ReloadProfiles();
            RefreshPages();
            SelectProfile(store_->ShownProfile());
            ShowPage(0);
            if (show && !isVisible()) {
                // Centred on the screen the first time it is shown, where a
                // program may place its windows; a Wayland compositor places
                // them itself.
                const bool mayPlace = !WindowsOnWayland();
                if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && mayPlace) {
                    const QRect area = screen->availableGeometry();
                    QRect frame = geometry();
                    frame.moveCenter(area.center());
                    // Larger than the screen: the title and the window's
                    // buttons stay on it.
                    frame.moveTopLeft(QPoint(std::max(frame.left(), area.left()),
                                             std::max(frame.top(), area.top())));
                    if (!everShown_)
                        move(frame.topLeft());
                }
                everShown_ = true;
            }
            setVisible(show);
        }
        if (show) {
            showNormal();
            raise();
            activateWindow();
        }
    }
    ReleaseSkins();
}

void MainWindow::showEvent(QShowEvent* event) {
    // The frame and the page in front draw from their pictures again; the
    // page behind stays packed until it is shown.
    if (mainSkin_)
        mainSkin_->UnpackPictures();
    if (Skin* page = shownPage_ == 1 ? dpiPageSkin_.get() : buttonPageSkin_.get())
        page->UnpackPictures();
    QWidget::showEvent(event);
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!exitRequested_)
        PackHiddenSkins();
}

void MainWindow::PackHiddenSkins() {
    if (isVisible())
        return;
    for (Skin* skin : {mainSkin_.get(), buttonPageSkin_.get(), dpiPageSkin_.get()})
        if (skin)
            skin->PackPictures(true);
}

void MainWindow::RequestExit() {
    exitRequested_ = true;
    session_->Gate().ending = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    CloseMessageBox(); // a question left open must not outlive the window it asks about
    if (!exitRequested_) {
        // Closing only hides the window; the program lives on in the tray.
        // Edits that were not applied go with it.
        session_->ResetWorkingCopy();
        hide();
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT Exiting();
}

void MainWindow::OpenLink(const QString& address) {
    if (address.isEmpty())
        return;
    dialogs_->OpenAddress(address);
}

void MainWindow::SetDialogs(MainWindowDialogs* dialogs) {
    dialogs_ = dialogs ? dialogs : skinnedDialogs_.get();
}

QString MainWindow::ProfilesFolder() const {
    return services_.homeFolder + QStringLiteral("config/");
}

QWidget* MainWindow::CreateHost(const char* name) {
    auto* host = new SkinHostWidget(this);
    host->setObjectName(QString::fromLatin1(name));
    return host;
}

SkinHost* MainWindow::HostOf(QWidget* widget) {
    return static_cast<SkinHostWidget*>(widget);
}

void MainWindow::ReloadProfiles() {
    session_->ReloadProfiles();
}

// ---------------------------------------------------------------------------
// Skins

void MainWindow::FreeSkins() {
    mainSkin_.reset();
    buttonPageSkin_.reset();
    dpiPageSkin_.reset();
}

void MainWindow::ReleaseSkins() {
    for (Skin* skin : {mainSkin_.get(), buttonPageSkin_.get(), dpiPageSkin_.get()})
        if (skin)
            skin->ReleaseAll();
}

bool MainWindow::BuildSkins() {
    FreeSkins();
    const QString folder = services_.skinsFolder;
    if (!imageConfig_) {
        imageConfig_ = CreateHost("ImageConfig");
        // The profile tabs' context menu and tooltips.
        imageConfig_->installEventFilter(this);
        imageButtonPage_ = CreateHost("ImageButtonPage");
        imageDpiPage_ = CreateHost("ImageDpiPage");
        SetUpAccessibility();
    }

    mainSkin_ = Skin::Create(folder, items::FrameSkin, 0, 0, HostOf(imageConfig_),
                             [this](Skin& skin, SkinControl& b) { MainSkinEvent(skin, b); });
    if (!mainSkin_)
        return false;
    // The outline is read while the pages are made.
    mainSkin_->ReadShapeAhead(kWhite);

    if (SkinControl* position =
            mainSkin_->FindButton(items::Name(items::FrameItem::PagePosition))) {
        pageOrigin_ = QPoint(position->Area.Rect.left, position->Area.Rect.top);
        buttonPageSkin_ =
            Skin::Create(folder, items::ButtonPageSkin, pageOrigin_.x(), pageOrigin_.y(),
                         HostOf(imageButtonPage_),
                         [this](Skin& skin, SkinControl& b) { ButtonPageEvent(skin, b); });
        // The DPI page starts behind the button page: it draws when it first
        // comes to the front, not before the window's first frame.
        dpiPageSkin_ = Skin::Create(
            folder, items::DpiPageSkin, pageOrigin_.x(), pageOrigin_.y(), HostOf(imageDpiPage_),
            [this](Skin& skin, SkinControl& b) { DpiPageEvent(skin, b); }, nullptr,
            shownPage_ == 1 ? SkinStart::Shown : SkinStart::OutOfSight);
        position->Visible = false;
    }
    mainSkin_->ApplyShape(kWhite);
    if (buttonPageSkin_)
        SetUpButtonPage();
    if (dpiPageSkin_)
        SetUpDpiPage();
    SetUpFrame();

    for (Skin* skin : {mainSkin_.get(), buttonPageSkin_.get(), dpiPageSkin_.get()}) {
        if (skin) {
            skin->SetCharset(SkinCharset(), false);
            skin->RepaintAll();
            skin->SetPackWhenIdle(kPackPicturesIdleMs);
        }
    }
    // The window is as large as the frame picture.
    if (!mainSkin_->ImgNormal().isNull())
        setFixedSize(mainSkin_->Size());
    return mainSkin_ && buttonPageSkin_ && dpiPageSkin_;
}

void MainWindow::SetUpFrame() {
    Skin& skin = *mainSkin_;
    for (const QString& name : items::ProfileNames)
        skin.SetEnabled(name, false);
    skin.MakeCheckList(items::ProfileTabs, 0);
    skin.MakeCheckList(items::PageTabs, 1);

    const BatteryState& battery = session_->Battery();
    skin.MakeGauge(items::Name(items::FrameItem::Battery), battery.LowLevel(), battery.FullLevel(),
                   battery.Reading(), 0, true, false);
    skin.MakePicture(items::Name(items::FrameItem::BatteryImage));

    const QString language = items::Name(items::FrameItem::Language);
    skin.SetCaptionStyle(language, QString(), {.align = -1, .fontSize = 8, .colour = Silver});
    if (VisibleLanguageCount() < 2)
        if (SkinControl* control = skin.FindButton(language))
            control->Enabled = false;

    QStringList worded = items::PageTabs;
    for (items::FrameItem item :
         {items::FrameItem::Ok, items::FrameItem::Cancel, items::FrameItem::Apply,
          items::FrameItem::Save, items::FrameItem::Load, items::FrameItem::Reset,
          items::FrameItem::ResetAll})
        worded << items::Name(item);
    for (const QString& name : worded)
        skin.SetCaptionStyle(name, QString(), {.align = 0, .fontSize = 10, .colour = White});
    for (const QString& name : items::ProfileTabs)
        skin.SetCaptionStyle(name, QString(), {.align = 0, .fontSize = 8, .colour = White});
}

void MainWindow::ShowPage(int index) {
    if (index < 0 || index > 1 || !mainSkin_)
        return;
    Skin* page = index == 0 ? buttonPageSkin_.get() : dpiPageSkin_.get();
    if (!page)
        return;
    mainSkin_->SetChecked(items::PageTabs[index], true);
    page->UnpackPictures();
    page->BringToFront();
    shownPage_ = index;
    ShowPageToKeyboard(index);
    // The page behind is covered: its pictures and its host's copy are not
    // needed until it comes to the front. On a switch they are given back at
    // once, from the event loop, so that the switch itself does not wait for
    // it; while the window is being shown, once it is idle, so that its first
    // frame does not wait either.
    QTimer::singleShot(isVisible() ? 0 : kPackPicturesIdleMs, this, [this, index] {
        if (shownPage_ != index)
            return;
        if (Skin* behind = index == 0 ? dpiPageSkin_.get() : buttonPageSkin_.get())
            behind->PackPictures(true);
    });
}

void MainWindow::RefreshPages() {
    RefreshDpiValues();
    RefreshReportRate();
    ShowBattery();
    RefreshPointerSettings();
    if (dpiPageSkin_) {
        RefreshSwatches();
        const ProfileRecord& shown = store_->Shown();
        dpiPageSkin_->SetChecked(items::LightModes[shown.LightMode() == 0 ? 0 : 1], true);
        dpiPageSkin_->SetChecked(items::BreathLightFunc, Settings().DpiIndicatorOn());
        RefreshLightLevel(dpiPageSkin_.get(), shown.Brightness());
        RefreshBreathSpeed(dpiPageSkin_.get(), shown.BreathSpeed());
    }
    RefreshButtonCaptions(-1);
    RefreshProfileNames();
}

void MainWindow::MainSkinEvent(Skin&, SkinControl& control) {
    if (const int page = Skin::IndexOfName(control.Name, items::PageTabs); page >= 0) {
        ShowPage(page);
        return;
    }
    if (const int profile = Skin::IndexOfName(control.Name, items::ProfileTabs); profile >= 0) {
        SelectProfile(profile);
        return;
    }
    const std::optional<items::FrameItem> item = MeaningOf(items::FrameItems, control.Name);
    if (!item)
        return;
    using items::FrameItem;
    switch (*item) {
    case FrameItem::Minimise:
        showMinimized();
        break;
    case FrameItem::Exit:
    case FrameItem::Cancel:
        close();
        break;
    case FrameItem::Apply:
        Apply();
        break;
    case FrameItem::Ok:
        Apply();
        close();
        break;
    case FrameItem::Website:
        OpenLink(Settings().www);
        break;
    case FrameItem::Help:
        OpenLink(Settings().help);
        break;
    case FrameItem::Load:
        LoadProfileCommand();
        break;
    case FrameItem::Save:
        SaveProfileCommand();
        break;
    case FrameItem::Reset:
        ResetCommand(false);
        break;
    case FrameItem::ResetAll:
        ResetCommand(true);
        break;
    case FrameItem::Language:
        if (mainSkin_)
            if (const SkinControl* language = mainSkin_->FindButton(control.Name))
                if (QAction* chosen = PopupAtItem(*languageMenu_, *mainSkin_, *language, false))
                    LanguageMenuClick(chosen);
        ReleaseSkins();
        break;
    case FrameItem::Edit:
        EditProfileCommand(store_->ShownProfile());
        break;
    case FrameItem::Create: // no action
    case FrameItem::PagePosition:
    case FrameItem::Battery:
    case FrameItem::BatteryImage:
        break;
    }
}

// ---------------------------------------------------------------------------
// Battery

void MainWindow::ShowBattery() {
    if (!mainSkin_)
        return;
    const BatteryState& battery = session_->Battery();
    const QString gauge = items::Name(items::FrameItem::Battery);
    mainSkin_->SetGaugeThreshold(gauge, BatteryGaugeThreshold(store_->Shown().BatteryLowLevel()));
    mainSkin_->SetGaugeValue(gauge, battery.Reading());
    const int picture = battery.PictureNumber();
    const QString file = picture <= 0 ? QStringLiteral("BatteryStateNone.bmp")
                                      : QStringLiteral("BatteryState%1.bmp").arg(picture - 1);
    mainSkin_->ShowPicture(items::Name(items::FrameItem::BatteryImage), services_.skinsFolder,
                           file);
}

// ---------------------------------------------------------------------------
// Languages

void MainWindow::BuildMenus() {
    functionMenu_ = std::make_unique<QMenu>();
    functionMenu_->setObjectName(QStringLiteral("TntPopupMenuButtonConfig"));
    std::map<QString, QMenu*> submenus;
    for (const FunctionMenuEntry& entry : FunctionMenuEntries()) {
        QMenu* parentMenu = functionMenu_.get();
        if (entry.parent)
            parentMenu = submenus.at(QString::fromLatin1(entry.parent));
        if (entry.templateIndex < 0) {
            QMenu* sub = parentMenu->addMenu(QString());
            sub->setObjectName(QString::fromLatin1(entry.name));
            sub->menuAction()->setObjectName(QString::fromLatin1(entry.name));
            sub->menuAction()->setVisible(!entry.hidden);
            submenus[QString::fromLatin1(entry.name)] = sub;
            continue;
        }
        QAction* action = parentMenu->addAction(QString());
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setData(QVariant::fromValue(static_cast<const void*>(&entry)));
        action->setVisible(!entry.hidden);
    }

    languageMenu_ = std::make_unique<QMenu>();
    languageMenu_->setObjectName(QStringLiteral("TntPopupMenuLanguage"));
    for (const OfferedLanguage& language : OfferedLanguages()) {
        QAction* action = languageMenu_->addAction(language.name);
        action->setObjectName(LanguageItemName(language.list));
        action->setData(language.settingValue);
    }

    // Every item of both menus takes its size from MenuItemMeasure.
    // The skinned menus size their items themselves when they are in force.
    auto* style = new MenuItemStyle([this](bool separator, int& width, int& height) {
        if (MenuSkinActive())
            return;
        MenuItemMeasure(separator, width, height);
    });
    style->setParent(functionMenu_.get());
    menuItemStyle_ = style;
    functionMenu_->setStyle(style);
    for (QMenu* sub : submenus | std::views::values)
        sub->setStyle(style);
    languageMenu_->setStyle(style);
}

void MainWindow::ApplyLanguage() {
    Q_EMIT LanguageChanged();

    // Function menu: each entry and submenu by its language item.
    const QList<QAction*> actions = functionMenu_->findChildren<QAction*>();
    for (const FunctionMenuEntry& entry : FunctionMenuEntries()) {
        const QString name = QString::fromLatin1(entry.name);
        for (QAction* action : actions)
            if (action->objectName() == name)
                action->setText(LanguageText(entry.captionItem));
    }

    // The language menu names each language in its own words.
    const std::vector<OfferedLanguage> offered = OfferedLanguages();
    const QList<QAction*> languageActions = languageMenu_->actions();
    for (qsizetype i = 0; i < languageActions.size() && i < qsizetype(offered.size()); ++i)
        languageActions[i]->setText(offered[size_t(i)].name);

    if (mainSkin_) {
        Skin& skin = *mainSkin_;
        using items::FrameItem;
        const std::pair<FrameItem, int> worded[] = {
            {FrameItem::Language, Lang::LanguageName}, {FrameItem::Ok, Lang::Ok},
            {FrameItem::Cancel, Lang::Cancel},         {FrameItem::Apply, Lang::Apply},
            {FrameItem::Save, Lang::SaveAs},           {FrameItem::Load, Lang::LoadFile},
            {FrameItem::Edit, Lang::ProfileEdit},      {FrameItem::Reset, Lang::Restore},
            {FrameItem::ResetAll, Lang::RestoreAll}};
        for (const auto& [item, text] : worded)
            skin.SetCaption(items::Name(item), LanguageText(text));
        skin.SetCaption(items::PageTabs[0], LanguageText(Lang::General));
        skin.SetCaption(items::PageTabs[1], LanguageText(Lang::DpiLight));
        for (int i = 0; i < items::ProfileTabs.size(); ++i)
            skin.SetCaption(items::ProfileTabs[i],
                            LanguageText(Lang::Profile) + QString::number(i + 1));
        skin.RepaintAll();
    }
    if (buttonPageSkin_) {
        Skin& skin = *buttonPageSkin_;
        skin.SetCaption(items::ReportRateCaption, LanguageText(Lang::PollingRate));
        skin.SetCaption(items::WheelCaption, LanguageText(Lang::ScrollSpeed));
        skin.SetCaption(items::DoubleClickCaption, LanguageText(Lang::DoubleClickSpeed));
        skin.SetCaption(items::PrecisionCaption, LanguageText(Lang::EnhancePointerPrecision));
        skin.SetCaption(items::PointerSpeedCaption, LanguageText(Lang::PointerSpeed));
        skin.SetCaption(items::StagesCaption, LanguageText(Lang::DpiCaption));
        skin.SetCaption(items::PowerLabels[0], LanguageText(Lang::LowerPower));
        skin.SetCaption(items::PowerLabels[1], LanguageText(Lang::ModeratePower));
        skin.SetCaption(items::PowerLabels[2], LanguageText(Lang::HighPower));
        skin.SetCaption(items::ScrollModes[0], LanguageText(Lang::ScrollLines));
        skin.SetCaption(items::ScrollModes[1], LanguageText(Lang::ScrollOnePage));
        skin.SetCaption(items::PointerDesktopCaption, PointerDesktopLine());
        skin.RepaintAll();
    }
    if (dpiPageSkin_) {
        Skin& skin = *dpiPageSkin_;
        skin.SetCaption(items::StagesCaption, LanguageText(Lang::DpiCaption));
        skin.SetCaption(items::BrightnessCaption, LanguageText(Lang::Brightness));
        skin.SetCaption(items::BreathingCaption, LanguageText(Lang::Breathing));
        skin.SetCaption(items::BreathLightFuncCaption, LanguageText(Lang::DpiIndicator));
        skin.SetCaption(items::LightModes[0], LanguageText(Lang::LightSteady));
        skin.SetCaption(items::LightModes[1], LanguageText(Lang::LightBreath));
        RefreshColourCaptions();
        skin.RepaintAll();
    }
}

void MainWindow::SelectLanguage(int value) {
    AppSettings& settings = MutableSettings();
    if (value == settings.language)
        return;
    settings.language = value;
    ChooseLanguageList(value);
    ApplyLanguage();
    WriteLanguage(value, SettingsFiles::InFolder(services_.homeFolder, SettingsTemplatePath()));
    for (Skin* skin : {mainSkin_.get(), buttonPageSkin_.get(), dpiPageSkin_.get()})
        if (skin)
            skin->SetCharset(SkinCharset(), true);
}

void MainWindow::LanguageMenuClick(QAction* item) {
    if (!item)
        return;
    SelectLanguage(item->data().toInt());
    RefreshButtonCaptions(-1);
}

} // namespace halvorn
