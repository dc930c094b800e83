// The main window to the keyboard and to screen readers: what each skin
// control is called in the window's language, its role and row, and the
// keys that switch pages. The item tables say which controls exist.

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowItems.h"

#include "apply/MouseSession.h"
#include "device/BatteryState.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"
#include "settings/Settings.h"
#include "settings/SpokenWords.h"
#include "skin/Skin.h"
#include "skinhost/SkinAccessible.h"
#include "skinhost/SkinHostWidget.h"

#include <QKeyEvent>
#include <QMenu>

namespace halvorn {

namespace {

// Sections of the Tab order: the window's header, the profile column, the
// page tabs, the page (its button column first), the closing buttons.
enum Section { Header = 0, ProfileColumn = 1, Tabs = 2, PageColumn = 3, PageRest = 4, Closing = 5 };

// Rows the arrow keys walk (radio groups make their own).
enum Row { ButtonRow = 1, StageSwitchRow = 2, ColourRow = 3 };

// The cast is static and unchecked: it may be given only the three skin host fields, which must
// hold SkinHostWidgets.
SkinHostWidget* AsHost(QWidget* widget) {
    return static_cast<SkinHostWidget*>(widget);
}

} // namespace

// Needs the three host widgets to exist already, since none is checked for null. All three get the
// same describer and page keys, and joining them into one focus group lets Tab pass from the frame
// into the pages and back.
void MainWindow::SetUpAccessibility() {
    auto* frame = AsHost(imageConfig_);
    auto* buttons = AsHost(imageButtonPage_);
    auto* dpi = AsHost(imageDpiPage_);
    for (SkinHostWidget* host : {frame, buttons, dpi}) {
        // The describer is asked each time a control is spoken, so names follow the current
        // language, profile and battery rather than the state at set-up.
        host->SetDescriber([this](const Skin& skin, const SkinControl& control) {
            return DescribeControl(skin, control);
        });
        host->EnableKeyboard(true);
        // Ctrl+Tab and Ctrl+PageDown switch pages from anywhere, as the
        // page tab's click does.
        host->KeyHandler = [this](SkinHostWidget&, QKeyEvent& event) {
            // The keypad flag is masked off, so Ctrl+PageDown on the number pad counts the same as
            // on the main keys.
            const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
            int step = 0;
            // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held, so both are taken
            // for stepping back.
            if (mods == Qt::ControlModifier &&
                (event.key() == Qt::Key_Tab || event.key() == Qt::Key_PageDown))
                step = 1;
            else if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
                      (event.key() == Qt::Key_Backtab || event.key() == Qt::Key_Tab)) ||
                     (mods == Qt::ControlModifier && event.key() == Qt::Key_PageUp))
                step = -1;
            // Any other key, or a key before the frame skin exists, returns false and is not
            // consumed.
            if (!step || !mainSkin_)
                return false;
            // Adding 2 keeps the sum non-negative before the modulo over the two pages: shown 0
            // and step -1 gives (0 - 1 + 2) % 2 = 1, and shown 1 and step 1 gives 0. With no page
            // shown yet (-1) both directions give 0.
            const int target = (shownPage_ + step + 2) % 2;
            // When the frame has no such tab, nothing is pressed, but the key is still reported as
            // handled.
            if (SkinControl* tab = mainSkin_->FindButton(items::PageTabs[target]))
                AsHost(imageConfig_)->Perform(*tab, SkinHostWidget::Action::Press);
            return true;
        };
    }
    SkinHostWidget::JoinFocusGroup({frame, buttons, dpi});
}

// Index 0 brings the button page forward; any other index brings the DPI page. It does nothing
// until both page hosts exist.
void MainWindow::ShowPageToKeyboard(int index) {
    if (!imageButtonPage_ || !imageDpiPage_)
        return;
    // The page behind is covered: Tab and screen readers skip it. The page
    // in front goes first, so that a focus on the page behind moves to it.
    AsHost(index == 0 ? imageButtonPage_ : imageDpiPage_)->SetOffstage(false);
    AsHost(index == 0 ? imageDpiPage_ : imageButtonPage_)->SetOffstage(true);
    // Both names are set again on every switch, so they follow a language change.
    AsHost(imageButtonPage_)->setAccessibleName(LanguageText(Lang::General));
    AsHost(imageDpiPage_)->setAccessibleName(LanguageText(Lang::DpiLight));
}

