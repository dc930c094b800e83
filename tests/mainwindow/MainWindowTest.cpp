// The main window built from the default skin, driven by clicks on its skin
// items: assembly, the button page with its click rule and function menu,
// the DPI and lighting page, the pointer settings, the languages and the
// profile commands.

#include "MainWindowFixture.h"
#include "dialogs/MenuSkin.h"

#include "apply/InstanceCommands.h"
#include "apply/MouseSession.h"
#include "desktop/MenuMetrics.h"
#include "mainwindow/FunctionMenu.h"
#include "platform/PointerSettings.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileFiles.h"
#include "settings/Languages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QThread>

#include <algorithm>

namespace halvorn::test {
namespace {

// The C string is converted from Latin-1 and then compared against the collected object names.
bool Contains(const std::vector<QString>& names, const char* name) {
    return std::find(names.begin(), names.end(), QString::fromLatin1(name)) != names.end();
}

// Polls done and processes events for up to 10 ms per round, so signals and timers queued by the
// simulated device get delivered. It returns false once more than ms milliseconds pass with done
// still false.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Assembly

TEST_F(MainWindowTest, BuildsAllThreeSkinsWithEnglishCaptions) {
    // Checks that captions come from the English language text and not from the item names: for
    // example the item "Reset All" reads "Restore All". It also checks that the button and DPI
    // pages show their factory values.
    MakeWindow();
    EXPECT_EQ(Caption(Frame(), "Profile1"), "Profile1");
    EXPECT_EQ(Caption(Frame(), "Profile5"), "Profile5");
    EXPECT_EQ(Caption(Frame(), "BUTTON_APPLY"), "Apply");
    EXPECT_EQ(Caption(Frame(), "Reset All"), "Restore All");
    EXPECT_EQ(Caption(Frame(), "Language"), "English");
    EXPECT_TRUE(Enabled(Frame(), "Language")); // two languages offered
    EXPECT_FALSE(Frame().FindButton("Page position")->Visible);
    EXPECT_FALSE(Enabled(Frame(), "Profile 1 name"));
    EXPECT_EQ(Caption(ButtonPage(), "Mode6"), "7200");
    EXPECT_EQ(Caption(DpiPage(), "Mode1"), "500");
    EXPECT_EQ(Caption(ButtonPage(), "ReportRateCaption"), "POLLING RATE");
    EXPECT_EQ(Caption(DpiPage(), "BreathLighFuncCaption"), "DPI indicator");
    // The picture areas lend their rectangles to the buttons and disappear.
    EXPECT_FALSE(ButtonPage().FindButton("BtnExt1")->Visible);
    EXPECT_FALSE(ButtonPage().FindButton("MouseImage")->Visible);
}

// A desktop that applies the settings it is told to, and nothing else.
class DesktopStub final : public PointerSettings {
public:
    // Every read returns nullopt and every write fails, so the pointer page's caption can depend
    // only on which settings ReachesDesktop accepts and on the locks text.
    DesktopStub(QString name, std::vector<PointerSetting> applies, QString locks = {})
        : name_(std::move(name))
        , applies_(std::move(applies))
        , locks_(std::move(locks)) {}
    QString Where(PointerSetting) const override { return name_; }
    std::optional<PointerAcceleration> Acceleration() const override { return std::nullopt; }
    std::optional<int> Speed() const override { return std::nullopt; }
    std::optional<int> DoubleClickTime() const override { return std::nullopt; }
    std::optional<int> WheelLines() const override { return std::nullopt; }
    bool SetAcceleration(const PointerAcceleration&) override { return false; }
    bool SetSpeed(int) override { return false; }
    bool SetDoubleClickTime(int) override { return false; }
    bool SetWheelLines(int) override { return false; }
    bool ReachesDesktop(PointerSetting s) const override {
        // A setting reaches the desktop only when it is in the list given to the constructor.
        return std::find(applies_.begin(), applies_.end(), s) != applies_.end();
    }
    QString DesktopName() const override { return name_; }
    QString AdministratorLocks() const override { return locks_; }

private:
    QString name_;
    std::vector<PointerSetting> applies_;
    QString locks_;
};

// The expected lines always list the settings in the same order: speed, precision, double click,
// scroll. This holds even though the KDE stub is given WheelLines first. The locks text follows
// after a semicolon.
TEST_F(MainWindowTest, PointerPageSaysWhichSettingsTheDesktopApplies) {
    using S = PointerSetting;
    const auto file = CreateFilePointerSettings(homePath + "pointer-settings.ini");
    DesktopStub gnome("GNOME", {S::Acceleration, S::Speed, S::DoubleClickTime});
    DesktopStub kde("KDE Plasma", {S::WheelLines, S::DoubleClickTime, S::Speed, S::Acceleration});
    DesktopStub locked("KDE Plasma", {S::DoubleClickTime},
                       "the administrator locked [KDE] DoubleClickInterval (/etc/xdg/kdeglobals)");
    const struct {
        PointerSettings* store;
        const char* line;
    } cases[] = {
        {file.get(), "Not applied by this desktop: kept in the program's file only"},
        {&gnome, "Applied by GNOME: Mouse Point Speed, Enhance Pointer Precision, "
                 "Mouse Double Click Speed"},
        {&kde, "Applied by KDE Plasma: Mouse Point Speed, Enhance Pointer Precision, "
               "Mouse Double Click Speed, Mouse Scroll Speed"},
        {&locked, "Applied by KDE Plasma: Mouse Double Click Speed; the administrator locked "
                  "[KDE] DoubleClickInterval (/etc/xdg/kdeglobals)"},
    };
    for (const auto& c : cases) {
        // pointer is read by MakeWindow, so it is set before each build. form.reset() ends each
        // round, so the next window is built alone.
        pointer = c.store;
        MakeWindow();
        EXPECT_EQ(Caption(ButtonPage(), "PointerDesktopCaption"), c.line);
        form.reset();
    }
}

TEST_F(MainWindowTest, ShowingTheWindowShowsTheFactoryButtonsOnTheButtonPage) {
    MakeWindow();
    ASSERT_TRUE(form->IsReceiverAttached());
    form->ShowMainWindow(true, false);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ShownPage(), 0);
    EXPECT_TRUE(Frame().IsChecked("Button Page"));
    const char* expected[] = {"Click", "Right Click", "Middle Button", "DPI -", "DPI +",
                              "ALT",   "CTRL",        "SHIFT",         "HOME",  "Fire Key"};
    // Skin items are named Btn1 to Btn10, while expected is indexed from 0.
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Caption(ButtonPage(), QStringLiteral("Btn%1").arg(n + 1)), expected[n]) << n;
}

