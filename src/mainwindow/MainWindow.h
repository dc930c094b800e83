#pragma once
// The main window: a frameless, shaped window drawn entirely by three skins
// (the frame and two pages on top of it), editing the shown profile and
// driving the profile commands. It owns the skins and a working copy of the
// profiles; the profiles themselves, the receiver link and the apply step
// belong to the mouse session it is given (or, for a window on its own, to
// one it makes), and Apply hands the working copy to it. The program's entry
// point owns the window, the session, the tray and the instance lock.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QMenu;
class QAction;
class QStyle;

namespace halvorn {

class HidController;
class PointerSettings;
class Skin;
class SkinControl;
class SkinHost;
class ProfileStore;
struct ButtonSlot;
struct FunctionMenuEntry;
class MouseSession;
class MainWindowDialogs;
class SkinnedMainWindowDialogs;
struct SkinControlFacts;

// What the window needs from the program around it. Pointers are not owned
// and must outlive the window.
struct MainWindowServices {
    // The program's mouse session: its profiles, receiver link and Apply.
    // None: the window makes its own over `hid` and `pointer` (a window on
    // its own, as tests and benchmarks build it).
    MouseSession* session = nullptr;
    // The receiver source of a window's own session.
    HidController* hid = nullptr;
    // Where its Apply writes the profile's pointer settings; null applies none.
    PointerSettings* pointer = nullptr;
    // The folder of the executable (skins, templates), with a trailing '/'.
    QString programFolder;
    // The skin descriptions and pictures, with a trailing '/'.
    QString skinsFolder;
    // The writable folder (the ini files and config/), with a trailing '/'.
    QString homeFolder;
    // Cleared by the "Hide" parameter: the first arrival then keeps the
    // window hidden.
    bool showOnFirstArrival = true;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Loads the profiles, builds the three skins and applies the language.
    // False when the skins cannot be built; the caller then shows
    // "No Skin Files!!" and ends the program.
    bool Build();

    // Marks the start-up checks as passed; device events are ignored before.
    void SetReady(bool ready);
    bool IsReady() const { return ready_; }
    void SetShowOnFirstArrival(bool show);

    // Asks the receiver link to look for a receiver that is already present
    // (start-up, after Build and SetReady).
    void StartDevice();

    // Shows the window when a receiver is attached: reloads the profiles when
    // reload is set or the window is hidden, and raises it when show is set.
    void ShowMainWindow(bool show, bool reload);
    // Tells the tray whether a receiver is attached; hides the window when
    // none is.
    void UpdateAttachedState();
    bool IsReceiverAttached() const;

    // The next close ends the program instead of hiding the window.
    void RequestExit();
    bool ExitRequested() const { return exitRequested_; }

    // What the window opens modally (boxes, dialogs, menus, addresses): the
    // skinned dialogs unless other ones are set, once, before the window is
    // used (tests give their own). Not owned; null goes back to the skinned
    // ones.
    void SetDialogs(MainWindowDialogs* dialogs);
    MainWindowDialogs& Dialogs() { return *dialogs_; }
    // The program's own dialogs, whatever is set.
    SkinnedMainWindowDialogs& SkinnedDialogs() { return *skinnedDialogs_; }

    // The window's parts, in the names the pages are described with. Public so
    // that the program's scripting and the tests can drive the window the way
    // a click does.
    bool BuildSkins();
    void FreeSkins();
    void ReleaseSkins();
    void ShowPage(int index);
    int ShownPage() const { return shownPage_; }
    void RefreshPages();
    void SelectProfile(int index);
    void MainSkinEvent(Skin& skin, SkinControl& control);
    void ButtonPageEvent(Skin& skin, SkinControl& control);
    void DpiPageEvent(Skin& skin, SkinControl& control);

    // Languages.
    void ApplyLanguage();
    void SelectLanguage(int value);
    void LanguageMenuClick(QAction* item);

    // Button page.
    void RefreshButtonCaptions(int button);
    void FunctionMenuClick(QAction* item);
    bool AssignFunction(const FunctionMenuEntry& entry, int button);
    QAction* PopupAtItem(QMenu& menu, Skin& skin, const SkinControl& control, bool beside);
    // The same for a point on the screen below or beside an item `itemWidth`
    // pixels wide.
    QAction* PopupAtPoint(QMenu& menu, const QPoint& screenPos, int itemWidth);
    // Item size of the popup menus: the width of the skin item the menu was
    // opened from minus 19, height 19 for everything but separators.
    void MenuItemMeasure(bool separator, int& width, int& height) const;

    // DPI page.
    void RefreshStages();
    void RefreshSwatches();
    void RefreshColourCaptions();
    void RefreshCurrentColour();
    void RefreshDpiValues();
    void RefreshReportRate();
    void RefreshLightLevel(Skin* skin, int level);
    void RefreshBreathSpeed(Skin* skin, int speed);
    bool ChooseColour(int index);

