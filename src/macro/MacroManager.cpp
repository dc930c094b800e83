// The macro manager's commands: choosing, creating, naming, deleting and
// recording macros. Every change stays in the in-memory table until the
// dialog ends with OK.

#include "macro/AssignmentDialog.h"

#include "dialogs/MessageBoxItems.h"
#include "macro/AssignmentDialogItems.h"
#include "settings/Languages.h"
#include "skin/Skin.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace halvorn {

namespace {

using items::DelayItem;
using items::DeleteItem;
using items::LoopTimesItem;
using items::NewItem;
using items::RecordItem;
// Height in pixels of each new macro list line; the name field laid over a new line takes that
// line's rectangle, so its height comes from here too.
constexpr int MacroLineHeight = 16;

} // namespace

// True only when the current row points at an existing line: no selection (-1) or a row past the
// end gives false.
bool AssignmentDialog::ValidSelection() const {
    const int row = listMacro_->currentRow();
    return row >= 0 && row < listMacro_->count();
}

void AssignmentDialog::SelectMacro(int index) {
    // The flag is raised only around the list's own selection change, so it is already false when
    // the work slot and view are refreshed.
    selecting_ = true;
    listMacro_->setCurrentRow(index);
    if (index < 0)
        listMacro_->clearSelection();
    selecting_ = false;

    // A row counts only when the table holds a macro at that index as well; otherwise a fresh
    // record is edited.
    const bool valid = ValidSelection() && index < int(macros_.Count());
    if (valid) {
        // The repeat choice belongs to the button, not to the macro.
        const uint8_t repeat1 = workSlot_.details.RepeatMode(1);
        const uint8_t repeat2 = workSlot_.details.RepeatMode(2);
        const uint8_t repeat3 = workSlot_.details.RepeatMode(3);
        workSlot_ = macros_.Macro(index);
        workSlot_.details.SetRepeatMode(1, repeat1);
        workSlot_.details.SetRepeatMode(2, repeat2);
        workSlot_.details.SetRepeatMode(3, repeat3);
    } else {
        // No valid row, such as -1 after the last macro is dropped, leaves an empty macro record
        // in the work slot.
        workSlot_ = NewMacroRecord();
    }
    RefreshDialogView(true);
    if (!skin_)
        return;
    // Delete, the repeat count and the delay switch act only on an existing macro.
    skin_->SetEnabled(DeleteItem, valid);
    editRepeat_->setEnabled(valid);
    skin_->SetEnabled(DelayItem, valid);
    skin_->Present();
}

void AssignmentDialog::SetEditorEnabled(bool enabled, bool eventList) {
    listMacro_->setEnabled(enabled);
    // Disabling leaves the event list on when eventList is false, so recording can still show its
    // events; enabling always turns it on.
    if (eventList || enabled)
        listMacroData_->setEnabled(enabled);
    editRepeat_->setEnabled(enabled);
    if (!skin_)
        return;
    skin_->SetEnabled(DeleteItem, enabled && ValidSelection());
    // The enabled state also covers the second repeat item and both spellings of OK, so the dialog
    // cannot be confirmed while a macro is named or recorded.
    skin_->SetEnabledList(
        {NewItem, DelayItem, items::RepeatItems[1], items::OkItems[0], items::OkItems[1]}, enabled);
    skin_->Present();
}

void AssignmentDialog::UpdateNewItem() {
    if (skin_) {
        // New is usable only while the table is below MacroTable::MaxMacros.
        skin_->SetEnabled(NewItem, macros_.Count() < MacroTable::MaxMacros);
        skin_->Present();
    }
}