TEST_F(MainWindowTest, PageTabsSwitchPages) {
    MakeWindow();
    Click(Frame(), "DPI Page");
    EXPECT_EQ(form->ShownPage(), 1);
    EXPECT_TRUE(Frame().IsChecked("DPI Page"));
    EXPECT_FALSE(Frame().IsChecked("Button Page"));
    Click(Frame(), "Button Page");
    EXPECT_EQ(form->ShownPage(), 0);
    // Only pages 0 and 1 exist, so index 2 leaves page 0 shown.
    form->ShowPage(2); // out of range: nothing
    EXPECT_EQ(form->ShownPage(), 0);
}

TEST_F(MainWindowTest, MissingOrIncompleteFrameDescriptionFailsTheBuild) {
    QTemporaryDir skins;
    MainWindowServices services;
    services.skinsFolder = skins.path() + QLatin1Char('/');
    services.homeFolder = homePath;
    {
        // This window gets only a skins folder and a home folder. Each window lives in its own
        // scope, so the first is gone before the second is built.
        MainWindow window(services);
        EXPECT_FALSE(window.Build()); // no skin_config.ini at all
    }
    QFile frame(skins.path() + QStringLiteral("/skin_config.ini"));
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    // The frame has a button section with a single item, so the file exists and parses, but the
    // "Page position" item is missing.
    frame.write("[BUTTONPOS]\nButton001=BUTTON_OK,10,10,40,20\n");
    frame.close();
    MainWindow window(services);
    EXPECT_FALSE(window.Build()); // a frame without "Page position" has no pages
    EXPECT_EQ(window.ButtonPageSkin(), nullptr);
}

TEST_F(MainWindowTest, LinksOpenOnlyWhenSet) {
    MutableSettings().www = QStringLiteral("https://example.org/");
    // Help has no address, so clicking it must open nothing. WWW must open its address exactly
    // once and unchanged.
    MutableSettings().help = QString();
    MakeWindow();
    Click(Frame(), "Help");
    EXPECT_TRUE(openedAddresses.empty());
    Click(Frame(), "WWW");
    ASSERT_EQ(openedAddresses.size(), 1u);
    EXPECT_EQ(openedAddresses[0], "https://example.org/");
}

TEST_F(MainWindowTest, ClosingHidesUntilExitIsRequested) {
    MakeWindow();
    bool exited = false;
    QObject::connect(form.get(), &MainWindow::Exiting, [&] { exited = true; });
    form->ShowMainWindow(true, false);
    // The exit item only hides the window; Exiting is emitted only by RequestExit.
    Click(Frame(), "BUTTON_EXIT");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(exited);
    form->RequestExit();
    EXPECT_TRUE(exited);
}

TEST_F(MainWindowTest, WithoutReceiverTheWindowStaysHidden) {
    MakeWindow(false);
    // plugged starts true, so the check below proves the signal fired and carried false.
    bool plugged = true;
    QObject::connect(form.get(), &MainWindow::AttachedStateChanged, [&](bool p) { plugged = p; });
    form->UpdateAttachedState();
    EXPECT_FALSE(plugged);
    form->ShowMainWindow(true, true);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, UnplugHidesTheWindowAndTellsTheTray) {
    MakeWindow();
    std::vector<bool> states;
    QObject::connect(form.get(), &MainWindow::AttachedStateChanged,
                     [&](bool p) { states.push_back(p); });
    form->ShowMainWindow(true, false);
    // Unplugging alone has to hide the window; the last state the tray hears must be false.
    sim.Unplug(receiver);
    EXPECT_FALSE(form->isVisible());
    ASSERT_FALSE(states.empty());
    EXPECT_FALSE(states.back());
}

// ---------------------------------------------------------------------------
// Button page and function menu

TEST_F(MainWindowTest, OnlyClickButtonWarnsOthersOpenTheMenu) {
    // Btn1 holds the only Click function. Clicking it therefore shows the hint warning and opens
    // no menu. Btn2 opens the menu, and MenuButton records its index, 1.
    MakeWindow();
    Click(ButtonPage(), "Btn1");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].skin, "skin_message_hint.ini");
    EXPECT_EQ(messages[0].message, LanguageText(Lang::ClickRuleWarning));
    EXPECT_TRUE(messages[0].title.isEmpty());
    EXPECT_EQ(popups, 0);

    Click(ButtonPage(), "Btn2");
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(form->MenuButton(), 1);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainWindowTest, NativeEntriesAreOfferedOnlyOnTheirOwnButton) {
    MakeWindow();
    struct Row {
        int button;
        bool dpiInc, dpiDec, fire;
    };
    for (const Row& row : {Row{1, false, false, false}, Row{3, false, true, false},
                           Row{4, true, false, false}, Row{9, false, false, true}}) {
        // row.button is the button's index, so the skin item is index + 1. Each native entry shows
        // only on its own index: 3 for DpiDec, 4 for DpiInc, 9 for FireKey.
        Click(ButtonPage(), QStringLiteral("Btn%1").arg(row.button + 1));
        EXPECT_EQ(Contains(visibleAtPopup, "DpiInc"), row.dpiInc) << row.button;
        EXPECT_EQ(Contains(visibleAtPopup, "DpiDec"), row.dpiDec) << row.button;
        EXPECT_EQ(Contains(visibleAtPopup, "FireKey"), row.fire) << row.button;
        // Never offered: the keyboard-key entry and the macro submenu.
        EXPECT_FALSE(Contains(visibleAtPopup, "KeyboardRepeat"));
        EXPECT_FALSE(Contains(visibleAtPopup, "Macro"));
        EXPECT_TRUE(Contains(visibleAtPopup, "Copy"));
    }
}

