// Key capture: while the key field waits for a key or the macro manager
// records, every key event of the dialog's window becomes a virtual key with
// its flags and goes through OnKeyEvent; on X11 the window also holds the
// keyboard grab, so keys the desktop would take come to the dialog alone; on
// Wayland it asks the compositor to pass its shortcuts on, and says so in a
// line of its own where the compositor cannot or will not.

#include "macro/AssignmentDialog.h"

#include "desktop/LinuxKeyTable.h"
#include "macro/AssignmentDialogItems.h"
#include "profiles/FunctionTemplates.h"
#include "settings/Languages.h"
#include "skin/Skin.h"
#include "skinhost/SkinItemKey.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace halvorn {

namespace {

using items::RecordItem;
// One event place stays free when delays are on.
constexpr int EventLimitWithDelay = 39;
constexpr int EventLimit = 40;
constexpr uint32_t StateFlags = KeyFlagExtended | KeyFlagUp;

} // namespace

QString AssignmentDialog::RecordCaption() const {
    return LanguageText(recording_ ? Lang::StopRecording : Lang::StartRecording);
}

void AssignmentDialog::SetKeyCapture(bool on, bool remember) {
    previousKey_ = 0;
    previousFlags_ = 0;
    pressedSinceCapture_.reset();
    if (remember)
        captureWanted_ = on;
    captureInstalled_ = on;
    UpdateGrab();
}

void AssignmentDialog::UpdateGrab() {
    if (captureInstalled_ && isVisible()) {
        grab_.OnReachChanged = [this] {
            ShowCaptureLimit();
        };
        grab_.Grab(windowHandle());
    } else {
        grab_.Release();
    }
    ShowCaptureLimit();
}

void AssignmentDialog::ActivationChanged(bool active) {
    // Another program in front gets its keys: capture waits until the user
    // comes back.
    if (!skin_ || modalResult_ != DialogResult::Pending)
        return;
    SetKeyCapture(active ? captureWanted_ : false, false);
}

void AssignmentDialog::StopRecordingByHold() {
    if (!recording_)
        return;
    // The held Escape was the way out, not part of the macro.
    while (listMacroData_->count() > stopHoldEvents_)
        delete listMacroData_->takeItem(listMacroData_->count() - 1);
    // The Escape still held (repeating, then let go) is the dialog's no
    // more: it would cancel it. Its release is no event of a later
    // capture either, which starts with no key seen pressed.
    swallowEscape_ = true;
    escapeQuiet_.restart();
    SetRecording(false, true);
}

void AssignmentDialog::SetRecording(bool on, bool apply) {
    recording_ = on;
    stopHold_.stop();
    if (skin_) {
        skin_->SetCaption(RecordItem, RecordCaption());
        // Screen readers hear the button's new words.
        if (QAccessible::isActive())
            for (QWidget* key : findChildren<SkinItemKey*>())
                if (static_cast<SkinItemKey*>(key)->Item() == RecordItem) {
                    QAccessibleEvent renamed(key, QAccessible::NameChanged);
                    QAccessible::updateAccessibility(&renamed);
                }
        skin_->SetCaption(items::CaptureHintItem, CaptureHint());
        skin_->SetChecked(RecordItem, on);
        skin_->Present();
    }
    if (!apply)
        return;
    if (on) {
        workSlot_.function = FunctionTemplate(TemplateId::MacroManagement);
        RefreshDialogView(false);
        SetEditorEnabled(false, false);
        SetKeyCapture(true, true);
    } else {
        SetKeyCapture(false, true);
        SetEditorEnabled(true, true);
        if (listMacroData_->count() >= 1)
            CommitWorkSlot(false);
        SelectMacro(listMacro_->currentRow());
    }
}

bool AssignmentDialog::KeyFieldFocused() const {
    return !editKeyboard_->isHidden() && focusWidget() == editKeyboard_;
}

