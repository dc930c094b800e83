// The DPI and lighting page: the six DPI stages with their values and
// colours, the indicator mode, the lighting, and the report rate and stage
// selectors that the button page shows as well.

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDialogs.h"
#include "mainwindow/MainWindowItems.h"
#include "mainwindow/PageRules.h"

#include "profiles/ProfileStore.h"
#include "settings/Languages.h"
#include "settings/Settings.h"
#include "skin/Skin.h"

namespace halvorn {

namespace {

inline constexpr int White = 0xFFFFFF;
// A stage that is off: grey at 5.5:1 on the chip (0xBBGGRR), readable yet
// plainly dimmer than a stage in use; the hatch marks it without colour.
inline constexpr int DisabledText = 0x8F938C;
// A back colour outside the 24-bit range: the spin draws no background of
// its own, so the page picture shows through.
inline constexpr Colour24 NoBackColour = 0x1FFFFFFF;

// Turns the three stored levels into 8-bit components with LevelToComponent and packs them with
// MakeColour24. Every swatch goes through here, so stage and profile colours are drawn on the same
// scale. ChooseColour maps the other way with ComponentToLevel.
Colour24 SwatchColour(ColourLevels levels) {
    return MakeColour24(LevelToComponent(levels.red), LevelToComponent(levels.green),
                        LevelToComponent(levels.blue));
}

// The label gets empty text here; the refresh methods fill in the words later, for example
// RefreshColourCaptions for the colour labels. Being disabled, a label raises no page event.
void MakeLabel(Skin& skin, const QString& name, int align) {
    skin.SetCaptionStyle(name, QString(),
                         {.align = align, .fontSize = 8, .colour = White, .disable = true});
}

// The light mode chips carry their mode's icon at the left; the words follow.
inline constexpr int ModeCaptionIndent = 34;

} // namespace

void MainWindow::SetUpDpiPage() {
    Skin& skin = *dpiPageSkin_;
    skin.MakeCheckList(items::DpiChecks, -1);
    // Each stage selector's caption is the DpiValueTable value at its own position. This requires
    // Modes to have no more entries than that table.
    skin.MakeCheckList(items::Modes, 0);
    for (int k = 0; k < items::Modes.size(); ++k) {
        skin.SetCaptionStyle(items::Modes[k], QString(),
                             {.align = 0, .fontSize = 8, .colour = White});
        skin.SetCaption(items::Modes[k], QString::number(DpiValueTable[size_t(k)]));
    }
    // A stage that is off shows its number dimmed, not as bright as one in use.
    skin.SetDisabledTextColour(items::Modes, DisabledText);
    MakeLabel(skin, items::StagesCaption, 1);
    for (int k = 0; k < items::DpiSpins.size(); ++k) {
        // A spin is built only where the skin has the control. A missing stage spin is skipped,
        // not created.
        if (!skin.FindButton(items::DpiSpins[k]))
            continue;
        // Spin k ranges from 0 to 5 and starts at k, with no text. RefreshDpiValues later sets the
        // stored index and the DPI value as the shown text.
        skin.MakeSpin(items::DpiSpins[k], 0, 5, k, false, QString());
        skin.SetColours(items::DpiSpins[k], White, NoBackColour, false);
    }
    for (const QString& swatch : items::DpiColours)
        skin.MakeSwatch(swatch);

    // The check mirrors the global dpiIndicator setting rather than anything in a profile;
    // DpiPageEvent writes it back.
    skin.MakeCheck(items::BreathLightFunc, -1);
    skin.MakeSwatch(items::BreathLightColor);
    MakeLabel(skin, items::BreathLightFuncCaption, -1);
    MakeLabel(skin, items::DpiColourCaption, 1);
    for (const QString& label : items::ColourLabels)
        MakeLabel(skin, label, 0);

    skin.MakeCheckList(items::LightModes, 1);
    for (const QString& name : items::LightModes) {
        if (SkinControl* control = skin.FindButton(name)) {
            SkinRect text = control->Area.Rect;
            text.left += ModeCaptionIndent;
            skin.SetCaptionStyle(*control, control->Caption,
                                 {.align = -1, .fontSize = 9, .colour = White, .textRect = text});
        }
    }
    // The slider's range 0 to 3 matches the indexes RefreshLightLevel accepts for LightLevels, so
    // either control can drive the other.
    skin.MakeSlider(items::Light, 0, 3, 0, false);
    skin.MakeCheckList(items::LightLevels, 2);
    MakeLabel(skin, items::BrightnessCaption, 1);
    // The same pairing as brightness: range 0 to 3 matches the BreathSpeeds indexes that
    // RefreshBreathSpeed checks.
    skin.MakeSlider(items::BreathSpeed, 0, 3, 0, false);
    skin.MakeCheckList(items::BreathSpeeds, 3);
    MakeLabel(skin, items::BreathingCaption, 1);
}

// The branches are tried in order and only the first name match acts. Each branch writes to the
// shown profile, or to the settings for the indicator check, and then redraws what that value
// affects.
void MainWindow::DpiPageEvent(Skin& skin, SkinControl& control) {
    ProfileRecord& shown = store_->Shown();
    const QString& name = control.Name;
    if (const int k = Skin::IndexOfName(name, items::Modes); k >= 0) {
        shown.SetCurrentStage(uint8_t(k));
        RefreshStages();
    } else if (const int k2 = Skin::IndexOfName(name, items::DpiChecks); k2 >= 0) {
        DpiStage stage = shown.Stage(k2);
        stage.SetEnabled(control.Checked);
        shown.SetStage(k2, stage);
        RefreshStages();
    } else if (const int k3 = Skin::IndexOfName(name, items::DpiSpins); k3 >= 0) {
        DpiStage stage = shown.Stage(k3);
        // The spin value is clamped into 0 to DpiStageCount - 1 before it is stored. A value above
        // the last index is kept as the last index, and a negative one as 0.
        stage.SetDpiIndex(uint8_t(std::clamp(control.SpinValue, 0, DpiStageCount - 1)));
        shown.SetStage(k3, stage);
        // The spin texts are renamed first. Editing a stage's value then also makes that stage the
        // current one, and RefreshStages redraws the selectors and swatches for it.
        RefreshDpiValues();
        shown.SetCurrentStage(uint8_t(k3));
        RefreshStages();
    } else if (const int k4 = Skin::IndexOfName(name, items::DpiColours); k4 >= 0) {
        ChooseColour(k4);
    } else if (name == items::BreathLightFunc) {
        // The setting changes what the swatches stand for, stages or profiles, so they are redrawn
        // at once.
        MutableSettings().dpiIndicator = control.Checked ? 1 : 0;
        RefreshSwatches();
    } else if (name == items::BreathLightColor) {
        ChooseColour(-1);
    } else if (const int mode = Skin::IndexOfName(name, items::LightModes); mode >= 0) {
        // No refresh is needed: the check list already shows the clicked mode.
        shown.SetLightMode(uint8_t(mode));
    } else if (name == items::Light) {
        shown.SetBrightness(uint8_t(control.SliderValue));
        // Moving the slider also checks the matching level button; the LightLevels branch below
        // does the reverse.
        RefreshLightLevel(&skin, control.SliderValue);
    } else if (name == items::BreathSpeed) {
        shown.SetBreathSpeed(uint8_t(control.SliderValue));
        RefreshBreathSpeed(&skin, control.SliderValue);
    } else if (const int level = Skin::IndexOfName(name, items::LightLevels); level >= 0) {
        shown.SetBrightness(uint8_t(level));
        RefreshLightLevel(&skin, level);
    } else if (const int speed = Skin::IndexOfName(name, items::BreathSpeeds); speed >= 0) {
        shown.SetBreathSpeed(uint8_t(speed));
        RefreshBreathSpeed(&skin, speed);
    }
}

// Both pages carry the stage selectors, so each existing skin is updated. StageLookFor decides
// each stage's look from its number, the current stage and whether the stage is enabled. A
// selector is only ever set checked here, never cleared. The swatches follow at the end because
// the current stage decides the current colour.
void MainWindow::RefreshStages() {
    const ProfileRecord& shown = store_->Shown();
    for (Skin* skin : {dpiPageSkin_.get(), buttonPageSkin_.get()}) {
        if (!skin)
            continue;
        for (int k = 0; k < DpiStageCount; ++k) {
            const StageLook look = StageLookFor(k, shown.CurrentStage(), shown.Stage(k).Enabled());
            skin->SetEnabled(items::Modes[k], look.selectorEnabled);
            if (look.selectorChecked)
                skin->SetChecked(items::Modes[k], true);
            skin->SetChecked(items::DpiChecks[k], look.checkChecked);
            skin->SetEnabled(items::DpiChecks[k], look.checkEnabled);
        }
    }
    RefreshSwatches();
}

void MainWindow::RefreshSwatches() {
    if (dpiPageSkin_) {
        if (Settings().DpiIndicatorOn()) {
            const ProfileRecord& shown = store_->Shown();
            for (int j = 0; j < DpiStageCount; ++j)
                dpiPageSkin_->SetSwatchColour(items::DpiColours[j],
                                              SwatchColour(shown.Stage(j).Colour()));
        } else {
            // With the indicator off the swatches stand for the five profiles;
            // the sixth keeps what it showed.
            for (int j = 0; j < ProfileCount; ++j)
                dpiPageSkin_->SetSwatchColour(items::DpiColours[j],
                                              SwatchColour(store_->Profile(j).ProfileColour()));
        }
    }
    RefreshColourCaptions();
    RefreshCurrentColour();
}

// Label n gets the prefix followed by n + 1, so the labels are numbered from 1.
void MainWindow::RefreshColourCaptions() {
    if (!dpiPageSkin_)
        return;
    const bool indicator = Settings().DpiIndicatorOn();
    dpiPageSkin_->SetCaption(items::DpiColourCaption,
                             LanguageText(indicator ? Lang::DpiColor : Lang::ProfileColor));
    const QString prefix = LanguageText(indicator ? Lang::DpiCaption : Lang::Profile);
    for (int n = 0; n < items::ColourLabels.size(); ++n)
        dpiPageSkin_->SetCaption(items::ColourLabels[n], prefix + QString::number(n + 1));
}

// With the indicator on, the shown colour is the current stage's colour, otherwise the shown
// profile's colour. It goes to the BreathLightColor swatch of both pages.
void MainWindow::RefreshCurrentColour() {
    const ProfileRecord& shown = store_->Shown();
    const ColourLevels levels = Settings().DpiIndicatorOn()
                                    ? shown.Stage(shown.CurrentStage()).Colour()
                                    : shown.ProfileColour();
    for (Skin* skin : {buttonPageSkin_.get(), dpiPageSkin_.get()})
        if (skin)
            skin->SetSwatchColour(items::BreathLightColor, SwatchColour(levels));
}

void MainWindow::RefreshDpiValues() {
    if (!dpiPageSkin_)
        return;
    const ProfileRecord& shown = store_->Shown();
    for (int k = 0; k < DpiStageCount; ++k) {
        // A damaged file may hold any index; the spin shows the nearest valid one.
        const int index = std::clamp(int(shown.Stage(k).DpiIndex()), 0, DpiStageCount - 1);
        // The spin's value is the clamped index and its text is the DPI value from DpiValueTable.
        dpiPageSkin_->SetSpinValue(items::DpiSpins[k], index,
                                   QString::number(DpiValueTable[size_t(index)]));
    }
}

// ReportRateRadio maps the stored rate to a radio index on the button page. Stages and swatches
// are then redrawn as well.
void MainWindow::RefreshReportRate() {
    if (buttonPageSkin_)
        buttonPageSkin_->SetChecked(
            items::ReportRates[ReportRateRadio(store_->Shown().ReportRate())], true);
    RefreshStages();
}

void MainWindow::RefreshLightLevel(Skin* skin, int level) {
    if (!skin)
        return;
    skin->SetSliderValue(items::Light, level);
    // The range check guards the LightLevels index; a level outside 0 to 3 still moves the slider
    // but checks no level button.
    if (level >= 0 && level <= 3)
        skin->SetChecked(items::LightLevels[level], true);
}

void MainWindow::RefreshBreathSpeed(Skin* skin, int speed) {
    if (!skin)
        return;
    skin->SetSliderValue(items::BreathSpeed, speed);
    if (speed >= 0 && speed <= 3)
        skin->SetChecked(items::BreathSpeeds[speed], true);
}

// An index outside the valid range, such as the -1 from the breath light swatch, falls back to the
// current stage when the indicator is on and to the shown profile when it is off. For example,
// ChooseColour(-1) with the indicator on edits the current stage's colour. Cancelling the dialog
// returns false and changes nothing. Otherwise the picked colour is converted back to levels and
// stored, the swatches are redrawn, and true is returned.
bool MainWindow::ChooseColour(int index) {
    ProfileRecord& shown = store_->Shown();
    const bool indicator = Settings().dpiIndicator != 0;
    int target = index;
    if (indicator) {
        if (target < 0 || target >= DpiStageCount)
            target = shown.CurrentStage();
    } else if (target < 0 || target >= ProfileCount) {
        target = store_->ShownProfile();
    }
    const ColourLevels levels =
        indicator ? shown.Stage(target).Colour() : store_->Profile(target).ProfileColour();
    const QColor initial(LevelToComponent(levels.red), LevelToComponent(levels.green),
                         LevelToComponent(levels.blue));
    const std::optional<QColor> chosen = dialogs_->ColourDialog(initial);
    if (!chosen)
        return false;
    const ColourLevels picked{uint8_t(ComponentToLevel(chosen->red())),
                              uint8_t(ComponentToLevel(chosen->green())),
                              uint8_t(ComponentToLevel(chosen->blue()))};
    if (indicator) {
        DpiStage stage = shown.Stage(target);
        stage.SetColour(picked);
        shown.SetStage(target, stage);
    } else {
        store_->Profile(target).SetProfileColour(picked);
    }
    RefreshSwatches();
    ReleaseSkins();
    return true;
}

} // namespace halvorn