TEST_F(MainWindowTest, NoButtonWithClickBlocksEveryMenu) {
    MakeWindow();
    // Once button 0 holds Copy, no button holds Click, so each of the ten clicks warns and none
    // opens the menu.
    AssignTemplate(form->Profiles(), 0, TemplateId::Copy);
    for (int n = 1; n <= 10; ++n)
        Click(ButtonPage(), QStringLiteral("Btn%1").arg(n));
    EXPECT_EQ(popups, 0);
    EXPECT_EQ(messages.size(), 10u);
}

TEST_F(MainWindowTest, ChoosingAFunctionReplacesTheRecordAndKeepsTheDetails) {
    MakeWindow();
    // The record's details are given a name first, to show that choosing a function replaces only
    // the function part.
    ButtonSlot slot = Shown().Button(1);
    slot.details.SetName(QStringLiteral("old macro"));
    Shown().SetButton(1, slot);

    popupChoice = QStringLiteral("Copy");
    Click(ButtonPage(), "Btn2");
    EXPECT_EQ(Caption(ButtonPage(), "Btn2"), "Copy");
    EXPECT_EQ(Shown().Button(1).function, FunctionTemplate(TemplateId::Copy));
    EXPECT_EQ(Shown().Button(1).details.Name(), "old macro");

    // Button 2 gave up Click, so button 1 is the only one and stays protected;
    // giving button 2 Click again frees button 1.
    Click(ButtonPage(), "Btn1");
    EXPECT_EQ(messages.size(), 1u);
    // The test uses this entry to give Click back to button 2, after which button 1 can be changed
    // without a warning.
    popupChoice = QStringLiteral("MouseBtnLeft");
    Click(ButtonPage(), "Btn2");
    popupChoice = QStringLiteral("Paste");
    Click(ButtonPage(), "Btn1");
    EXPECT_EQ(Caption(ButtonPage(), "Btn1"), "Paste");
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainWindowTest, DialogEntriesStartFromTheSlotOrTheTemplate) {
    MakeWindow();
    // Without the assignment dialog the entries change nothing. The window
    // wires the real, modal dialog; take it out so nothing waits for a user.
    dialogs.assignment = nullptr;
    const ButtonSlot before = Shown().Button(5);
    popupChoice = QStringLiteral("HotKey");
    Click(ButtonPage(), "Btn6");
    EXPECT_EQ(Shown().Button(5), before);

    std::vector<ButtonSlot> seen;
    DialogResult answer = DialogResult::Cancel;
    // The hook changes the slot it is handed. Whether those changes are kept depends only on the
    // answer it returns.
    dialogs.assignment = [&](AssignmentDialogKind kind, const QString& skin, ButtonSlot& slot) {
        EXPECT_EQ(kind, AssignmentDialogKind::ComboKey);
        EXPECT_EQ(skin, "skin_combo.ini");
        seen.push_back(slot);
        slot.details.SetComboFlag(ComboFlag::Ctrl, true);
        AppendEvent(slot.function, 3, true);
        return answer;
    };
    Click(ButtonPage(), "Btn6"); // cancelled: nothing changes
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].function, FunctionTemplate(TemplateId::HotKey)); // ALT is not a combo
    EXPECT_EQ(Shown().Button(5), before);

    answer = DialogResult::Ok;
    Click(ButtonPage(), "Btn6");
    const ButtonSlot combo = Shown().Button(5);
    // Only the function index is compared, because the appended event changes the function record
    // itself.
    EXPECT_EQ(combo.function.FunctionIndex(), FunctionTemplate(TemplateId::HotKey).FunctionIndex());
    EXPECT_TRUE(combo.details.ComboFlagSet(ComboFlag::Ctrl));

    // A button that already holds a combo key opens with its own settings.
    Click(ButtonPage(), "Btn6");
    // Every click calls the hook once, so the third call is seen[2]. It receives the stored combo,
    // not the HotKey template.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], combo);
}

TEST_F(MainWindowTest, MenuEntriesNameTheirTemplatesFunction) {
    // Each entry's caption is the language item of the function it assigns,
    // except the macro entries, which open the dialog for a named macro.
    for (const FunctionMenuEntry& entry : FunctionMenuEntries()) {
        // Entries with no template (negative index) are skipped, and so are the macro dialogs,
        // whose captions do not name the template's function.
        if (entry.templateIndex < 0 || entry.dialog == AssignmentDialogKind::MacroManager ||
            entry.dialog == AssignmentDialogKind::MacroSelect)
            continue;
        const FunctionRecord& templ =
            FunctionTemplate(static_cast<TemplateId>(entry.templateIndex));
        EXPECT_EQ(templ.FunctionIndex(), entry.captionItem) << entry.name;
        // A negative onlyButton means the entry is offered on every button.
        if (entry.onlyButton >= 0) {
            EXPECT_EQ(NativeButtonOf(static_cast<TemplateId>(entry.templateIndex)),
                      entry.onlyButton);
        }
    }
}

TEST_F(MainWindowTest, MenuItemsTakeTheWidthOfTheItemTheyOpenFrom) {
    MakeWindow();
    // popupChoice is empty, so the menu opens on Btn2 and is dismissed; what stays behind is the
    // measure taken from Btn2.
    Click(ButtonPage(), "Btn2");
    int width = 0;
    int height = 7;
    // Items are measured as the item width minus 19 and a height of 19. For a 150-wide item that
    // gives width 131. Separators keep whatever height is passed in, 7 here.
    form->MenuItemMeasure(false, width, height);
    EXPECT_EQ(width, ButtonPage().FindButton("Btn2")->Area.Rect.Width() - 19);
    EXPECT_EQ(height, 19);
    height = 7;
    form->MenuItemMeasure(true, width, height);
    EXPECT_EQ(height, 7); // separators keep their height
    EXPECT_EQ(minWidthAtPopup, ButtonPage().FindButton("Btn2")->Area.Rect.Width() -
                                   menu_metrics::kCheckWidth - 2 * menu_metrics::kFrameWidth + 1)
        << "the skinned menu opens as wide as the item";
}

