/*
 * Each test gets a fresh temporary home with a config folder, program folders that point at the
 * build directory, and default settings in English. MakeWindow then builds the window on top of
 * the simulated HID controller and the recording dialogs. Every modal helper writes what it was
 * asked into the fixture's fields and answers from fields the test set beforehand. So a test sets
 * an answer, clicks a skin item, and reads what was asked. SetUp has to run before MakeWindow,
 * because MakeWindow reads Folders() and homePath.
 */
#include "MainWindowFixture.h"

#include "dialogs/MenuSkin.h"
#include "settings/Languages.h"
#include "settings/Paths.h"
#include "support/TestApplication.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>

namespace halvorn::test {

namespace {

// Walks the menu depth-first, in menu order. A visible action's object name goes in before the
// names inside its submenu. A hidden action is skipped together with its whole submenu, so nothing
// under a hidden submenu is ever listed.
void CollectVisible(const QMenu& menu, std::vector<QString>& names) {
    for (QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        names.push_back(action->objectName());
        if (action->menu())
            CollectVisible(*action->menu(), names);
    }
}

// Searches depth-first for a leaf action with this object name. An action that opens a submenu is
// never returned, even when its name matches, but its submenu is still searched. Null means
// nothing matched, and ExecPopup passes that on as a dismissed menu.
QAction* FindAction(const QMenu& menu, const QString& name) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == name && !action->menu())
            return action;
        if (action->menu())
            if (QAction* found = FindAction(*action->menu(), name))
                return found;
    }
    return nullptr;
}

} // namespace

void MainWindowTest::SetUpTestSuite() {
    // Widgets need an application object before any test builds a window, so it is made once for
    // the whole suite.
    TestApplication<QApplication>();
}

void MainWindowTest::SetUp() {
    // The temporary home is new for every test, so profile and config files never carry over
    // between tests. If it could not be made, the test stops before writing anything.
    ASSERT_TRUE(home.isValid());
    // homePath ends in a slash because every path below and in the tests is built by plain
    // concatenation, for example homePath + "config.ini".
    homePath = home.path() + QLatin1Char('/');
    QDir(homePath).mkpath(QStringLiteral("config"));
    ProgramFolders folders;
    // Program, data and skins folders come from the build directory, so the default skin is found
    // there. Home and config point into the temporary folder, which keeps the files the tests
    // write out of the build tree.
    folders.program = QStringLiteral(HALVORN_BUILD_DIR) + QLatin1Char('/');
    folders.data = folders.program;
    folders.skins = folders.program + QStringLiteral("skins/");
    folders.home = homePath;
    folders.config = homePath + QStringLiteral("config/");
    SetProgramFolders(folders);
    // Settings are shared by the whole process, so each test starts from default values rather
    // than whatever an earlier test left. The language is then forced to English, which the
    // caption checks expect.
    MutableSettings() = AppSettings{};
    MutableSettings().language = LanguageSettingEnglish;
}

void MainWindowTest::TearDown() {
    // The window is released before the language list is set back to nullopt for the next test.
    form.reset();
    SetCurrentLanguageList(std::nullopt);
}

// showOnFirstArrival is false, so the window is not shown when the receiver appears; tests call
// ShowMainWindow themselves. Set pointer before calling, because it is read here.
void MainWindowTest::MakeWindow(bool attach) {
    MainWindowServices services;
    services.hid = &sim;
    services.programFolder = Folders().program;
    services.skinsFolder = Folders().skins;
    services.homeFolder = homePath;
    services.showOnFirstArrival = false;
    services.pointer = pointer;
    form = std::make_unique<MainWindow>(services);

    // This hook is set after construction because it needs form. By default it runs the window's
    // own skinned dialog, and a test may replace it or set it to null after MakeWindow.
    dialogs.assignment = [this](AssignmentDialogKind kind, const QString& skin, ButtonSlot& slot) {
        return form->SkinnedDialogs().RunAssignmentDialog(kind, skin, slot);
    };
    form->SetDialogs(&dialogs);

    // If Build fails, the assertion returns from MakeWindow: no receiver is added and the device
    // is never started.
    ASSERT_TRUE(form->Build());
    if (attach) {
        // The receiver uses the vendor and product ids from the settings. The returned pointer is
        // what tests later use to send reports or to unplug.
        receiver = sim.AddDevice(
            SimDeviceDescription::Receiver(Settings().vendorId, Settings().productId), false);
    }
    form->SetReady(true);
    form->StartDevice();
}

