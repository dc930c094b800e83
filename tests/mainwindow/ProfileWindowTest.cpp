/*
 * Drives the profile window through the main window's Edit action and through the profile tabs'
 * menu, using a fake desktop whose window list holds one running `sleep` process and this program.
 * SetUp starts that process and gives its pid to the fake source. It builds the window with a
 * message box that records each message and answers Ok. It then sets up a profileWindow dialog
 * hook that opens the window, runs the test's `script` on it, waits for a result and copies the
 * name and game back only when that result is 1. The hook calls `script` between Open and
 * WaitForResult, so each test sets `script` before it clicks.
 */
#include "MainWindowFixture.h"

#include "games/FrontProgramSource.h"
#include "mainwindow/ProfileWindow.h"
#include "profiles/ProfileFiles.h"
#include "settings/Paths.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>

namespace halvorn::test {
namespace {

// A desktop with one other program's window open (a `sleep`) and ours.
class OneWindowSource : public FrontProgramSource {
public:
    bool Start() override { return true; }
    QString Name() const override { return QStringLiteral("test desktop"); }
    // Our own window is listed once and the other program's window twice, so the test that expects
    // exactly one list line checks two things: our program is left out, and two windows of one pid
    // make a single line.
    QList<FrontProgramWindow> OpenWindows() override {
        FrontProgramWindow other;
        other.pid = pid;
        other.title = QStringLiteral("Sleeper");
        // A 2×2 icon needs four ARGB pixels, one for each value below; the list test only checks
        // that the item's icon is not null.
        other.iconWidth = other.iconHeight = 2;
        other.icon = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        FrontProgramWindow ours;
        ours.pid = QCoreApplication::applicationPid();
        return {ours, other, other};
    }
    // Emits FrontProgramChanged with the given pid. The Pick test uses it to bring this process to
    // the front first and then `sleep`.
    void Front(qint64 front) { Q_EMIT FrontProgramChanged(front); }
    qint64 pid = 0;
};

class ProfileWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A real process that lives for 60 seconds, so the window can turn its pid into an
        // executable path; TearDown kills it and waits for it.
        other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(other.waitForStarted());
        source.pid = other.processId();
        MakeWindow();
        ProfileWindowServices services;
        services.skinsFolder = Folders().skins;
        services.mainWindow = form.get();
        services.MessageBox = [this](const QString& skin, const QString& message,
                                     const QString& title, const QString& second) {
            messages.push_back({skin, message, title, second});
            return DialogResult::Ok;
        };
        services.source = &source;
        window = std::make_unique<ProfileWindow>(services);
        // Records which profile was asked for, so the tabs' menu test can check the index.
        dialogs.profileWindow = [this](int profile, QString& name, QString& game) {
            openedFor = profile;
            if (!window->Open(profile, name, game))
                return false;
            script(*window);
            // Only result 1 counts as accepted; any other result leaves `name` and `game` as the
            // caller passed them, which is why Cancel changes nothing.
            const bool ok = window->WaitForResult() == 1;
            if (ok) {
                name = window->NameField()->text();
                game = window->GamePath();
            }
            // Close runs on both paths, so a later Edit in the same test can Open the window
            // again.
            window->Close();
            return ok;
        };
    }
    void TearDown() override {
        // The window is destroyed first, while the form and source it was given still exist.
        window.reset();
        other.kill();
        other.waitForFinished();
        MainWindowTest::TearDown();
    }

    QProcess other;
    OneWindowSource source;
    std::unique_ptr<ProfileWindow> window;
    std::function<void(ProfileWindow&)> script;
    int openedFor = -1;
};