// A menu of another window (the dialog's macro names) opened below an item
// takes the same plain item sizes and skinned width as the page's menus.
TEST_F(MainWindowTest, AnotherWindowsMenuOpensAsWideAsItsItem) {
    MakeWindow();
    QMenu names;
    names.addAction(QStringLiteral("rec"));
    const QStyle* before = names.style();
    // 150 plays the role of the item width. The menu's style changes, which shows the window has
    // taken the menu over.
    form->PopupAtPoint(names, QPoint(10, 10), 150);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(minWidthAtPopup, 150 - menu_metrics::kCheckWidth - 2 * menu_metrics::kFrameWidth + 1);
    EXPECT_NE(names.style(), before) << "the plain menus' item sizes apply to it";
    int width = 0;
    int height = 0;
    form->MenuItemMeasure(false, width, height);
    EXPECT_EQ(width, 150 - 19);
    EXPECT_EQ(height, 19);
}

// ---------------------------------------------------------------------------
// DPI and lighting page

TEST_F(MainWindowTest, StageCheckBoxesEnableSelectorsOnBothPages) {
    MakeWindow();
    // Stages are counted from 0, so stage 1 is the second one: DPICheck2 and Mode2. DPICheck3 is
    // stage 2.
    ASSERT_EQ(Shown().CurrentStage(), 1);
    Click(DpiPage(), "DPICheck3");
    EXPECT_FALSE(Shown().Stage(2).Enabled());
    EXPECT_FALSE(Enabled(DpiPage(), "Mode3"));
    EXPECT_FALSE(Enabled(ButtonPage(), "Mode3"));
    Click(DpiPage(), "DPICheck3");
    EXPECT_TRUE(Enabled(DpiPage(), "Mode3"));
    EXPECT_TRUE(Enabled(ButtonPage(), "Mode3"));

    // The active stage's box is ticked and cannot be clicked off.
    EXPECT_TRUE(DpiPage().IsChecked("DPICheck2"));
    EXPECT_FALSE(Enabled(DpiPage(), "DPICheck2"));
    // Clicking the active stage's disabled box changes nothing; the stage stays enabled.
    Click(DpiPage(), "DPICheck2");
    EXPECT_TRUE(Shown().Stage(1).Enabled());

    // A selector on the button page switches the active stage (Mode5 is stage 4), and the DPI page
    // follows.
    Click(ButtonPage(), "Mode5");
    EXPECT_EQ(Shown().CurrentStage(), 4);
    EXPECT_TRUE(DpiPage().IsChecked("Mode5"));
    EXPECT_FALSE(DpiPage().IsChecked("Mode2"));
}

TEST_F(MainWindowTest, DpiSpinChangesTheValueAndMakesTheStageActive) {
    MakeWindow();
    // The record is edited directly, so the pages are refreshed to show it before the click.
    Shown().SetCurrentStage(0);
    form->RefreshPages();
    // Points at 0.95 and 0.2 lie in the spin's upper right part, which steps the value up. Each
    // step adds one to DpiIndex, and 3 shows as 3000.
    ClickAt(DpiPage(), "DPI2", 0.95, 0.2); // up: 1000 -> 2000
    ClickAt(DpiPage(), "DPI2", 0.95, 0.2); // up: 2000 -> 3000
    EXPECT_EQ(Shown().Stage(1).DpiIndex(), 3);
    EXPECT_EQ(Caption(DpiPage(), "DPI2"), "3000");
    // Spinning stage 1's value makes that stage the active one.
    EXPECT_EQ(Shown().CurrentStage(), 1);
    EXPECT_TRUE(DpiPage().IsChecked("Mode2"));
}

TEST_F(MainWindowTest, SwatchesFollowTheIndicatorMode) {
    MakeWindow();
    auto swatch = [&](const char* name) {
        return DpiPage().FindButton(name)->SwatchColour;
    };
    // Off: profile colours and "ProfileN" labels; profile 1 (index 1) is green.
    EXPECT_EQ(Caption(DpiPage(), "DPIColorMode1"), "Profile1");
    EXPECT_EQ(Caption(DpiPage(), "DPIColorCaption"), "PROFILE COLOR");
    EXPECT_EQ(swatch("DPIColor2"), MakeColour24(0, 255, 0));
    // Clicking the indicator item turns the setting on (1), and the labels, the caption and the
    // swatches switch to the stages.
    Click(DpiPage(), "BreathLightFunc");
    EXPECT_EQ(Settings().dpiIndicator, 1);
    EXPECT_EQ(Caption(DpiPage(), "DPIColorMode1"), "DPI1");
    EXPECT_EQ(Caption(DpiPage(), "DPIColorCaption"), "DPI COLOR");
    EXPECT_EQ(swatch("DPIColor1"), MakeColour24(255, 0, 0));
    // The current colour shows the active stage (1: orange).
    EXPECT_EQ(ButtonPage().FindButton("BreathLightColor")->SwatchColour,
              MakeColour24(255, LevelToComponent(4), 0));
}

TEST_F(MainWindowTest, ColourDialogStoresLevelsAndCancelKeepsThem) {
    MakeWindow();
    const ColourLevels before = form->Profiles().Profile(1).ProfileColour();
    // nullopt stands for a cancelled dialog. The dialog is offered the profile's current colour,
    // green.
    colourAnswer = std::nullopt;
    Click(DpiPage(), "DPIColor2");
    EXPECT_EQ(colourAsked, QColor(0, 255, 0));
    EXPECT_EQ(form->Profiles().Profile(1).ProfileColour(), before);

    // Levels are truncated. 255 gives 9 and 254 gives 8, and 28 gives 0 while 29 gives 1, so (255,
    // 29, 254) is stored as {9, 1, 8}.
    colourAnswer = QColor(28, 28, 28); // every channel below one level step
    Click(DpiPage(), "DPIColor2");
    EXPECT_EQ(form->Profiles().Profile(1).ProfileColour(), (ColourLevels{0, 0, 0}));
    EXPECT_EQ(DpiPage().FindButton("DPIColor2")->SwatchColour, kBlack);

    // With the indicator on the swatch edits a stage of the shown profile.
    MutableSettings().dpiIndicator = 1;
    colourAnswer = QColor(255, 29, 254);
    Click(DpiPage(), "DPIColor4");
    EXPECT_EQ(Shown().Stage(3).Colour(), (ColourLevels{9, 1, 8}));
}