void AssignmentDialog::NewMacro() {
    const int index = AddMacro(macros_);
    // A negative index means no macro was added, so no list line is made either.
    if (index < 0)
        return;
    selecting_ = true;
    auto* line = new QListWidgetItem(QString(), listMacro_);
    line->setSizeHint(QSize(0, MacroLineHeight));
    selecting_ = false;
    editMacroName_->clear();
    SelectMacro(index);
    // Everything but the name field stays disabled, event list included, until naming ends.
    SetEditorEnabled(false, true);

    // The name is typed over the new line itself.
    listMacro_->scrollToItem(line);
    const QRect lineRect = listMacro_->visualItemRect(line);
    // The line's viewport rectangle is mapped into the dialog's coordinates, where the name field
    // is placed.
    const QPoint topLeft = listMacro_->viewport()->mapTo(this, lineRect.topLeft());
    editMacroName_->setGeometry(QRect(topLeft, lineRect.size()));
    editMacroName_->show();
    editMacroName_->raise();
    editMacroName_->setFocus();
}

void AssignmentDialog::FinishNaming(int key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Only Enter and Escape count, and only while the name field is shown.
    if ((!enter && key != Qt::Key_Escape) || editMacroName_->isHidden())
        return;
    const int index = listMacro_->currentRow();
    const QString name = editMacroName_->text();
    bool keep = false;
    if (enter && !name.isEmpty()) {
        const int existing = FindMacroByName(macros_, name);
        if (existing < 0) {
            keep = RenameMacro(macros_, index, workSlot_, name);
            if (QListWidgetItem* line = listMacro_->item(index))
                line->setText(workSlot_.details.ShownName());
        } else {
            // A name is given only once: the macro that has it is chosen.
            SelectMacro(existing);
        }
    }
    if (!keep)
        DropMacro(index);
    editMacroName_->hide();
    SetEditorEnabled(true, true);
}

void AssignmentDialog::DropMacro(int index) {
    if (index < 0 || index >= listMacro_->count() || index >= int(macros_.Count()))
        return;
    const int selected = listMacro_->currentRow();
    selecting_ = true;
    delete listMacro_->takeItem(index);
    selecting_ = false;
    DeleteMacro(macros_, index);
    const int count = listMacro_->count();
    // The selection keeps its row number, moves to the new last row when it pointed past the end,
    // or becomes -1 on an empty list: with three lines and row 2 selected, dropping row 2 selects
    // row 1.
    int next = selected;
    if (count == 0)
        next = -1;
    else if (selected >= count)
        next = count - 1;
    SelectMacro(next);
}

void AssignmentDialog::DeleteSelectedMacro() {
    // With no message box the answer is Cancel, so nothing is deleted.
    const DialogResult answer =
        services_.MessageBox
            ? services_.MessageBox(items::QuestionSkin, LanguageText(Lang::DeleteMacroConfirm),
                                   QString(), QString())
            : DialogResult::Cancel;
    if (answer != DialogResult::Ok)
        return;
    DropMacro(listMacro_->currentRow());
    // A deletion frees a place, so New may become usable again.
    UpdateNewItem();
}

void AssignmentDialog::ToggleRecording() {
    if (recording_) {
        SetRecording(false, true);
        return;
    }
    // Recording starts only on a selected existing macro and never while a name is being typed.
    if (macros_.Count() > 0 && ValidSelection() && editMacroName_->isHidden()) {
        SetRecording(true, true);
        return;
    }
    if (skin_) {
        // The record item is unchecked so it does not show a recording that never began.
        skin_->SetChecked(RecordItem, false);
        skin_->Present();
    }
    if (services_.MessageBox)
        services_.MessageBox(items::NoticeSkin, LanguageText(Lang::SelectMacroFirst), QString(),
                             QString());
}

void AssignmentDialog::MacroManagerClick(SkinControl& control) {
    if (control.Name == NewItem) {
        NewMacro();
    } else if (control.Name == DeleteItem) {
        DeleteSelectedMacro();
    } else if (control.Name == RecordItem) {
        ToggleRecording();
    } else if (control.Name == DelayItem) {
        // The delay setting also lowers the recording's event limit from 40 to 39.
        workSlot_.details.SetDelayOn(control.Checked ? 1 : 0);
    } else if (control.Name == LoopTimesItem) {
        // Loops are always on; the item only shows it.
        skin_->SetChecked(control, true);
        skin_->Present();
    }
}

} // namespace halvorn
