/*
 * Gives accessibility tools a view of skinned windows. A factory, installed once, hands out an
 * interface for each host widget, each keyboard item key, and each top-level window tagged with a
 * role property. The host appears as a pane whose children are its present controls in Tab order.
 * Each control is a SkinControlAccessible holding a guarded pointer to its host and a raw pointer
 * to the control, and it checks with the host before every answer. Clicks asked for through
 * doAction are deferred to the event loop, while setting a value steps one click at a time.
 */
#include "skinhost/SkinAccessible.h"

#include "skin/Skin.h"
#include "skin/SkinControl.h"
#include "skinhost/SkinHostWidget.h"
#include "skinhost/SkinItemKey.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace halvorn {

namespace {

// Property name that SetAccessibleWindowRole writes and the factory reads.
const char* const kWindowRoleProperty = "halvornAccessibleRole";

QRect RectOf(const SkinRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Spin and Slider are the kinds that offer the value interface and increase and decrease actions
// in place of press.
bool IsValueKind(const SkinControl& control) {
    return control.Kind == SkinControlKind::Spin || control.Kind == SkinControlKind::Slider;
}

} // namespace

// The host widget: a pane whose children are the skin's controls in Tab
// order. A host covered by another page shows nothing to tools.
class SkinHostAccessible : public QAccessibleWidget {
public:
    explicit SkinHostAccessible(SkinHostWidget* host)
        : QAccessibleWidget(host, QAccessible::Pane) {}

    SkinHostWidget* Host() const { return static_cast<SkinHostWidget*>(widget()); }

    // An offstage host reports no children, so tools do not walk into a covered page.
    int childCount() const override {
        if (Host()->Offstage())
            return 0;
        return int(Host()->PresentControls().size());
    }

    // The control list is fetched again on each call; an index past its end gives null.
    QAccessibleInterface* child(int index) const override {
        if (Host()->Offstage() || index < 0)
            return nullptr;
        const std::vector<SkinControl*> controls = Host()->PresentControls();
        if (size_t(index) >= controls.size())
            return nullptr;
        return Host()->AccessibleFor(controls[size_t(index)]);
    }

    // Each present control's registered id is looked up in accessibleIds_ and the interface it
    // names compared with child; a control with no id never matches, and a foreign child gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        const std::vector<SkinControl*> controls = Host()->PresentControls();
        for (size_t i = 0; i < controls.size(); ++i) {
            const auto found = Host()->accessibleIds_.find(controls[i]);
            if (found != Host()->accessibleIds_.end() &&
                QAccessible::accessibleInterface(found->second) == child)
                return int(i);
        }
        return -1;
    }

    // x and y are screen coordinates, mapped into the host; the first control in Tab order whose
    // rectangle contains the point wins, so of two overlapping controls the earlier one answers.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (Host()->Offstage())
            return nullptr;
        const QPoint local = Host()->mapFromGlobal(QPoint(x, y));
        const std::vector<SkinControl*> controls = Host()->PresentControls();
        for (SkinControl* control : controls)
            if (RectOf(control->Area.Rect).contains(local))
                return Host()->AccessibleFor(control);
        return nullptr;
    }

    // A control counts as focused only while the host itself holds keyboard focus.
    QAccessibleInterface* focusChild() const override {
        if (Host()->hasFocus() && Host()->FocusedControl())
            return Host()->AccessibleFor(Host()->FocusedControl());
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The host hands its focus on to a control: the control is focused.
        s.focusable = false;
        s.focused = false;
        if (Host()->Offstage()) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }
};