TEST_F(MainWindowTest, ReportRateRadioShowsAndStoresCodes) {
    MakeWindow();
    // 3 is not a code any radio stores, and the page shows it as 500 Hz. The codes the radios
    // store are 4 for 500 Hz and 8 for 1000 Hz.
    Shown().SetReportRate(3); // unknown code: shown as 500 Hz
    form->RefreshPages();
    EXPECT_TRUE(ButtonPage().IsChecked("500Hz"));
    Click(ButtonPage(), "1000Hz");
    EXPECT_EQ(Shown().ReportRate(), 8);
    Click(ButtonPage(), "500Hz");
    EXPECT_EQ(Shown().ReportRate(), 4);
}

TEST_F(MainWindowTest, LightLevelAndBreathSpeedKeepSliderAndRadioTogether) {
    MakeWindow();
    Click(DpiPage(), "LightLv2");
    EXPECT_EQ(Shown().Brightness(), 2);
    EXPECT_EQ(DpiPage().FindButton("Light")->SliderValue, 2);
    SkinControl& slider = *DpiPage().FindButton("Light");
    // After the slider is set directly, it is passed to DpiPageEvent, and both the radio and the
    // record follow the slider.
    DpiPage().SetSliderValue("Light", 3);
    form->DpiPageEvent(DpiPage(), slider);
    EXPECT_TRUE(DpiPage().IsChecked("LightLv3"));
    EXPECT_EQ(Shown().Brightness(), 3);

    Click(DpiPage(), "BreathSpeed1");
    EXPECT_EQ(Shown().BreathSpeed(), 1);
    EXPECT_EQ(DpiPage().FindButton("Breath Speed")->SliderValue, 1);
    Click(DpiPage(), "Standard Mode");
    EXPECT_EQ(Shown().LightMode(), 0);
}

TEST_F(MainWindowTest, StageReportFromTheMouseMovesTheSelection) {
    MakeWindow();
    form->ShowMainWindow(true, false);
    ASSERT_EQ(Shown().CurrentStage(), 1);
    // The report comes through the simulated receiver and is handled asynchronously, so the test
    // waits for the stage to change.
    receiver->SendInputReport(SimMouse::InputReport(0x76, 3));
    ASSERT_TRUE(WaitFor([&] { return Shown().CurrentStage() == 3; }));
    EXPECT_TRUE(DpiPage().IsChecked("Mode4"));
    EXPECT_TRUE(ButtonPage().IsChecked("Mode4"));
    // The new active stage's box cannot be clicked off, so it is disabled.
    EXPECT_FALSE(Enabled(DpiPage(), "DPICheck4"));
}

// ---------------------------------------------------------------------------
// Pointer settings

TEST_F(MainWindowTest, PointerControlsShowAndStoreTheProfileValues) {
    MakeWindow();
    auto spin = [&](const char* name) {
        return ButtonPage().FindButton(name)->SpinValue;
    };
    // These are the shown values of a new profile: pointer speed 0, double click 5, scroll 3.
    EXPECT_EQ(spin("Spin Pointer Speed"), 0);
    EXPECT_EQ(spin("Spin Double Click Speed"), 5);
    EXPECT_EQ(spin("Spin scroll speed"), 3);

    Shown().SetPointerSpeed(5);
    Shown().SetDoubleClickTime(899);
    form->RefreshPages();
    // The shown values are not the stored ones. A stored speed of 5 shows as -2, and a stored
    // double-click time of 899 shows as 9.
    EXPECT_EQ(spin("Spin Pointer Speed"), -2);
    EXPECT_EQ(ButtonPage().FindButton("Slider Pointer Speed")->SliderValue, -2);
    EXPECT_EQ(spin("Spin Double Click Speed"), 9);

    ClickAt(ButtonPage(), "Spin Pointer Speed", 0.95, 0.2); // -2 -> -1
    // One step up from -2 stores 8, so one spin step is three stored units here. The slider
    // follows the spin.
    EXPECT_EQ(Shown().PointerSpeed(), 8);
    EXPECT_EQ(ButtonPage().FindButton("Slider Pointer Speed")->SliderValue, -1);

    ButtonPage().SetSliderValue("Scroll speed", 7);
    // Setting a slider does not update the record; the test passes it to ButtonPageEvent, the same
    // way the DPI page's slider is handled.
    form->ButtonPageEvent(ButtonPage(), *ButtonPage().FindButton("Scroll speed"));
    EXPECT_EQ(Shown().WheelLines(), 7);
    EXPECT_EQ(spin("Spin scroll speed"), 7);

    ButtonPage().SetSliderValue("Slider Double Click Speed", 9);
    form->ButtonPageEvent(ButtonPage(), *ButtonPage().FindButton("Slider Double Click Speed"));
    // Slider value 9 is stored as 900, one hundred per step.
    EXPECT_EQ(Shown().DoubleClickTime(), 900);
}

TEST_F(MainWindowTest, WheelPageFollowsTheOnePageBox) {
    MakeWindow();
    EXPECT_FALSE(ButtonPage().IsChecked("Radio one page"));
    EXPECT_TRUE(ButtonPage().IsChecked("Radio scrollspeed_ON_OFF"));
    // The two radios exclude each other: choosing one page stores 1 and clears the line-wise
    // radio.
    Click(ButtonPage(), "Radio one page");
    EXPECT_EQ(Shown().WheelPage(), 1);
    EXPECT_FALSE(ButtonPage().IsChecked("Radio scrollspeed_ON_OFF"));
    // The line-wise choice stores what the one-page box shows at that moment.
    Click(ButtonPage(), "Radio scrollspeed_ON_OFF");
    EXPECT_EQ(Shown().WheelPage(), 1);
    Click(ButtonPage(), "Enhance pointer precision");
    EXPECT_EQ(Shown().PointerPrecision(), 1);
}

