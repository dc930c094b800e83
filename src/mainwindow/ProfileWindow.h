#pragma once
// The profile window: a modal, skinned window that edits a profile's name
// and its game program. The game is chosen with a file chooser, from the
// programs that have windows open now, or by clicking the game's window; it
// also says whether game switching can see the program in front on this
// desktop.

#include "skinhost/DialogResult.h"
#include "skinhost/ModalWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;

namespace halvorn {

class FrontProgramSource;

class Skin;
class SkinControl;
class SkinHostWidget;

struct ProfileWindowServices {
    // The skin descriptions and pictures, with a trailing '/'.
    QString skinsFolder;
    // The window it is placed over and kept above; null centres it.
    QWidget* mainWindow = nullptr;
    // The notice box: skin description, message, title, second line.
    std::function<DialogResult(const QString& skin, const QString& message, const QString& title,
                               const QString& second)>
        MessageBox;
    // The file chooser, starting at a path; empty when cancelled. Null uses
    // the desktop's.
    std::function<QString(const QString& start)> ChooseFile;
    // Where the program in front comes from; null where no source sees it,
    // `sourceProblem` then says why.
    FrontProgramSource* source = nullptr;
    QString sourceProblem;
};

class ProfileWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProfileWindow(ProfileWindowServices services, QWidget* parent = nullptr);
    ~ProfileWindow() override;

    // Shows the window on a profile's name and game and waits: true when the
    // user confirmed with values that fit (name and game then hold them).
    bool Run(int profile, QString& name, QString& game);

    // Run in its steps, for tests: Open builds and shows the window (false
    // when the skin cannot be built), WaitForResult waits in a nested loop,
    // Close hides it and frees the skin; the result is 1 for OK, 2 otherwise.
    bool Open(int profile, const QString& name, const QString& game);
    int WaitForResult();
    int Close();
    void EndDialog(int result);
    int ModalResult() const { return modalResult_; }

    // The skin's event callback.
    void ButtonEvent(Skin& skin, SkinControl& control);
    // A game chosen in the file chooser: stored when it is a program,
    // otherwise the notice box says why.
    bool ChooseGame(const QString& path);
    // The program of a process becomes the game (the list, a picked window).
    bool TakeProgram(qint64 pid);
    // The next window that comes to the front is the game's.
    void StartPicking();
    bool Picking() const { return picking_; }
    void FillPrograms();

    Skin* WindowSkin() const { return skin_.get(); }
    QLineEdit* NameField() const { return name_; }
    QString GamePath() const { return game_; }
    QListWidget* ProgramList() const { return programs_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Notice(const QString& message);
    void ShowGame();
    void SetTexts();
    void PlaceWindow();
    bool PlaceControl(const QString& itemName, QWidget& control);

    ProfileWindowServices services_;
    std::unique_ptr<Skin> skin_;
    SkinHostWidget* host_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* gameField_ = nullptr;
    QListWidget* programs_ = nullptr;
    QString game_;
    int profile_ = 0;
    int modalResult_ = 0;
    bool picking_ = false;
    ModalWindow wait_;
};

} // namespace halvorn