TEST_F(ProfileWindowTest, NameAndGameFromTheListThePickAndTheChooser) {
    // canonicalFilePath resolves links, so the comparison still holds where the `sleep` found on
    // PATH is a link.
    const QString sleeper = QFileInfo(QStandardPaths::findExecutable("sleep")).canonicalFilePath();
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    // Opening for writing creates an empty file: it exists but is not a program, which is what
    // ChooseGame must refuse.
    QFile(notes).open(QIODevice::WriteOnly);
    script = [&](ProfileWindow& w) {
        // One line per program, ours left out.
        ASSERT_EQ(w.ProgramList()->count(), 1);
        EXPECT_TRUE(w.ProgramList()->item(0)->text().contains(sleeper));
        EXPECT_FALSE(w.ProgramList()->item(0)->icon().isNull());
        // Emitting the signal directly acts as a click on the only line.
        w.ProgramList()->itemClicked(w.ProgramList()->item(0));
        EXPECT_EQ(w.GamePath(), sleeper);

        Click(*w.WindowSkin(), QStringLiteral("BUTTON_Clear"));
        EXPECT_EQ(w.GamePath(), QString());
        EXPECT_FALSE(w.ChooseGame(notes)) << "not a program";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages.back().message.contains(QLatin1String("not a program")));
        EXPECT_EQ(w.GamePath(), QString());

        // Pick: our own window coming to the front is not the game.
        Click(*w.WindowSkin(), QStringLiteral("BUTTON_Pick"));
        EXPECT_TRUE(w.Picking());
        source.Front(QCoreApplication::applicationPid());
        EXPECT_TRUE(w.Picking());
        source.Front(other.processId());
        EXPECT_FALSE(w.Picking());
        EXPECT_EQ(w.GamePath(), sleeper);

        // A name with half a character is refused and the window stays.
        w.NameField()->setText(QStringLiteral("ab") + QChar(char16_t(0xD83C)));
        Click(*w.WindowSkin(), QStringLiteral("BUTTON_OK"));
        // ModalResult 0 means the window has not closed.
        EXPECT_EQ(w.ModalResult(), 0);
        EXPECT_TRUE(messages.back().message.contains(QLatin1String("half of a character")));
        w.NameField()->setText(QStringLiteral("Sniper"));
        Click(*w.WindowSkin(), QStringLiteral("BUTTON_OK"));
    };
    // Unsaved edits of the profile stay unsaved: only name and game are stored.
    const int32_t lines = Shown().WheelLines();
    // Picks a value other than the current one, stepping down at 9. The file read below must still
    // hold the old `lines`, which proves the window stored only name and game.
    Shown().SetWheelLines(lines == 9 ? 8 : lines + 1);
    Click(Frame(), QStringLiteral("Edit"));
    EXPECT_EQ(Shown().Name(), QStringLiteral("Sniper"));
    EXPECT_EQ(Shown().GamePathText(), sleeper);
    EXPECT_EQ(Caption(Frame(), QStringLiteral("Profile 1 name")), QStringLiteral("Sniper"));
    // Reads profile 0's file from disk, not the shown copy.
    const ProfileFileContent file = ReadProfileFile(ProfileFilePath(homePath, 0));
    ASSERT_TRUE(file.record);
    EXPECT_EQ(file.record->Name(), QStringLiteral("Sniper"));
    EXPECT_EQ(file.record->GamePathText(), sleeper);
    EXPECT_EQ(file.record->WheelLines(), lines);

    // Cancel changes nothing.
    script = [](ProfileWindow& w) {
        w.NameField()->setText(QStringLiteral("Other"));
        Click(*w.WindowSkin(), QStringLiteral("BUTTON_Clear"));
        Click(*w.WindowSkin(), QStringLiteral("BUTTON_CANCEL"));
    };
    Click(Frame(), QStringLiteral("Edit"));
    EXPECT_EQ(Shown().Name(), QStringLiteral("Sniper"));
    EXPECT_EQ(Shown().GamePathText(), sleeper);
}

TEST_F(ProfileWindowTest, TheProfileTabsMenuOpensItForThatProfile) {
    script = [](ProfileWindow& w) {
        Click(*w.WindowSkin(), QStringLiteral("BUTTON_CANCEL"));
    };
    QWidget* frame = form->findChild<QWidget*>(QStringLiteral("ImageConfig"));
    ASSERT_NE(frame, nullptr);
    // The centre of the Profile4 tab in frame coordinates; for example, left 10 and right 50 give
    // x 30.
    const SkinRect r = Frame().FindButton(QStringLiteral("Profile4"))->Area.Rect;
    const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Set before the event is sent, so the fixture's popup answers with the ProfileEdit entry.
    popupChoice = QStringLiteral("ProfileEdit");
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, frame->mapToGlobal(centre));
    QCoreApplication::sendEvent(frame, &event);
    EXPECT_EQ(popups, 1);
    // Profile4 is index 3, since profile indices here count from 0.
    EXPECT_EQ(openedFor, 3);
    EXPECT_EQ(form->Profiles().ShownProfile(), 0) << "the tab itself is not chosen";
}

} // namespace
} // namespace halvorn::test