// ---------------------------------------------------------------------------
// Languages

TEST_F(MainWindowTest, ChoosingTurkishSwitchesEveryCaptionAndIsStored) {
    MakeWindow();
    QAction* turkish = nullptr;
    // Each language action carries its setting number in data(), and that is how Turkish is found.
    for (QAction* action : form->LanguageMenu()->actions())
        if (action->data().toInt() == LanguageSettingTurkish)
            turkish = action;
    ASSERT_NE(turkish, nullptr);
    EXPECT_EQ(turkish->text(), QString::fromUtf8("Türkçe"));

    form->LanguageMenuClick(turkish);
    EXPECT_EQ(Settings().language, LanguageSettingTurkish);
    // The choice is written to config.ini at once, under Setting/Language.
    EXPECT_EQ(ConfigValue("Language"), "6");
    EXPECT_EQ(Caption(Frame(), "Language"),
              LanguageTextOf(LanguageList::Turkish, Lang::LanguageName));
    EXPECT_EQ(Caption(Frame(), "BUTTON_APPLY"), LanguageTextOf(LanguageList::Turkish, Lang::Apply));
    EXPECT_EQ(Caption(ButtonPage(), "Btn1"), LanguageTextOf(LanguageList::Turkish, Lang::Click));
    EXPECT_EQ(Caption(DpiPage(), "DPIColorMode2"),
              LanguageTextOf(LanguageList::Turkish, Lang::Profile) + "2");
    // Words that stood in the pictures are captions now, and switch too.
    const struct {
        Skin* skin;
        const char* item;
        int text;
    } words[] = {{&ButtonPage(), "Radio scrollspeed_ON_OFF", Lang::ScrollLines},
                 {&ButtonPage(), "Radio one page", Lang::ScrollOnePage},
                 {&DpiPage(), "Standard Mode", Lang::LightSteady},
                 {&DpiPage(), "Breath Mode", Lang::LightBreath}};
    for (const auto& w : words)
        EXPECT_EQ(Caption(*w.skin, QLatin1String(w.item)),
                  LanguageTextOf(LanguageList::Turkish, w.text))
            << w.item;
    // The menu keeps naming each language in its own words.
    EXPECT_EQ(form->LanguageMenu()->actions().constFirst()->text(), "English");

    // Choosing the language already set writes nothing.
    QFile::remove(homePath + QStringLiteral("config.ini"));
    form->LanguageMenuClick(turkish);
    EXPECT_FALSE(QFileInfo::exists(homePath + QStringLiteral("config.ini")));
}

TEST_F(MainWindowTest, LanguageButtonOpensTheMenuAndSwitches) {
    MakeWindow();
    // The language menu's entries are matched by object name; LanguageTurkey is the Turkish one.
    popupChoice = QStringLiteral("LanguageTurkey");
    Click(Frame(), "Language");
    EXPECT_EQ(popups, 1);
    // Exactly the two offered languages are visible, English first.
    EXPECT_EQ(visibleAtPopup, (std::vector<QString>{"LanguageEng", "LanguageTurkey"}));
    EXPECT_EQ(Settings().language, LanguageSettingTurkish);
    EXPECT_EQ(Caption(ButtonPage(), "Btn2"),
              LanguageTextOf(LanguageList::Turkish, Lang::RightClick));
}

// ---------------------------------------------------------------------------
// Profile commands

TEST_F(MainWindowTest, ProfileTabsChangeTheShownProfileOnly) {
    MakeWindow();
    const int current = form->Profiles().CurrentProfile();
    // The Profile3 tab is index 2. Clicking it changes only the profile shown; the current profile
    // stays as it was.
    Click(Frame(), "Profile3");
    EXPECT_EQ(form->Profiles().ShownProfile(), 2);
    EXPECT_EQ(form->Profiles().CurrentProfile(), current);
    EXPECT_TRUE(Frame().IsChecked("Profile3"));
    // Profile 3's own colour (cyan) is on the current-colour swatch.
    EXPECT_EQ(ButtonPage().FindButton("BreathLightColor")->SwatchColour, MakeColour24(0, 255, 255));
}

TEST_F(MainWindowTest, ResetAsksAndOnlyOkResetsSavesAndApplies) {
    MakeWindow();
    Click(Frame(), "Profile3");
    Shown().SetName(QStringLiteral("Mine"));
    Shown().SetReportRate(8);
    messageAnswer = DialogResult::Cancel;
    // A Cancel answer must leave the edits to profile 3 in place.
    Click(Frame(), "Reset");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].skin, "skin_message.ini");
    EXPECT_EQ(messages[0].title, LanguageText(Lang::ResetTitle));
    EXPECT_EQ(messages[0].message, LanguageText(Lang::ResetQuestion));
    EXPECT_EQ(messages[0].second, LanguageText(Lang::SaveBeforeReset));
    EXPECT_EQ(Shown().Name(), "Mine");

    // Profile 0 is edited as well, to check that a reset saves the other profiles as they stand.
    form->Profiles().Profile(0).SetName(QStringLiteral("Edited"));
    messageAnswer = DialogResult::Ok;
    Click(Frame(), "Reset");
    // OK restores the factory record: the name Default3 and 125 Hz. It also makes profile 3
    // current, writes its file and stores CurrentProfile 2.
    EXPECT_EQ(Shown().Name(), "Default3");
    EXPECT_EQ(form->Profiles().CurrentProfile(), 2);
    EXPECT_TRUE(ButtonPage().IsChecked("125Hz"));
    const ProfileFileContent file = ReadProfileFile(ProfileFilePath(homePath, 2));
    ASSERT_EQ(file.status, ProfileFileStatus::Valid);
    EXPECT_EQ(file.record->Name(), "Default3");
    // The other profiles are saved as they are, edits included.
    EXPECT_EQ(ReadProfileFile(ProfileFilePath(homePath, 0)).record->Name(), "Edited");
    EXPECT_EQ(ConfigValue("CurrentProfile"), "2");
}

