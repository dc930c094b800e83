#pragma once
// The assignment dialog window: one modal, skinned window that gives a mouse
// button a key combination, a single keyboard key or a macro, and that is
// also the macro manager. It edits a copy of the button's slot (the work
// slot) and hands it back only when the user confirms. While it captures
// keys it keeps the keyboard to itself and turns each key event into a key
// number of the records.

#include "desktop/KeyCapture.h"
#include "macro/AssignmentDialogItems.h"
#include "profiles/ButtonSlot.h"
#include "profiles/MacroTable.h"
#include "profiles/SlotText.h"
#include "skinhost/DialogResult.h"
#include "skinhost/ModalWindow.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <bitset>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;

namespace halvorn {

class Skin;
class SkinControl;
class SkinHostWidget;
class SkinItemKey;

// What the dialog needs from the program around it.
struct AssignmentDialogServices {
    // The skin descriptions and pictures, with a trailing '/'.
    QString skinsFolder;
    // The writable folder that holds config/macro.rux, with a trailing '/'.
    QString homeFolder;
    // The window the dialog is placed over; null centres it on the screen.
    QWidget* mainWindow = nullptr;
    // The question and notice box: skin description, message, title, second
    // line. Null answers every question with "no".
    std::function<DialogResult(const QString& skin, const QString& message, const QString& title,
                               const QString& second)>
        MessageBox;
    // Runs a popup menu at a screen point, opened from a control `itemWidth`
    // pixels wide, whose width the menu's items take; null uses QMenu::exec.
    std::function<QAction*(QMenu& menu, const QPoint& screenPos, int itemWidth)> ExecPopup;
};

class AssignmentDialog : public QWidget {
    Q_OBJECT
public:
    explicit AssignmentDialog(AssignmentDialogServices services, QWidget* parent = nullptr);
    ~AssignmentDialog() override;

    AssignmentDialog(const AssignmentDialog&) = delete;
    AssignmentDialog& operator=(const AssignmentDialog&) = delete;

    // Opens the dialog of the given kind on a copy of slot and waits for the
    // user: Ok when confirmed and committed (slot then holds the edited copy),
    // Cancel otherwise (slot untouched).
    DialogResult RunAssignmentDialog(AssignmentDialogKind kind, const QString& skinFile,
                                     ButtonSlot& slot);

    // RunAssignmentDialog in its three steps, for whoever drives the window
    // without a nested loop (tests, scripting). OpenDialog builds and shows
    // the window; false when the skin cannot be built (the result is then
    // Cancel).
    bool OpenDialog(AssignmentDialogKind kind, const QString& skinFile, const ButtonSlot& slot);
    // Waits in a nested loop until the dialog has a result.
    DialogResult WaitForResult();
    // Closes the window, copies the work slot out on Ok, frees the skin.
    DialogResult CloseDialog(ButtonSlot& slot);

    // Ends the dialog with a result: recording and key capture end, the
    // editor controls are enabled again, the window's result is set.
    void EndDialog(DialogResult result);
    // Pending while the dialog runs.
    DialogResult ModalResult() const { return modalResult_; }
    AssignmentDialogKind Kind() const { return kind_; }

    // Gives the control exactly the rectangle of the skin item and hides the
    // item; false (control hidden) when the skin has no such item.
    bool PlaceControl(const QString& itemName, QWidget& control);
    // Shows the work slot in the controls and items of its category.
    void RefreshDialogView(bool withSettings);
    // Stores what the controls hold into the work slot (and, for macros,
    // into the macro table, and on saving into the macro file); false when
    // there is nothing to store.
    bool CommitWorkSlot(bool savingAllowed);
    // The skin's event callback.
    void ButtonEvent(Skin& skin, SkinControl& control);
    // A macro name chosen from the popup menu of the macro-select dialog.
    void MacroChosen(QAction* item);

    // Macro manager.
    void SelectMacro(int index);
    void SetEditorEnabled(bool enabled, bool eventList);
    void NewMacro();
    // Enter or Escape in the name field (Qt key codes); other keys do nothing.
    void FinishNaming(int key);
    void DeleteSelectedMacro();
    void ToggleRecording();
    void AddEventLine(MacroEvent event, bool fitAndScroll);

    // Key capture and recording.
    void SetKeyCapture(bool on, bool remember);
    void SetRecording(bool on, bool apply);
    // Escape held for a second during a recording: ends it without that key.
    void StopRecordingByHold();
    // One key event (virtual key, KeyFlagExtended | KeyFlagUp); true when the
    // event is kept from everything else.
    bool OnKeyEvent(int vk, uint32_t flags);

    // Whether the dialog is the active window; replaceable for tests.
    std::function<bool()> IsActive;