// One control of a skin. It holds no object of its own (events name it by
// its id) and is valid as long as its host shows the skin it belongs to.
class SkinControlAccessible : public QAccessibleInterface,
                              public QAccessibleActionInterface,
                              public QAccessibleValueInterface {
public:
    // host_ is a QPointer, so it reads as null once the host widget is destroyed and isValid fails
    // instead of touching a dead host.
    SkinControlAccessible(SkinHostWidget* host, SkinControl* control)
        : host_(host)
        , control_(control) {}

    // Valid only while the host exists and still holds this control.
    bool isValid() const override { return host_ && host_->Holds(control_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return host_ ? QAccessible::queryAccessibleInterface(host_.data()) : nullptr;
    }
    // A control that opens a menu holds it, as a menu button does.
    QAccessibleInterface* child(int index) const override {
        QWidget* menu = Menu();
        return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    int childCount() const override { return Menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* menu = Menu();
        return menu && child && child->object() == menu ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // For Value, spins and gauges answer with their caption (the text they show), sliders with
    // SliderValue as a number; other kinds have no value text.
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const SkinControlFacts facts = host_->FactsOf(*control_);
        switch (t) {
        case QAccessible::Name:
            return facts.name;
        case QAccessible::Description:
            return facts.description;
        case QAccessible::Value:
            if (control_->Kind == SkinControlKind::Spin)
                return control_->Caption;
            if (control_->Kind == SkinControlKind::Slider)
                return QString::number(control_->SliderValue);
            if (control_->Kind == SkinControlKind::Gauge)
                return control_->Caption;
            return {};
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    // The control's rectangle is in host coordinates; only its top-left is mapped to the screen
    // and the size is kept.
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = RectOf(control_->Area.Rect);
        return QRect(host_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override {
        return isValid() ? host_->FactsOf(*control_).role : QAccessible::NoRole;
    }

    // Disabled is reported only for operable roles, so a label never reads as a disabled control.
    // A page tab is both checkable and selectable, with checked and selected both mirroring
    // Checked.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const SkinControlFacts facts = host_->FactsOf(*control_);
        const bool operable = RoleIsOperable(facts.role);
        // Hidden when the control is hidden, the host is offstage, or the host widget is not
        // visible.
        s.invisible = !control_->Visible || host_->Offstage() || !host_->isVisible();
        s.offscreen = s.invisible;
        s.disabled = operable && !control_->Enabled;
        s.focusable = host_->TakesFocus(*control_);
        s.focused = host_->hasFocus() && host_->FocusedControl() == control_;
        if (control_->Kind == SkinControlKind::Check || facts.role == QAccessible::CheckBox ||
            facts.role == QAccessible::RadioButton || facts.role == QAccessible::PageTab) {
            s.checkable = true;
            s.checked = control_->Checked;
            if (facts.role == QAccessible::PageTab) {
                s.selectable = true;
                s.selected = control_->Checked;
            }
        }
        if (facts.role == QAccessible::PushButton || facts.role == QAccessible::ButtonMenu)
            s.pressed = control_->Area.Pressed;
        if (facts.opensMenu)
            s.hasPopup = true;
        if (facts.role == QAccessible::StaticText || facts.role == QAccessible::ProgressBar)
            s.readOnly = true;
        return s;
    }

    // The action interface is always given; the value interface only for a valid spin or slider.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface && isValid() && IsValueKind(*control_))
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Actions: each goes through the click the control takes.
    QStringList actionNames() const override {
        // A control that cannot take focus offers no actions. Toggle is offered only for a
        // standalone check (Group < 0); grouped checks are radio buttons and only press.
        if (!isValid() || !host_->TakesFocus(*control_))
            return {};
        const SkinControlFacts facts = host_->FactsOf(*control_);
        if (IsValueKind(*control_))
            return {increaseAction(), decreaseAction(), setFocusAction()};
        QStringList names;
        if (control_->Kind == SkinControlKind::Check && control_->Group < 0)
            names << toggleAction();
        names << pressAction();
        if (facts.opensMenu)
            names << showMenuAction();
        names << setFocusAction();
        return names;
    }

    // Set-focus is honoured before the list check. Any other name must be among actionNames;
    // increase and decrease map to their own action, and press, toggle and show-menu all become a
    // Press, queued through PerformLater rather than run now.
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == setFocusAction()) {
            host_->FocusControl(control_, false);
            return;
        }
        if (!actionNames().contains(name))
            return;
        if (name == increaseAction())
            host_->PerformLater(*control_, SkinHostWidget::Action::Increase);
        else if (name == decreaseAction())
            host_->PerformLater(*control_, SkinHostWidget::Action::Decrease);
        else
            host_->PerformLater(*control_, SkinHostWidget::Action::Press);
    }

    // Space for press and toggle, Shift+F10 for opening the menu.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("space")};
        if (name == showMenuAction())
            return {QStringLiteral("Shift+F10")};
        return {};
    }

    // Value: spins and sliders.
    QVariant currentValue() const override {
        if (!isValid())
            return {};
        return control_->Kind == SkinControlKind::Slider ? control_->SliderValue
                                                         : control_->SpinValue;
    }
    // Example: SpinValue 3 and wanted 6 gives three Increase clicks, the value being read again
    // after each. The loop stops when the value matches, when Perform returns false, when the
    // control stops being valid, or after 1000 clicks.
    void setCurrentValue(const QVariant& value) override {
        if (!isValid() || !host_->TakesFocus(*control_))
            return;
        // Step by step, as the arrows would: each step is one click.
        const int wanted = value.toInt();
        int guard = 0;
        // guard bounds the loop to 1000 clicks.
        while (isValid() && guard++ < 1000) {
            const int now = currentValue().toInt();
            if (now == wanted)
                break;
            if (!host_->Perform(*control_, now < wanted ? SkinHostWidget::Action::Increase
                                                        : SkinHostWidget::Action::Decrease))
                break;
        }
    }
    QVariant maximumValue() const override {
        if (!isValid())
            return {};
        return control_->Kind == SkinControlKind::Slider ? control_->SliderMax : control_->SpinMax;
    }
    QVariant minimumValue() const override {
        if (!isValid())
            return {};
        return control_->Kind == SkinControlKind::Slider ? control_->SliderMin : control_->SpinMin;
    }
    QVariant minimumStepSize() const override { return 1; }

private:
    // The menu widget comes from the host's facts, and only when they say the control opens one.
    QWidget* Menu() const {
        if (!isValid())
            return nullptr;
        const SkinControlFacts facts = host_->FactsOf(*control_);
        return facts.opensMenu ? facts.menu : nullptr;
    }

    QPointer<SkinHostWidget> host_;
    SkinControl* control_;
};

// The keyboard's stand-in for one skin item of a dialog: the button (or
// check) it lies over, named by its caption unless the window names it.
// QAccessibleWidget is its own action interface.
class SkinItemKeyAccessible : public QAccessibleWidget {
public:
    explicit SkinItemKeyAccessible(SkinItemKey* key)
        : QAccessibleWidget(key, QAccessible::PushButton) {}

    SkinItemKey* Key() const { return static_cast<SkinItemKey*>(widget()); }

    // The role follows the control's kind, except that a disabled plain control is reported as a
    // push button rather than static text; with no control it is a push button.
    QAccessible::Role role() const override {
        const SkinControl* control = Key()->Control();
        if (!control)
            return QAccessible::PushButton;
        const QAccessible::Role kind = KindRole(*control);
        return kind == QAccessible::StaticText ? QAccessible::PushButton : kind;
    }

    // A name the window sets wins; otherwise the caption with every '&' removed, so "&Save" reads
    // "Save" and "A&&B" reads "AB".
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (!Key()->accessibleName().isEmpty())
                return Key()->accessibleName();
            const SkinControl* control = Key()->Control();
            QString caption = control ? control->Caption : QString();
            return caption.remove(QLatin1Char('&'));
        }
        return QAccessibleWidget::text(t);
    }

    // Disabled and checked follow the control, overriding what the key widget's own state says
    // about them.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const SkinControl* control = Key()->Control()) {
            s.disabled = !control->Enabled;
            if (control->Kind == SkinControlKind::Check) {
                s.checkable = true;
                s.checked = control->Checked;
            }
        }
        return s;
    }

    QStringList actionNames() const override {
        const SkinControl* control = Key()->Control();
        QStringList names;
        if (control && control->Kind == SkinControlKind::Check && control->Group < 0)
            names << toggleAction();
        names << pressAction() << setFocusAction();
        return names;
    }

    // Set-focus moves keyboard focus to the key widget at once; names other than press and toggle
    // are ignored.
    void doAction(const QString& name) override {
        if (name == setFocusAction()) {
            Key()->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (name != pressAction() && name != toggleAction())
            return;
        // From the event loop: the click may end the dialog.
        QPointer<SkinItemKey> key(Key());
        // With key as the context object Qt drops the call if the key is destroyed first; the
        // QPointer check guards the lambda again.
        QTimer::singleShot(0, key, [key] {
            if (key)
                key->Activate();
        });
    }

    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("space")};
        return {};
    }
};