TEST_F(MainWindowTest, LoadOfADamagedFileChangesNothing) {
    MakeWindow();
    const ProfileRecord before = Shown();
    fileAnswer = homePath + QStringLiteral("damaged.pro");
    ProfileRecord other = FactoryProfile(4);
    other.SetName(QStringLiteral("Other"));
    ASSERT_TRUE(WriteProfileFile(fileAnswer, other));
    QFile file(fileAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // One byte in the middle of the written file is overwritten, so the file still exists but no
    // longer reads as valid.
    file.seek(100);
    file.write("x"); // the checksum no longer matches
    file.close();
    Click(Frame(), "Load");
    EXPECT_EQ(Shown(), before);

    fileAnswer = homePath + QStringLiteral("good.pro");
    ASSERT_TRUE(WriteProfileFile(fileAnswer, other));
    Click(Frame(), "Load");
    EXPECT_EQ(Shown().Name(), "Other");
    // Loading puts the file's colour on the page at once.
    EXPECT_EQ(ButtonPage().FindButton("BreathLightColor")->SwatchColour, MakeColour24(255, 0, 0));

    // An empty file answer stands for a cancelled dialog, and the loaded profile stays.
    fileAnswer.clear(); // cancelled dialog
    Click(Frame(), "Load");
    EXPECT_EQ(Shown().Name(), "Other");
}

TEST_F(MainWindowTest, SaveWritesTheShownProfile) {
    MakeWindow();
    Shown().SetBrightness(1);
    fileAnswer = homePath + QStringLiteral("saved.pro");
    // The file written is the one the dialog answered, and it holds the shown profile's edit.
    Click(Frame(), "Save");
    const ProfileFileContent file = ReadProfileFile(fileAnswer);
    ASSERT_EQ(file.status, ProfileFileStatus::Valid);
    EXPECT_EQ(file.record->Brightness(), 1);
}

TEST_F(MainWindowTest, ApplyUploadsTheShownProfileWithTheWindowLocked) {
    MakeWindow();
    std::vector<bool> locks;
    bool lockedDuringUpload = false;
    // The window has to be locked while the signal reports true; the sequence true, false shows it
    // locks and unlocks once.
    QObject::connect(form.get(), &MainWindow::UiLockChanged, [&](bool locked) {
        locks.push_back(locked);
        if (locked)
            lockedDuringUpload = form->UiLocked();
    });
    popupChoice = QStringLiteral("Copy");
    Click(ButtonPage(), "Btn7");
    Click(Frame(), "BUTTON_APPLY");
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(lockedDuringUpload);
    EXPECT_FALSE(form->UiLocked());
    // Button index 6 (Btn7) got Copy, which reaches the mouse as a sequence program and is also
    // written to the profile's file.
    EXPECT_EQ(receiver->Mouse().Button(6).kind, SimButtonProgram::Kind::Sequence);
    const ProfileFileContent file =
        ReadProfileFile(ProfileFilePath(homePath, form->Profiles().ShownProfile()));
    ASSERT_EQ(file.status, ProfileFileStatus::Valid);
    EXPECT_EQ(file.record->Button(6).function, FunctionTemplate(TemplateId::Copy));
}

TEST_F(MainWindowTest, ApplyOfAProfileWithoutClickWarnsAndSendsNothing) {
    MakeWindow();
    // Editing cannot get here, a loaded or stored file can.
    AssignTemplate(form->Profiles(), 0, TemplateId::Copy);
    const ProfileRecord unsent = Shown();
    const qsizetype logBefore = sim.Log().size();
    std::vector<bool> locks;
    QObject::connect(form.get(), &MainWindow::UiLockChanged,
                     [&](bool locked) { locks.push_back(locked); });
    Click(Frame(), "BUTTON_APPLY");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].skin, "skin_message_hint.ini");
    EXPECT_EQ(messages[0].message, LanguageText(Lang::ClickRuleWarning));
    // The simulated controller logs nothing new, so nothing was sent to the mouse, and the window
    // was never locked.
    EXPECT_EQ(sim.Log().size(), logBefore);
    EXPECT_TRUE(locks.empty());
    EXPECT_EQ(Shown(), unsent); // the edit stays for the user to put right
    const ProfileFileContent file =
        ReadProfileFile(ProfileFilePath(homePath, form->Profiles().ShownProfile()));
    ASSERT_EQ(file.status, ProfileFileStatus::Valid);
    // The file still holds Click on button 0, so a refused Apply saves nothing either.
    EXPECT_EQ(file.record->Button(0).function.FunctionIndex(), FunctionIndexClick);
}

TEST_F(MainWindowTest, ApplyThatCannotSaveUploadsAndTellsTheUserOnce) {
    MakeWindow();
    // The profiles' folder is taken by a regular file: no profile file can be written.
    QDir(homePath + "config").removeRecursively();
    QFile blocker(homePath + "config");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unsaved = "could not save " + homePath + "config/Default1.pro";
    popupChoice = QStringLiteral("Copy");
    Click(ButtonPage(), "Btn7");
    testing::internal::CaptureStderr();
    Click(Frame(), "BUTTON_APPLY");
    // The upload, the unlock and the message may arrive through events, so the test waits until
    // all three are seen.
    const bool uploaded = WaitFor([&] {
        return receiver->Mouse().Button(6).kind == SimButtonProgram::Kind::Sequence &&
               !form->UiLocked() && !messages.empty();
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(uploaded);
    EXPECT_NE(log.find(unsaved.toStdString()), std::string::npos) << log;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].skin, "skin_message_hint.ini");
    EXPECT_EQ(messages[0].message, unsaved);

    // A handed-over command's failed save is told to whoever sent it, not
    // to the user at the window.
    testing::internal::CaptureStderr();
    // The select command is handed over as if from another instance; its status 1 and text carry
    // the save failure.
    const InstanceCommandAnswer answer =
        RunInstanceCommand(form->Session(), {"select", homePath, "2"});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.status, 1) << answer.text.toStdString();
    EXPECT_TRUE(answer.text.contains(QLatin1String("could not save ") + homePath + "config/"))
        << answer.text.toStdString();
    // Events are processed twice so that any message queued by the command would arrive before the
    // count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainWindowTest, CancelDropsEditsWhenTheWindowOpensAgain) {
    MakeWindow();
    form->ShowMainWindow(true, false);
    Click(Frame(), "Profile2");
    Shown().SetBrightness(0);
    Click(Frame(), "BUTTON_CANCEL");
    EXPECT_FALSE(form->isVisible());
    // Cancel drops the edit, so reopening shows the current profile, index 0, and profile 1's
    // stored brightness of 2.
    form->ShowMainWindow(true, false);
    EXPECT_EQ(form->Profiles().ShownProfile(), 0); // the current profile again
    EXPECT_EQ(form->Profiles().Profile(1).Brightness(), 2);
}