    // What the window holds, for the program's scripting and tests.
    Skin* WindowSkin() const { return skin_.get(); }
    const ButtonSlot& WorkSlot() const { return workSlot_; }
    MacroTable& Macros() { return macros_; }
    QLineEdit* KeyField() const { return editKeyboard_; }
    QLineEdit* SpeedField() const { return editSpeed_; }
    QLineEdit* TimesField() const { return editRepeat_; }
    QListWidget* MacroList() const { return listMacro_; }
    QListWidget* EventList() const { return listMacroData_; }
    QLineEdit* NameField() const { return editMacroName_; }
    QMenu* MacroMenu() const { return popupMacro_.get(); }
    bool Recording() const { return recording_; }
    // Whether the key field has the focus (and so takes every key).
    bool KeyFieldHasFocus() const { return KeyFieldFocused(); }
    bool CaptureInstalled() const { return captureInstalled_; }
    bool CaptureWanted() const { return captureWanted_; }
    bool KeyboardGrabbed() const { return grab_.IsGrabbed(); }
    // The events of the event list, in order.
    std::vector<MacroEvent> ListedEvents() const;
    // The key held by the key field (its tag), 0 for none.
    KeyIndex KeyFieldKey() const { return keyFieldTag_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void PlaceWindow();
    void SetUpForType();
    void SetCaptionTexts();
    // Names of the fields, lists and picture buttons for screen readers.
    void NameForTools();
    void FillMacroMenu();
    void FillMacroList();
    void SetKeyField(KeyIndex key);
    void ComboClick(const SkinControl& control);
    void MacroManagerClick(SkinControl& control);
    void MacroSelectClick(SkinControl& control);
    void ShowModifiers(bool none);
    void DropMacro(int index);
    void UpdateNewItem();
    void FitEventList();
    void ActivationChanged(bool active);
    void UpdateGrab();
    bool KeyFieldFocused() const;
    bool HandleKey(QEvent* event);
    void NumberFieldChanged(QLineEdit& field, int minimum);
    void PlaceItemKeys();
    // Escape and Enter where no capture takes them: Cancel and OK.
    bool DialogKey(QObject* watched, int key);
    QString RecordCaption() const;
    QString CaptureHint() const;
    // The line that says keys the desktop keeps cannot be captured; empty
    // while the capture has the whole keyboard or does not run.
    QString CaptureLimit() const;
    void ShowCaptureLimit();
    bool ValidSelection() const;

    AssignmentDialogServices services_;
    AssignmentDialogKind kind_ = AssignmentDialogKind::ComboKey;
    ButtonSlot workSlot_;
    MacroTable macros_;
    std::unique_ptr<Skin> skin_;
    DialogResult modalResult_ = DialogResult::Pending;
    ModalWindow wait_;

    SkinHostWidget* imageMain_ = nullptr;
    QLineEdit* editKeyboard_ = nullptr;
    QLineEdit* editSpeed_ = nullptr;
    QLineEdit* editRepeat_ = nullptr;
    QListWidget* listMacro_ = nullptr;
    QListWidget* listMacroData_ = nullptr;
    QLineEdit* editMacroName_ = nullptr;
    std::unique_ptr<QMenu> popupMacro_;
    // Keyboard stand-ins for the skin's buttons, in Tab order.
    std::vector<SkinItemKey*> itemKeys_;
    KeyIndex keyFieldTag_ = 0;
    int repeatMinimum_ = 0;
    bool selecting_ = false; // SelectMacro is moving the list's selection

    // Key capture.
    bool captureWanted_ = false;
    bool captureInstalled_ = false;
    int previousKey_ = 0;
    uint32_t previousFlags_ = 0;
    // Keys pressed since capture began: the release of a key that was
    // already down (the Space that started a recording) is not recorded.
    std::bitset<256> pressedSinceCapture_;
    bool recording_ = false;
    // Escape held this long ends a recording; the events it found.
    QTimer stopHold_;
    int stopHoldEvents_ = 0;
    // From a hold that ended a recording until Escape is let go.
    bool swallowEscape_ = false;
    QElapsedTimer escapeQuiet_;
    KeyboardGrab grab_;
};

// The main window's hook for the four dialog entries of the function menu:
// one dialog window, made on first use and owned by services.mainWindow
// (or by the hook when there is none).
std::function<DialogResult(AssignmentDialogKind kind, const QString& skinFile, ButtonSlot& slot)>
MakeAssignmentDialogRunner(AssignmentDialogServices services);

// The number field rule: the text the field must show for `text`. Digits
// only; an unreadable text counts as the minimum, below the minimum gives the
// minimum, above 255 gives 255.
QString NumberFieldText(const QString& text, int minimum);

} // namespace halvorn