namespace {

// Tried in order: host widget, item key, then any top-level widget carrying the role property.
// Anything else gives null, which leaves the object to the other factories.
QAccessibleInterface* SkinAccessibleFactory(const QString&, QObject* object) {
    if (auto* host = qobject_cast<SkinHostWidget*>(object))
        return new SkinHostAccessible(host);
    if (auto* key = qobject_cast<SkinItemKey*>(object))
        return new SkinItemKeyAccessible(key);
    if (object && object->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(object);
        const QVariant role = widget->property(kWindowRoleProperty);
        if (role.isValid() && widget->isWindow())
            return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    }
    return nullptr;
}

} // namespace

// A function-local static is initialised once, so the factory is installed once however often this
// is called.
void InstallSkinAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(SkinAccessibleFactory);
        return true;
    }();
    (void)installed;
}

// Installs the factory first, as the stored role is read only by it; the role takes effect only
// while the widget is a window.
void SetAccessibleWindowRole(QWidget* window, QAccessible::Role role) {
    InstallSkinAccessibility();
    window->setProperty(kWindowRoleProperty, int(role));
}

// Plain controls read as push buttons when enabled and static text when disabled; checks are check
// boxes when standalone (Group < 0) and radio buttons in a group; a kind outside the switch falls
// back to static text.
QAccessible::Role KindRole(const SkinControl& control) {
    switch (control.Kind) {
    case SkinControlKind::Plain:
        // Labels are disabled plain controls.
        return control.Enabled ? QAccessible::PushButton : QAccessible::StaticText;
    case SkinControlKind::Check:
        return control.Group < 0 ? QAccessible::CheckBox : QAccessible::RadioButton;
    case SkinControlKind::Swatch:
        return QAccessible::PushButton;
    case SkinControlKind::Spin:
        return QAccessible::SpinBox;
    case SkinControlKind::Slider:
        return QAccessible::Slider;
    case SkinControlKind::Gauge:
        return QAccessible::ProgressBar;
    case SkinControlKind::Picture:
        return QAccessible::Graphic;
    }
    return QAccessible::StaticText;
}