// The first test that matches decides. The stage selectors and the light colour match on either
// page. Then the frame's items are tested, then the button page's. Any other skin is treated as
// the DPI page. Fields left unset keep SkinControlFacts' own defaults.
SkinControlFacts MainWindow::DescribeControl(const Skin& skin, const SkinControl& control) const {
    SkinControlFacts facts;
    const QString& name = control.Name;
    const ProfileRecord& shown = store_->Shown();
    using items::FrameItem;
    using items::PointerControl;

    // Both pages: the stage selectors.
    if (const int k = Skin::IndexOfName(name, items::Modes); k >= 0 && &skin != mainSkin_.get()) {
        // The stored index is clamped to 0..DpiStageCount-1 before it picks the spoken value from
        // DpiValueTable, so an out-of-range index in a profile still gives a readable value.
        const int index = std::clamp(int(shown.Stage(k).DpiIndex()), 0, DpiStageCount - 1);
        // The stage number is 1-based: the selector at index 0 is spoken as stage 1.
        facts.name = SpokenText(Spoken::Stage).arg(k + 1).arg(DpiValueTable[size_t(index)]);
        if (!shown.Stage(k).Enabled())
            facts.name += QStringLiteral(", ") + SpokenText(Spoken::Off);
        facts.role = QAccessible::RadioButton;
        facts.section = PageRest;
        return facts;
    }
    if (name == items::BreathLightColor && &skin != mainSkin_.get()) {
        facts.name = SpokenText(Spoken::LightColour);
        facts.role = QAccessible::PushButton;
        facts.section = PageRest;
        return facts;
    }

    if (&skin == mainSkin_.get()) {
        const SkinRect& r = control.Area.Rect;
        const SkinControl* tab = skin.FindButton(items::PageTabs[0]);
        // Frame sections come from geometry alone. Anything above the first page tab is the
        // header. Anything ending left of the page origin is the profile column. Anything still
        // above the page origin is a tab. The rest are the closing buttons. Without a tab item,
        // the page origin's top stands in for the tabs' top, and nothing falls in the Tabs
        // section.
        const int tabsTop = tab ? tab->Area.Rect.top : pageOrigin_.y();
        facts.section = r.top < tabsTop              ? Header
                        : r.right <= pageOrigin_.x() ? ProfileColumn
                        : r.top < pageOrigin_.y()    ? Tabs
                                                     : Closing;
        if (const int p = Skin::IndexOfName(name, items::ProfileTabs); p >= 0) {
            // Profile tab 1 with the name "Work" is spoken as the Profile text, then " 2: Work";
            // an unnamed profile stops after the number. Its game path is the description.
            facts.name = LanguageText(Lang::Profile) + QLatin1Char(' ') + QString::number(p + 1);
            const QString profileName = store_->Profile(p).Name();
            if (!profileName.isEmpty())
                facts.name += QStringLiteral(": ") + profileName;
            facts.role = QAccessible::PageTab;
            facts.description = store_->Profile(p).GamePathText();
            return facts;
        }
        if (Skin::IndexOfName(name, items::ProfileNames) >= 0) {
            facts.present = false; // said by the profile's tab
            return facts;
        }
        if (const int page = Skin::IndexOfName(name, items::PageTabs); page >= 0) {
            facts.name = control.Caption;
            facts.role = QAccessible::PageTab;
            return facts;
        }
        const std::optional<FrameItem> item = MeaningOf(items::FrameItems, name);
        if (!item) {
            // A frame item the table does not know is left present only when it shows a caption.
            facts.present = !control.Caption.isEmpty();
            return facts;
        }
        switch (*item) {
        case FrameItem::Minimise:
            facts.name = SpokenText(Spoken::Minimise);
            break;
        case FrameItem::Exit:
            facts.name = SpokenText(Spoken::CloseWindow);
            break;
        case FrameItem::Website:
            facts.name = SpokenText(Spoken::Website);
            break;
        case FrameItem::Help:
            facts.name = SpokenText(Spoken::Help);
            break;
        case FrameItem::Language:
            facts.name = SpokenText(Spoken::Language).arg(control.Caption);
            facts.role = QAccessible::ButtonMenu;
            facts.opensMenu = true;
            // The menu is reported only while the language menu is actually open.
            facts.menu = languageMenu_->isVisible() ? languageMenu_.get() : nullptr;
            break;
        case FrameItem::Battery: {
            const BatteryState& battery = session_->Battery();
            if (battery.Charging())
                facts.name = LanguageText(Lang::BatteryCharging);
            else {
                // The caption's trailing percent sign is dropped, so "80%" passes "80" into the
                // level text.
                QString percent = control.Caption;
                if (percent.endsWith(QLatin1Char('%')))
                    percent.chop(1);
                facts.name = LanguageText(Lang::BatteryLevel).arg(percent);
            }
            facts.role = QAccessible::ProgressBar;
            break;
        }
        case FrameItem::Create:
        case FrameItem::PagePosition:
        case FrameItem::BatteryImage:
            // No action, a placeholder, and a picture the gauge says in words.
            facts.present = false;
            break;
        case FrameItem::Ok:
        case FrameItem::Apply:
        case FrameItem::Cancel:
        case FrameItem::Load:
        case FrameItem::Save:
        case FrameItem::Edit:
        case FrameItem::Reset:
        case FrameItem::ResetAll:
            break; // their captions say it
        }
        return facts;
    }

    // Every page control starts in PageRest; only the button column below moves to PageColumn.
    facts.section = PageRest;
    if (&skin == buttonPageSkin_.get()) {
        if (const int b = Skin::IndexOfName(name, items::Buttons); b >= 0) {
            facts.name = SpokenText(Spoken::Button).arg(b + 1).arg(control.Caption);
            facts.role = QAccessible::ButtonMenu;
            facts.opensMenu = true;
            // The function menu is reported only while it is open for this very button, since
            // menuButton_ keeps the last button it was opened for.
            if (functionMenu_->isVisible() && menuButton_ == b)
                facts.menu = functionMenu_.get();
            facts.group = ButtonRow;
            facts.section = PageColumn;
            return facts;
        }
        if (Skin::IndexOfName(name, items::ButtonAreas) >= 0 || name == items::MouseImage) {
            facts.present = false; // the marked mouse picture the buttons show
            return facts;
        }
        if (const int rate = Skin::IndexOfName(name, items::ReportRates); rate >= 0) {
            // The rate is read from the item's own name with its last two characters chopped, then
            // spoken with " Hz".
            QString hertz = name;
            hertz.chop(2);
            facts.name =
                LanguageText(Lang::ReportRate) + QLatin1Char(' ') + hertz + QStringLiteral(" Hz");
            facts.role = QAccessible::RadioButton;
            return facts;
        }
        if (const std::optional<PointerControl> pointer = MeaningOf(items::PointerControls, name)) {
            switch (*pointer) {
            case PointerControl::Precision:
                facts.name = LanguageText(Lang::EnhancePointerPrecision);
                break;
            case PointerControl::SpeedSlider:
            case PointerControl::SpeedSpin:
                facts.name = LanguageText(Lang::PointerSpeed);
                break;
            case PointerControl::DoubleClickSlider:
            case PointerControl::DoubleClickSpin:
                facts.name = LanguageText(Lang::DoubleClickSpeed);
                break;
            case PointerControl::WheelLinesSlider:
            case PointerControl::WheelLinesSpin:
                facts.name = LanguageText(Lang::ScrollSpeed);
                break;
            case PointerControl::ScrollByLines:
            case PointerControl::ScrollByPage:
                facts.role = QAccessible::RadioButton;
                // Both scroll choices share one group number that lies clear of the Row values
                // above.
                facts.group = 1000 + 99; // the pair, though each toggles alone
                break;
            }
            return facts;
        }
        // Other button-page controls are spoken by their caption and are skipped when they have
        // none.
        facts.present = !control.Caption.isEmpty();
        facts.name = control.Caption;
        return facts;
    }

    // The DPI and lighting page.
    if (const int k = Skin::IndexOfName(name, items::DpiChecks); k >= 0) {
        facts.name = SpokenText(Spoken::StageOn).arg(k + 1);
        facts.role = QAccessible::CheckBox;
        facts.group = StageSwitchRow;
        return facts;
    }
    if (const int k = Skin::IndexOfName(name, items::DpiSpins); k >= 0) {
        facts.name = SpokenText(Spoken::StageValue).arg(k + 1);
        return facts;
    }
    if (const int k = Skin::IndexOfName(name, items::DpiColours); k >= 0) {
        // With the DPI indicator on, each swatch names a stage colour; with it off, a profile
        // colour. The number is 1-based either way.
        facts.name = Settings().DpiIndicatorOn() ? SpokenText(Spoken::StageColour).arg(k + 1)
                                                 : SpokenText(Spoken::ProfileColour).arg(k + 1);
        facts.role = QAccessible::PushButton;
        facts.group = ColourRow;
        // With the indicator off the sixth swatch stands for no profile.
        facts.present = Settings().DpiIndicatorOn() || k < ProfileCount;
        return facts;
    }
    if (name == items::BreathLightFunc) {
        facts.name = LanguageText(Lang::DpiIndicator);
        return facts;
    }
    if (name == items::Light) {
        facts.name = LanguageText(Lang::Brightness);
        return facts;
    }
    if (name == items::BreathSpeed) {
        facts.name = LanguageText(Lang::Breathing);
        return facts;
    }
    if (const int level = Skin::IndexOfName(name, items::LightLevels); level >= 0) {
        // The level is spoken as its index in LightLevels, without the +1 the stages get.
        // BreathSpeeds below is spoken the same way.
        facts.name = SpokenText(Spoken::BrightnessLevel).arg(level);
        return facts;
    }
    if (const int speed = Skin::IndexOfName(name, items::BreathSpeeds); speed >= 0) {
        facts.name = SpokenText(Spoken::BreathingLevel).arg(speed);
        return facts;
    }
    if (Skin::IndexOfName(name, items::ColourLabels) >= 0) {
        facts.present = false; // the swatches' names carry them
        return facts;
    }
    // Any DPI-page control not matched above is spoken by its caption, and is absent when it has
    // none.
    facts.present = !control.Caption.isEmpty();
    facts.name = control.Caption;
    return facts;
}

} // namespace halvorn