bool AssignmentDialog::OnKeyEvent(int vk, uint32_t flags) {
    const bool active = IsActive && IsActive();
    const bool keyFieldFocused = KeyFieldFocused();
    flags &= StateFlags;
    // A held key repeats its press; only the first one counts.
    if (vk != previousKey_ || flags != previousFlags_) {
        previousKey_ = vk;
        previousFlags_ = flags;
        const bool press = (flags & KeyFlagUp) == 0;
        const NamedKey key = VirtualToKey(vk, (flags & KeyFlagExtended) != 0);
        const size_t bit = size_t(vk) & 0xFF;
        // A release without its press began before the capture (the key
        // that started it): it is no event of the recording.
        const bool pressSeen = press || pressedSinceCapture_.test(bit);
        pressedSinceCapture_.set(bit, press);
        if (key.keyIndex != 0 && pressSeen) {
            if (keyFieldFocused) {
                if (press) {
                    editKeyboard_->setText(key.name);
                    keyFieldTag_ = key.keyIndex;
                } else if (key.keyIndex == keyFieldTag_) {
                    // The key is taken once it is let go: the focus moves on,
                    // so the keyboard can leave the field, and any key at all
                    // (Tab, Escape) can still be the one taken.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (KeyFieldFocused())
                                focusNextChild();
                            // Nothing else takes the focus: the field lets go.
                            if (KeyFieldFocused())
                                editKeyboard_->clearFocus();
                        },
                        Qt::QueuedConnection);
                }
            } else if (recording_) {
                AddEventLine(MakeMacroEvent(key.keyIndex, press), true);
                const int limit =
                    workSlot_.details.DelayOn() != 0 ? EventLimitWithDelay : EventLimit;
                if (listMacroData_->count() >= limit)
                    SetRecording(false, true);
            }
        }
    }
    return active && (keyFieldFocused || recording_);
}

bool AssignmentDialog::HandleKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Captured keys trigger no shortcut; the press itself follows.
        const bool capturing = IsActive && IsActive() && (KeyFieldFocused() || recording_);
        if (capturing)
            event->accept();
        return false;
    }
    const bool release = event->type() == QEvent::KeyRelease;
    if (key->isAutoRepeat()) {
        // The window system repeats a held key; the hook saw one press only.
        return IsActive && IsActive() && (KeyFieldFocused() || recording_);
    }
    // Escape held for a second ends a recording from the keyboard; a tap
    // is recorded as any key is.
    if (recording_ && key->key() == Qt::Key_Escape) {
        if (release) {
            stopHold_.stop();
        } else if (!stopHold_.isActive()) {
            // The window system may repeat the press while the key is held.
            stopHoldEvents_ = listMacroData_->count();
            stopHold_.start();
        }
    }
    const CapturedKeyEvent captured =
        TranslateNativeKey(key->nativeScanCode(), key->nativeModifiers(), release);
    return OnKeyEvent(captured.vk, captured.flags | (release ? KeyFlagUp : 0));
}

bool AssignmentDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool keyEvent =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (!keyEvent)
        return QWidget::eventFilter(watched, event);
    // The Escape that ended a recording is swallowed while it is held: its
    // repeats, released or not (window systems report them either way),
    // until it has been quiet for a moment.
    if (swallowEscape_ && escapeQuiet_.hasExpired(500))
        swallowEscape_ = false;
    if (swallowEscape_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            escapeQuiet_.restart();
            return true;
        }
    }

    if (captureInstalled_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && HandleKey(event))
            return true;
    }
    if (type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == editMacroName_) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            FinishNaming(key->key());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this && DialogKey(watched, key->key()))
        return true;
    if ((watched == editSpeed_ || watched == editRepeat_) && key->key() != Qt::Key_Tab &&
        key->key() != Qt::Key_Backtab) {
        // Typed characters other than digits, Backspace among them, are
        // dropped; keys that type nothing (arrows, Delete) still work, and
        // Tab still leaves the field.
        const QString text = key->text();
        if (!text.isEmpty()) {
            for (const QChar c : text)
                if (c < u'0' || c > u'9')
                    return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AssignmentDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateGrab();
}

} // namespace halvorn