// Roles for which state() reports a disabled control as disabled.
bool RoleIsOperable(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ComboBox:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

QAccessibleInterface* MakeControlAccessible(SkinHostWidget* host, SkinControl* control) {
    return new SkinControlAccessible(host, control);
}

// Draws four nested one-pixel outlines (dark, light, light, dark), each inset one pixel from the
// last. It stops at the first band narrower or shorter than 2 pixels: a 5x5 ring draws the 5x5
// dark and 3x3 light bands, then meets a 1x1 band and stops. save and restore keep the caller's
// painter state.
void PaintFocusRing(QPainter& painter, const QRect& ring) {
    painter.save();
    // SourceOver so the opaque colours cover the picture whatever composition mode the caller had
    // set.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor dark(0, 0, 0);
    const QColor light(255, 255, 0);
    // Outer dark line, the light band (two pixels), inner dark line.
    const QRect bands[] = {ring, ring.adjusted(1, 1, -1, -1), ring.adjusted(2, 2, -2, -2),
                           ring.adjusted(3, 3, -3, -3)};
    const QColor colours[] = {dark, light, light, dark};
    for (int i = 0; i < 4; ++i) {
        const QRect& r = bands[i];
        if (r.width() < 2 || r.height() < 2)
            break;
        // Four one-pixel strips: top, bottom, left, right; QRect's bottom() and right() are
        // inclusive, so the strips lie on the band's own edge.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colours[i]);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colours[i]);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colours[i]);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colours[i]);
    }
    painter.restore();
}

} // namespace halvorn