void MainWindowTest::ClickAt(Skin& skin, const QString& name, double fx, double fy) {
    const SkinControl* button = skin.FindButton(name);
    // A missing item stops the click here, and the failure message names it.
    ASSERT_NE(button, nullptr) << name.toStdString();
    const SkinRect r = button->Area.Rect;
    const int x = r.left + int((r.right - r.left) * fx);
    const int y = r.top + int((r.bottom - r.top) * fy);
    skin.MouseUpdate(x, y, true, false);
    skin.MouseUpdate(x, y, true, true);
    skin.MouseUpdate(x, y, true, false);
}

void MainWindowTest::Click(Skin& skin, const QString& name) {
    ClickAt(skin, name, 0.5, 0.5);
}

// A missing item yields a marker text rather than a failure, so EXPECT_EQ prints which name was
// not found.
QString MainWindowTest::Caption(Skin& skin, const QString& name) {
    const SkinControl* button = skin.FindButton(name);
    return button ? button->Caption : QStringLiteral("<missing %1>").arg(name);
}

bool MainWindowTest::Enabled(Skin& skin, const QString& name) {
    const SkinControl* button = skin.FindButton(name);
    // A missing item counts as disabled.
    return button && button->Enabled;
}

QString MainWindowTest::ConfigValue(const QString& key) {
    // The file sits in the home root, not in config/, and keys are read under the Setting group. A
    // missing key reads as an empty string.
    QSettings ini(homePath + QStringLiteral("config.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("Setting/") + key).toString();
}

DialogResult RecordingDialogs::MessageBox(const QString& skin, const QString& message,
                                          const QString& title, const QString& second) {
    // The call is recorded, then answered with messageAnswer, which is Cancel unless the test
    // changed it.
    test_.messages.push_back({skin, message, title, second});
    return test_.messageAnswer;
}

std::optional<QColor> RecordingDialogs::ColourDialog(const QColor& initial) {
    // The colour offered is recorded. A nullopt answer stands for a cancelled dialog.
    test_.colourAsked = initial;
    return test_.colourAnswer;
}

QString RecordingDialogs::ProfileFileDialog(bool, const QString&) {
    // Opening and saving both get fileAnswer; an empty answer stands for a cancelled file dialog.
    return test_.fileAnswer;
}

DialogResult RecordingDialogs::RunAssignmentDialog(AssignmentDialogKind kind, const QString& skin,
                                                   ButtonSlot& slot) {
    // With no hook set, every assignment dialog counts as cancelled.
    return assignment ? assignment(kind, skin, slot) : DialogResult::Cancel;
}

QAction* RecordingDialogs::ExecPopup(QMenu& menu, const QPoint&) {
    ++test_.popups;
    // The skinned menus' minimum width and the visible entries are captured at the moment the menu
    // would open. Afterwards an action is chosen by object name; an empty popupChoice, or a name
    // that matches no leaf action, dismisses the menu.
    test_.minWidthAtPopup = MenuMinWidth();
    test_.visibleAtPopup.clear();
    CollectVisible(menu, test_.visibleAtPopup);
    return test_.popupChoice.isEmpty() ? nullptr : FindAction(menu, test_.popupChoice);
}

bool RecordingDialogs::OpenAddress(const QString& address) {
    // Every address is recorded and reported as opened.
    test_.openedAddresses.push_back(address);
    return true;
}

bool RecordingDialogs::RunProfileWindow(int profile, QString& name, QString& game) {
    // Without a profileWindow hook this returns false; otherwise the hook's answer is passed on.
    return profileWindow && profileWindow(profile, name, game);
}

} // namespace halvorn::test