    // Mouse settings.
    void RefreshPointerSettings();
    // Which pointer settings the desktop applies, in the window's language.
    QString PointerDesktopLine() const;

    // Profile commands.
    void Apply();
    void LoadProfileCommand();
    void SaveProfileCommand();
    void ResetCommand(bool all);
    // Opens the profile window on profile 0..4; OK stores the name and game
    // in memory and in that profile's file, nothing else of it.
    void EditProfileCommand(int index);
    // The profile tabs' names and tooltips (their games).
    void RefreshProfileNames();

    // Battery display.
    void ShowBattery();

    Skin* MainSkin() const { return mainSkin_.get(); }
    Skin* ButtonPageSkin() const { return buttonPageSkin_.get(); }
    Skin* DpiPageSkin() const { return dpiPageSkin_.get(); }
    QMenu* FunctionMenu() const { return functionMenu_.get(); }
    QMenu* LanguageMenu() const { return languageMenu_.get(); }
    MouseSession& Session() { return *session_; }
    // The window's working copy of the session's profiles: what it shows and
    // edits until Apply hands it to the session.
    ProfileStore& Profiles() { return *store_; }
    // The button the function menu was last opened for.
    int MenuButton() const { return menuButton_; }
    bool UiLocked() const { return uiLocked_; }

Q_SIGNALS:
    // What the program around the window (the tray) follows; connected
    // before Build().
    // Whether a receiver is attached (the tray's icon and Config item).
    void AttachedStateChanged(bool plugged);
    // True while Apply uploads (the tray is disabled meanwhile).
    void UiLockChanged(bool locked);
    // The language changed: the tray menu takes its texts.
    void LanguageChanged();
    // The window really closes (Exit, end message): the program then quits
    // its event loop.
    void Exiting();
    // A profile's name or game was stored (the tray's tooltip).
    void ProfileIdentityChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenus();
    // Keeps the pictures of every skin out of memory while the window is
    // hidden (the hosts' copies too).
    void PackHiddenSkins();
    void SetUpButtonPage();
    void SetUpDpiPage();
    void SetUpFrame();
    void ShowClickWarning();
    void OnButtonItemClicked(int button);
    bool ButtonPageDeviceEvent(Skin& skin, SkinControl& control);
    bool PointerSettingsEvent(Skin& skin, SkinControl& control);
    void LockUserInterface(bool locked);
    // What the window does about the device link's events and Apply.
    void ConnectDeviceEvents();
    void ReloadProfiles();
    // Another program changed profile `index`'s file while this window holds
    // unsaved changes to it: the user keeps them or takes the file's.
    void AskAboutOutsideChange(int index);
    QString ProfilesFolder() const;
    void OpenLink(const QString& address);
    // Makes the host widget of one skin; the skin is given to it afterwards.
    QWidget* CreateHost(const char* name);
    static SkinHost* HostOf(QWidget* widget);
    // The keyboard and screen readers (MainWindowAccessibility.cpp): the
    // hosts' words, rows and keys; which page Tab walks.
    void SetUpAccessibility();
    void ShowPageToKeyboard(int index);
    SkinControlFacts DescribeControl(const Skin& skin, const SkinControl& control) const;

    MainWindowServices services_;
    bool ready_ = false;
    bool exitRequested_ = false;
    bool uiLocked_ = false;
    bool everShown_ = false;
    // Set by the window's own Apply until its upload has finished.
    bool applyRequested_ = false;
    // Cleared by the first arrival of a receiver (and by a start with Hide).
    bool showOnFirstArrival_ = true;
    int shownPage_ = -1;
    int menuButton_ = 0;
    int menuItemWidth_ = 0;
    int menuItemHeight_ = 19;

    std::unique_ptr<SkinnedMainWindowDialogs> skinnedDialogs_;
    MainWindowDialogs* dialogs_ = nullptr;

    std::unique_ptr<MouseSession> ownSession_;
    MouseSession* session_ = nullptr;
    // The working copy (registered with the session, which keeps it
    // following its own profiles).
    std::unique_ptr<ProfileStore> store_;

    // Host widgets of the three skins (children of the window) and where the
    // pages lie in it.
    QWidget* imageConfig_ = nullptr;
    QWidget* imageButtonPage_ = nullptr;
    QWidget* imageDpiPage_ = nullptr;
    QPoint pageOrigin_;
    std::unique_ptr<Skin> mainSkin_;
    std::unique_ptr<Skin> buttonPageSkin_;
    std::unique_ptr<Skin> dpiPageSkin_;

    std::unique_ptr<QMenu> functionMenu_;
    std::unique_ptr<QMenu> languageMenu_;
    // The plain menus' item sizes (MenuItemMeasure), owned by the function menu.
    QPointer<QStyle> menuItemStyle_;
};

} // namespace halvorn
