#pragma once
// The image control of a skinned window: a child widget that shows a skin's
// back buffer, hands press, move and release to the skin with the position,
// and shapes, moves and tests its top-level window for the skin. It also
// carries the skin's controls to the keyboard (focus, Tab order, a focus
// ring) and to assistive tools (SkinAccessible.h).

#include "skin/SkinHost.h"
#include "skinhost/SkinControlFacts.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace halvorn {

class SkinControl;

class SkinHostWidget : public QWidget, public SkinHost {
    Q_OBJECT
public:
    explicit SkinHostWidget(QWidget* parent = nullptr);
    ~SkinHostWidget() override;

    // What the keyboard and assistive tools do with a control; each is what
    // a click on the matching area does.
    enum class Action { Press, Increase, Decrease };

    // The picture shown now (the last presented back buffer).
    const QImage& Picture() const { return buffer_ ? *buffer_ : picture_; }

    void PresentPicture(const QImage& picture, const QRect& changed) override;
    bool PresentBuffer(const QImage& buffer, const QRect& changed) override;
    void DropPicture() override;
    void MoveHost(QPoint pos) override;
    void RaiseHost() override;
    void SetPointerHandler(std::function<void(QPoint)> handler) override;
    int SetOwnerShape(const std::optional<QRegion>& shape) override;
    int SetOwnerShapeAt(const std::optional<QRegion>& shape, qreal scale) override;
    qreal DevicePixelRatio() const override;
    bool OwnerIsForeground() const override;
    void MoveOwnerBy(QPoint delta) override;
    bool StartOwnerMove() override;
    bool HostIsUnderPoint(QPoint screenPos) const override;
    QPoint CursorPos() const override;
    bool PrimaryButtonDown() const override;
    void AttachSkin(Skin* skin) override;
    void DetachSkin(Skin* skin) override;

    QSize sizeHint() const override;

    // The skin shown now; null before it is made.
    Skin* ShownSkin() const { return skin_; }
    // Whether control belongs to the skin shown now.
    bool Holds(const SkinControl* control) const;

    // The window's words for its controls; without them a control is named
    // by its caption and its role comes from its kind.
    void SetDescriber(SkinDescriber describer);
    SkinControlFacts FactsOf(const SkinControl& control) const;
    // The controls tools see, in Tab order.
    std::vector<SkinControl*> PresentControls() const;
    // Whether Tab stops at the control: shown, enabled and operable.
    bool TakesFocus(const SkinControl& control) const;

    // Lets the keyboard in: Tab stops at this host's controls. Off by
    // default, so that a window's own fields keep the first focus.
    void EnableKeyboard(bool enabled);
    // A host covered by another one (the page behind): hidden from the
    // keyboard and from tools, its pixels untouched.
    void SetOffstage(bool offstage);
    bool Offstage() const { return offstage_; }
    // Hosts of one window that Tab walks through as one surface, in
    // reading order across them.
    static void JoinFocusGroup(const std::vector<SkinHostWidget*>& hosts);

    // The control with the keyboard focus inside this host (null: none).
    SkinControl* FocusedControl() const { return focused_; }
    // Moves the focus to control (in this host) and shows the ring when the
    // keyboard moved it.
    void FocusControl(SkinControl* control, bool fromKeyboard);
    // Whether the ring is drawn now, and where (host coordinates).
    bool FocusRingShown() const;
    QRect FocusRingRect() const;

    // Runs an action now; false when it did nothing.
    bool Perform(SkinControl& control, Action action);
    // Runs it from the event loop: a tool's call returns at once even when
    // the click opens a modal window or a menu.
    void PerformLater(SkinControl& control, Action action);

    // Keys the window handles before the host does (page switching);
    // true when taken.
    std::function<bool(SkinHostWidget& host, QKeyEvent& event)> KeyHandler;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Stop {
        SkinHostWidget* host;
        SkinControl* control;
    };
    // What a tool last heard of a control, to tell it what changed.
    struct Heard {
        QString name;
        bool checked = false;
        bool enabled = true;
        int value = 0;
    };
    void Forward(QMouseEvent* event);
    // Has the skin draw at the scale of the screen the window shows on.
    void CheckPictureScale();
    // Shapes a window the window system shapes at device pixels with the
    // outline at device pixels, when the window shows at its scale.
    void ApplyDeviceShape();
    // Every focus stop of the group, in Tab order.
    std::vector<Stop> FocusStops() const;
    std::vector<SkinHostWidget*> GroupHosts() const;
    // Moves along the group's stops; false at an end.
    bool MoveFocus(bool next);
    // The arrow keys within a row of controls.
    bool MoveInGroup(int delta);
    void UpdateRing();
    // Tells tools what changed since they last heard (coalesced).
    void ScheduleNotify();
    void NotifyChanges();
    void ForgetAccessibles();

    friend class SkinHostAccessible;
    friend class SkinControlAccessible;
    // The tools' object for one control, made on first use.
    QAccessibleInterface* AccessibleFor(SkinControl* control);

    // A copy of a presented picture, or the skin's own back buffer, which
    // the host then draws from directly (one picture less in memory for
    // every skinned window).
    QImage picture_;
    const QImage* buffer_ = nullptr;
    QSize bufferSize_;
    qreal bufferRatio_ = 1.0;
    // The owner's outline in this control's coordinates, when the owner is
    // translucent: the picture is shown only inside it.
    std::optional<QRegion> clip_;
    // The same outline in device pixels at deviceClipScale_, when the skin
    // drew it finer than a window unit.
    std::optional<QRegion> deviceClip_;
    qreal deviceClipScale_ = 1;
    std::function<void(QPoint)> handler_;
    // The button state of the pointer event being handled, if any.
    bool inEvent_ = false;
    Qt::MouseButtons eventButtons_;
    // A press on an inactive window activates it, as a click does on any
    // desktop; until the window manager confirms the activation, the held
    // press already counts as made on the foreground window.
    bool pressActivates_ = false;
    // The buttons of the last pointer event the skin was told of.
    Qt::MouseButtons forwardedButtons_;

    Skin* skin_ = nullptr;
    SkinDescriber describer_;
    bool offstage_ = false;
    bool keyboard_ = false;
    SkinControl* focused_ = nullptr;
    // The ring shows once the keyboard moved the focus, until the pointer
    // presses: with the pointer alone every pixel stays the skin's.
    bool ringWanted_ = false;
    QRect ringDrawn_;
    std::shared_ptr<std::vector<QPointer<SkinHostWidget>>> group_;
    std::map<const SkinControl*, QAccessible::Id> accessibleIds_;
    std::map<const SkinControl*, Heard> heard_;
    QTimer notifyTimer_;
};

} // namespace halvorn