TEST_F(MainWindowTest, ADialogBelongsToTheProfileItWasOpenedFor) {
    MakeWindow();
    form->ShowMainWindow(true, false);
    // Profile 1 is shown; while the combination dialog for its button 6 is
    // open, a handed-over `profile select 3` runs inside the dialog's wait.
    const ButtonSlot third = form->Profiles().Profile(2).Button(5);
    InstanceCommandAnswer during;
    dialogs.assignment = [&](AssignmentDialogKind, const QString&, ButtonSlot& slot) {
        // The command runs while the dialog is still open and switches the shown profile to index
        // 2.
        during = RunInstanceCommand(form->Session(), {"select", homePath, "3"});
        slot.details.SetComboFlag(ComboFlag::Ctrl, true);
        AppendEvent(slot.function, 3, true);
        return DialogResult::Ok;
    };
    popupChoice = QStringLiteral("HotKey");
    Click(ButtonPage(), "Btn6");
    EXPECT_EQ(during.status, 0) << during.text.toStdString();
    EXPECT_EQ(form->Profiles().ShownProfile(), 2);
    // The dialog's result lands on profile 0, where it was opened. Profile 2 is untouched, and
    // only profile 0 is marked unsaved.
    EXPECT_TRUE(form->Profiles().Profile(0).Button(5).details.ComboFlagSet(ComboFlag::Ctrl))
        << "OK changes the profile the dialog was opened for";
    EXPECT_EQ(form->Profiles().Profile(2).Button(5), third);
    EXPECT_TRUE(form->Profiles().HasUnsavedChanges(0));
    EXPECT_FALSE(form->Profiles().HasUnsavedChanges(2));
}

TEST_F(MainWindowTest, EditsThatAreNotAppliedReachNeitherTheMouseNorTheSession) {
    MakeWindow();
    form->ShowMainWindow(true, false);
    Click(Frame(), "BUTTON_APPLY");
    const int shown = form->Profiles().ShownProfile();
    const uint8_t applied = Shown().ReportRate();
    // Changed after the Apply, while the settings are still repeated until
    // the mouse confirms them; the tick after that sends the real rate.
    Click(ButtonPage(), applied == 8 ? "250Hz" : "1000Hz");
    const auto finalSettings = [&] {
        QStringList sent;
        for (const QString& line : sim.Log())
            if (line.startsWith(QLatin1String("out 05 31")))
                sent << line;
        return sent;
    };
    const qsizetype before = finalSettings().size();
    ASSERT_TRUE(WaitFor([&] { return finalSettings().size() > before; }, 6000));
    // After a new settings line arrives, the mouse still holds the applied rate and the session's
    // record still holds it too. The edit stays marked unsaved in both the window and the session.
    EXPECT_EQ(receiver->Mouse().ReportRate(), applied) << finalSettings().join(u'|').toStdString();
    EXPECT_EQ(form->Session().Profiles().Profile(shown).ReportRate(), applied);
    EXPECT_TRUE(form->Profiles().HasUnsavedChanges(shown));
    EXPECT_TRUE(form->Session().HoldsUnsavedChanges(shown));
}

TEST_F(MainWindowTest, AProfileChangedOutsideIsTakenInOrLeftToTheUser) {
    MakeWindow();
    form->ShowMainWindow(true, false);
    const auto writeRate = [&](int index, uint8_t rate) {
        ProfileRecord record = *ReadProfileFile(ProfileFilePath(homePath, index)).record;
        record.SetReportRate(rate);
        ASSERT_TRUE(WriteProfileFile(ProfileFilePath(homePath, index), record));
    };
    // Without unsaved changes the window follows the file.
    writeRate(1, 2);
    form->Session().TakeOutsideChanges();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Profiles().Profile(1).ReportRate(), 2);

    // With them the user is asked: Cancel keeps the window's, OK takes the file's.
    Shown().SetBrightness(0);
    writeRate(0, 4);
    messageAnswer = DialogResult::Cancel;
    form->Session().TakeOutsideChanges();
    ASSERT_EQ(messages.size(), 1u);
    // The message counts profiles from 1, so index 0 is named "profile 1".
    EXPECT_TRUE(messages[0].message.contains(QLatin1String("profile 1")))
        << messages[0].message.toStdString();
    // Cancel keeps the window's edit and ignores the file's rate.
    EXPECT_EQ(Shown().Brightness(), 0);
    EXPECT_NE(Shown().ReportRate(), 4);
    writeRate(0, 2);
    messageAnswer = DialogResult::Ok;
    form->Session().TakeOutsideChanges();
    ASSERT_EQ(messages.size(), 2u);
    // OK takes the file's rate, drops the brightness edit and clears the unsaved mark.
    EXPECT_EQ(Shown().ReportRate(), 2);
    EXPECT_NE(Shown().Brightness(), 0);
    EXPECT_FALSE(form->Profiles().HasUnsavedChanges(0));
}

} // namespace
} // namespace halvorn::test
