// The button page: the mouse with its ten buttons and the function menu, and
// the pointer settings that share the page.

#include "dialogs/MessageBoxItems.h"
#include "mainwindow/FunctionMenu.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDialogs.h"
#include "mainwindow/MainWindowItems.h"
#include "mainwindow/PageRules.h"

#include "apply/MouseSession.h"
#include "platform/PointerSettings.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileStore.h"
#include "profiles/SlotText.h"
#include "settings/Languages.h"
#include "skin/Skin.h"

#include "dialogs/MenuSkin.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

namespace halvorn {

namespace {

inline constexpr int White = 0xFFFFFF;
// Captions of the button items start right of the item's marker.
inline constexpr int ButtonCaptionIndent = 22;
inline constexpr int LightGrey = 0xD8D8D8;
// A stage that is off: grey at 5.5:1 on the chip (0xBBGGRR), readable yet
// plainly dimmer than a stage in use; the hatch marks it without colour.
inline constexpr int DisabledText = 0x8F938C;
// Where the words of a radio or check row start: right of its mark.
inline constexpr int MarkCaptionIndent = 28;
// Popup menu rows: the item's width less this margin, and this height.
inline constexpr int MenuWidthMargin = 19;
inline constexpr int MenuItemHeight = 19;

const FunctionMenuEntry* EntryOf(const QAction* action) {
    if (!action)
        return nullptr;
    const QVariant data = action->data();
    if (!data.canConvert<const void*>())
        return nullptr;
    return static_cast<const FunctionMenuEntry*>(data.value<const void*>());
}

// Sets a label's style: empty text, 8 pt white, disabled (labels never raise events).
void MakeLabel(Skin& skin, const QString& name, int align) {
    skin.SetCaptionStyle(name, QString(),
                         {.align = align, .fontSize = 8, .colour = White, .disable = true});
}

// A control whose words stand beside its mark (a radio dot, a mode icon):
// the caption starts `indent` pixels into the control, left aligned.
void CaptionBesideMark(Skin& skin, const QString& name, int indent, int size) {
    if (SkinControl* control = skin.FindButton(name)) {
        SkinRect text = control->Area.Rect;
        text.left += indent;
        skin.SetCaptionStyle(
            *control, control->Caption,
            {.align = -1, .fontSize = size, .colour = LightGrey, .textRect = text});
    }
}

} // namespace

void MainWindow::SetUpButtonPage() {
    Skin& skin = *buttonPageSkin_;
    for (int n = 0; n < items::Buttons.size(); ++n) {
        SkinControl* button = skin.FindButton(items::Buttons[n]);
        if (!button)
            continue;
        SkinRect text = button->Area.Rect;
        text.left += ButtonCaptionIndent;
        skin.SetCaptionStyle(*button, QString(),
                             {.align = -1, .fontSize = 8, .colour = White, .textRect = text});
        skin.TakeImageRect(items::Buttons[n], items::ButtonAreas[n]);
    }
    if (SkinControl* mouse = skin.FindButton(items::MouseImage)) {
        mouse->Visible = false;
        // Hovering or pressing a button's area shows the mouse with that
        // button marked.
        const QString folder = services_.skinsFolder + QStringLiteral("MouseImage/");
        const QString normal = QStringLiteral("MouseImage0.jpg");
        for (int n = 1; n <= items::Buttons.size(); ++n) {
            const QString marked = QStringLiteral("MouseImage%1.jpg").arg(n);
            skin.SetButtonImages(items::Buttons[n - 1], folder, normal, marked, marked,
                                 mouse->Area.Rect, QString());
        }
    }
    skin.MakeCheckList(items::ReportRates, 0);
    for (const QString& label : QStringList{items::ReportRateCaption} + items::PowerLabels)
        MakeLabel(skin, label, -1);

    // Pointer settings: each value has a spin and a slider at the same position.
    using items::PointerControl;
    skin.MakeCheck(items::Name(PointerControl::Precision), -1);
    skin.MakeSpin(items::Name(PointerControl::SpeedSpin), -4, 5, 0, true, QString());
    skin.MakeSlider(items::Name(PointerControl::SpeedSlider), -4, 5, 0, false);
    skin.MakeSpin(items::Name(PointerControl::DoubleClickSpin), 0, 9, 0, true, QString());
    // Reversed: a shorter double-click time is a faster double click.
    skin.MakeSlider(items::Name(PointerControl::DoubleClickSlider), 0, 9, 0, true);
    skin.MakeSpin(items::Name(PointerControl::WheelLinesSpin), 1, 10, 3, true, QString());
    skin.MakeSlider(items::Name(PointerControl::WheelLinesSlider), 1, 10, 3, false);
    skin.MakeCheck(items::Name(PointerControl::ScrollByPage), -1);
    for (const QString& name : items::ScrollModes)
        CaptionBesideMark(skin, name, MarkCaptionIndent, 9);
    for (const QString& label : {items::PrecisionCaption, items::PointerSpeedCaption,
                                 items::DoubleClickCaption, items::WheelCaption})
        MakeLabel(skin, label, -1);
    // Smaller and dimmer than the labels, on two lines where it needs them.
    skin.SetCaptionStyle(
        items::PointerDesktopCaption, QString(),
        {.align = -1, .fontSize = 7, .colour = LightGrey, .disable = true, .wordWrap = true});

    skin.MakeSwatch(items::BreathLightColor);
    MakeLabel(skin, items::StagesCaption, -1);
    skin.MakeCheckList(items::Modes, 1);
    for (int k = 0; k < items::Modes.size(); ++k) {
        skin.SetCaptionStyle(items::Modes[k], QString(),
                             {.align = 0, .fontSize = 8, .colour = White});
        skin.SetCaption(items::Modes[k], QString::number(DpiValueTable[size_t(k)]));
    }
    skin.SetDisabledTextColour(items::Modes, DisabledText);
}

void MainWindow::ButtonPageEvent(Skin& skin, SkinControl& control) {
    if (const int button = Skin::IndexOfName(control.Name, items::Buttons); button >= 0) {
        OnButtonItemClicked(button);
        return;
    }
    if (ButtonPageDeviceEvent(skin, control))
        return;
    if (PointerSettingsEvent(skin, control))
        return;
    if (const int stage = Skin::IndexOfName(control.Name, items::Modes); stage >= 0) {
        store_->Shown().SetCurrentStage(uint8_t(stage));
        RefreshStages();
    }
}

bool MainWindow::ButtonPageDeviceEvent(Skin&, SkinControl& control) {
    if (control.Name == items::BreathLightColor) {
        ChooseColour(-1);
        return true;
    }
    if (control.Name == items::BreathLightFunc)
        return true;
    if (const int rate = Skin::IndexOfName(control.Name, items::ReportRates); rate >= 0) {
        store_->Shown().SetReportRate(ReportRateFromRadio(rate));
        return true;
    }
    return false;
}

void MainWindow::OnButtonItemClicked(int button) {
    if (HasOtherClick(store_->Shown(), button)) {
        for (QAction* action : functionMenu_->findChildren<QAction*>()) {
            const FunctionMenuEntry* entry = EntryOf(action);
            if (entry && entry->onlyButton >= 0)
                action->setVisible(IsOfferedFor(*entry, button));
        }
        menuButton_ = button;
        if (const SkinControl* item = buttonPageSkin_->FindButton(items::Buttons[button]))
            if (QAction* chosen = PopupAtItem(*functionMenu_, *buttonPageSkin_, *item, true))
                FunctionMenuClick(chosen);
    } else {
        ShowClickWarning();
    }
    ReleaseSkins();
}

void MainWindow::ShowClickWarning() {
    dialogs_->MessageBox(items::NoticeSkin, LanguageText(Lang::ClickRuleWarning), QString(),
                         QString());
}

void MainWindow::FunctionMenuClick(QAction* item) {
    const FunctionMenuEntry* entry = EntryOf(item);
    if (!entry || entry->templateIndex < 0)
        return;
    const int button = menuButton_;
    const FunctionRecord& templ = FunctionTemplate(static_cast<TemplateId>(entry->templateIndex));
    // Choosing Click is always allowed; anything else needs another button
    // that keeps Click, or the mouse would be left without a primary click.
    if (templ.FunctionIndex() != FunctionIndexClick && !HasOtherClick(store_->Shown(), button)) {
        ShowClickWarning();
        return;
    }
    if (AssignFunction(*entry, button))
        RefreshButtonCaptions(button);
}

bool MainWindow::AssignFunction(const FunctionMenuEntry& entry, int button) {
    if (button < 0 || button >= ButtonCount || entry.templateIndex < 0)
        return false;
    const auto id = static_cast<TemplateId>(entry.templateIndex);
    if (!entry.dialog) {
        AssignTemplate(*store_, button, id);
        return true;
    }
    // The dialog belongs to the profile it was opened for: its wait lets
    // handed-over commands and reloads run, which may show another profile.
    const int profile = store_->ShownProfile();
    const ProfileRecord& shown = store_->Profile(profile);
    ButtonSlot copy;
    if (entry.dialog == AssignmentDialogKind::KeyboardKey)
        copy.function = shown.Button(button).function; // a key starts without details
    else
        copy = shown.Button(button);
    // A button that already has this function opens the dialog with its
    // current settings; any other starts from the template.
    const FunctionRecord& templ = FunctionTemplate(id);
    if (templ.FunctionIndex() != copy.function.FunctionIndex())
        copy.function = templ;

    if (dialogs_->RunAssignmentDialog(*entry.dialog, items::SkinOf(*entry.dialog), copy) !=
        DialogResult::Ok)
        return false;
    ProfileRecord& target = store_->Profile(profile);
    // The profile may have been reloaded meanwhile: the Click rule is
    // checked on what it holds now.
    if (copy.function.FunctionIndex() != FunctionIndexClick && !HasOtherClick(target, button)) {
        ShowClickWarning();
        return false;
    }
    target.SetButton(button, copy);
    return profile == store_->ShownProfile();
}

void MainWindow::RefreshButtonCaptions(int button) {
    if (!buttonPageSkin_ || button > 9)
        return;
    const ProfileRecord& shown = store_->Shown();
    const int first = button < 0 ? 0 : button;
    const int last = button < 0 ? ButtonCount - 1 : button;
    for (int j = first; j <= last; ++j)
        buttonPageSkin_->SetCaption(items::Buttons[j], SlotText(shown.Button(j), LanguageText));
    buttonPageSkin_->Present();
}

QAction* MainWindow::PopupAtItem(QMenu& menu, Skin& skin, const SkinControl& control, bool beside) {
    const SkinRect& rect = control.Area.Rect;
    const QPoint local =
        beside ? QPoint(rect.right + 1, rect.top + 1) : QPoint(rect.left + 1, rect.bottom);
    QPoint origin; // where the skin's picture lies in the window
    if (&skin == buttonPageSkin_.get() || &skin == dpiPageSkin_.get())
        origin = pageOrigin_;
    // The second click of a double click on the item keeps its menu open.
    SetMenuOpener(QRect(mapToGlobal(origin + QPoint(rect.left, rect.top)), rect.ToQRect().size()));
    return PopupAtPoint(menu, mapToGlobal(origin + local), rect.Width());
}

QAction* MainWindow::PopupAtPoint(QMenu& menu, const QPoint& screenPos, int itemWidth) {
    menuItemWidth_ = itemWidth - MenuWidthMargin;
    menuItemHeight_ = MenuItemHeight;
    if (!menuItemStyle_.isNull() && menu.style() != menuItemStyle_.data()) {
        // A menu of another window (the dialog's macro names): its plain
        // items take the same sizes as ours.
        menu.setStyle(menuItemStyle_.data());
    }
    SetMenuMinWidth(itemWidth); // the skinned menu opens as wide as the item
    return dialogs_->ExecPopup(menu, screenPos);
}

void MainWindow::MenuItemMeasure(bool separator, int& width, int& height) const {
    width = menuItemWidth_;
    if (!separator)
        height = menuItemHeight_;
}

// ---------------------------------------------------------------------------
// Pointer settings

bool MainWindow::PointerSettingsEvent(Skin& skin, SkinControl& control) {
    ProfileRecord& shown = store_->Shown();
    const std::optional<items::PointerControl> pointer =
        MeaningOf(items::PointerControls, control.Name);
    if (!pointer)
        return false;
    using items::Name;
    using items::PointerControl;
    switch (*pointer) {
    case PointerControl::Precision:
        shown.SetPointerPrecision(control.Checked ? 1 : 0);
        break;
    case PointerControl::SpeedSlider:
        shown.SetPointerSpeed(PointerSpeedFromPosition(control.SliderValue));
        skin.SetSpinValue(Name(PointerControl::SpeedSpin), control.SliderValue, QString());
        break;
    case PointerControl::SpeedSpin:
        shown.SetPointerSpeed(PointerSpeedFromPosition(control.SpinValue));
        skin.SetSliderValue(Name(PointerControl::SpeedSlider), control.SpinValue);
        break;
    case PointerControl::DoubleClickSpin:
        shown.SetDoubleClickTime(DoubleClickTimeFromPosition(control.SpinValue));
        skin.SetSliderValue(Name(PointerControl::DoubleClickSlider), control.SpinValue);
        break;
    case PointerControl::DoubleClickSlider:
        shown.SetDoubleClickTime(DoubleClickTimeFromPosition(control.SliderValue));
        skin.SetSpinValue(Name(PointerControl::DoubleClickSpin), control.SliderValue, QString());
        break;
    case PointerControl::ScrollByPage:
    case PointerControl::ScrollByLines: {
        const bool onePage = skin.IsChecked(Name(PointerControl::ScrollByPage));
        shown.SetWheelPage(onePage ? 1 : 0);
        skin.SetChecked(Name(PointerControl::ScrollByLines), !onePage);
        break;
    }
    case PointerControl::WheelLinesSlider:
        shown.SetWheelLines(control.SliderValue);
        skin.SetSpinValue(Name(PointerControl::WheelLinesSpin), control.SliderValue, QString());
        break;
    case PointerControl::WheelLinesSpin:
        shown.SetWheelLines(control.SpinValue);
        skin.SetSliderValue(Name(PointerControl::WheelLinesSlider), control.SpinValue);
        break;
    }
    return true;
}

QString MainWindow::PointerDesktopLine() const {
    const PointerSettings* pointer = session_->Pointer();
    if (!pointer)
        return {};
    // In the order of the page's controls, by their own captions.
    const std::pair<PointerSetting, int> settings[] = {
        {PointerSetting::Speed, Lang::PointerSpeed},
        {PointerSetting::Acceleration, Lang::EnhancePointerPrecision},
        {PointerSetting::DoubleClickTime, Lang::DoubleClickSpeed},
        {PointerSetting::WheelLines, Lang::ScrollSpeed}};
    QStringList applied;
    for (const auto& [setting, item] : settings) {
        if (pointer->ReachesDesktop(setting))
            applied << LanguageText(item);
    }
    if (applied.isEmpty() || pointer->DesktopName().isEmpty())
        return LanguageText(Lang::PointerAppliedByNone);
    const QString locks = pointer->AdministratorLocks();
    return LanguageText(Lang::PointerAppliedBy)
               .arg(pointer->DesktopName(), applied.join(QStringLiteral(", "))) +
           (locks.isEmpty() ? QString() : QStringLiteral("; ") + locks);
}

void MainWindow::RefreshPointerSettings() {
    if (!buttonPageSkin_)
        return;
    Skin& skin = *buttonPageSkin_;
    const ProfileRecord& shown = store_->Shown();
    using items::Name;
    using items::PointerControl;
    skin.SetChecked(Name(PointerControl::Precision), shown.PointerPrecision() != 0);
    const int speed = PointerPositionFromSpeed(shown.PointerSpeed());
    skin.SetSpinValue(Name(PointerControl::SpeedSpin), speed, QString());
    skin.SetSliderValue(Name(PointerControl::SpeedSlider), speed);
    const int doubleClick = DoubleClickPositionFromTime(shown.DoubleClickTime());
    skin.SetSpinValue(Name(PointerControl::DoubleClickSpin), doubleClick, QString());
    skin.SetSliderValue(Name(PointerControl::DoubleClickSlider), doubleClick);
    // Both choices are shown, one checked: page-wise or line-wise scrolling.
    const bool onePage = shown.WheelPage() != 0;
    skin.SetChecked(Name(PointerControl::ScrollByPage), onePage);
    skin.SetChecked(Name(PointerControl::ScrollByLines), !onePage);
    skin.SetSpinValue(Name(PointerControl::WheelLinesSpin), shown.WheelLines(), QString());
    skin.SetSliderValue(Name(PointerControl::WheelLinesSlider), shown.WheelLines());
}

} // namespace halvorn
