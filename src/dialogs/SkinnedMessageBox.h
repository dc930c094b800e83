#pragma once
// The skinned message box: questions and notices drawn by a skin description
// that decides the look and which buttons exist. Modal; the event loop keeps
// running while it is open, so timers and device events go on.

#include "skinhost/DialogResult.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace halvorn {

class SkinHostWidget;
class SkinItemKey;
class Skin;
class SkinControl;

class SkinnedMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit SkinnedMessageBox(QWidget* parent = nullptr);
    ~SkinnedMessageBox() override;

    SkinnedMessageBox(const SkinnedMessageBox&) = delete;
    SkinnedMessageBox& operator=(const SkinnedMessageBox&) = delete;

    // Shows the box built from `descriptionFile` of the skins folder with the
    // message, the title (language item "Warning!" when empty) and the second
    // line, and waits for the user. Ok, or Cancel for everything else (Cancel,
    // close, Escape); Cancel at once when the skin cannot be built, has no
    // picture or no button to answer with, or when a box is open already.
    // The box belongs to the program's modal window when one is open (the
    // dialog the question is asked from), else to `owner`, else to the
    // window set with SetCentreOver, and is kept above it. It is centred over
    // the main window (`owner`, the window set, else the top of the modal
    // window's parents) and kept on the screen; with none of them it is
    // centred on the primary screen. It never follows the active window, which may be any
    // of the program's windows, or none without a window manager.
    DialogResult ShowMessageBox(const QString& descriptionFile, const QString& message,
                                const QString& title, const QString& secondLine,
                                QWidget* owner = nullptr);

    // The folder the descriptions are read from; the program's skins folder
    // unless set.
    void SetSkinsFolder(const QString& folder) { skinsFolder_ = folder; }
    // The window a box without a modal window or owner is centred over.
    void SetCentreOver(QWidget* window) { centreOver_ = window; }

    // The skin of the open box; null while no box is open.
    Skin* WindowSkin() const { return skin_.get(); }
    SkinHostWidget* ImageHint() const { return imageHint_; }
    bool IsShowing() const { return showing_; }

private:
    void ButtonEvent(SkinControl& button);
    // The window the box is shown over and blocks; null when none is shown.
    QWidget* OwnerWindow(QWidget* owner) const;
    QWidget* CentreWindow(QWidget* owner, QWidget* above) const;

    SkinHostWidget* imageHint_ = nullptr;
    // The answering items for the keyboard: Tab moves between them, Space or
    // Return answers with the one that has the focus.
    std::vector<SkinItemKey*> answerKeys_;
    std::unique_ptr<Skin> skin_;
    QString skinsFolder_;
    QPointer<QWidget> centreOver_;
    bool showing_ = false;
};

// Makes `window` the box every ShowMessageBox call uses (the program creates
// one at start-up); null forgets it.
void SetMessageBoxWindow(SkinnedMessageBox* window);
SkinnedMessageBox* MessageBoxWindow();

// Shows a box through the program's SkinnedMessageBox (a temporary one when none was
// set). See SkinnedMessageBox::ShowMessageBox.
DialogResult ShowMessageBox(const QString& descriptionFile, const QString& message,
                            const QString& title = QString(), const QString& secondLine = QString(),
                            QWidget* owner = nullptr);

// Ends an open box as if it was closed (Cancel); nothing when none is open.
void CloseMessageBox();

} // namespace halvorn
