#include "skinhost/SkinHostWidget.h"

#include "desktop/PointerButtons.h"
#include "desktop/Session.h"
#include "skin/Picture.h"
#include "skin/PictureScale.h"
#include "skin/Skin.h"
#include "skinhost/SkinAccessible.h"
#include "skinhost/SkinItemKey.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <algorithm>
#include <cstring>

namespace halvorn {

namespace {

bool MaskShowsPixels() {
    return !WindowsOnWayland();
}

} // namespace

SkinHostWidget::SkinHostWidget(QWidget* parent)
    : QWidget(parent) {
    // The format of a window's surface is chosen when it is made, so the
    // owner is made translucent before it first shows.
    if (parent && !MaskShowsPixels() && !parent->window()->testAttribute(Qt::WA_WState_Created))
        parent->window()->setAttribute(Qt::WA_TranslucentBackground);
    // Every pixel is painted from the picture: no background to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a held button reach the skin too (hover looks).
    setMouseTracking(true);
    resize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    InstallSkinAccessibility();
    notifyTimer_.setSingleShot(true);
    notifyTimer_.setInterval(0);
    connect(&notifyTimer_, &QTimer::timeout, this, [this] { NotifyChanges(); });
}

SkinHostWidget::~SkinHostWidget() {
    ForgetAccessibles();
}

void SkinHostWidget::PresentPicture(const QImage& picture, const QRect& changed) {
    if (buffer_) {
        buffer_ = nullptr;
        picture_ = QImage();
    }
    if (picture_.size() != picture.size() || picture_.format() != picture.format() ||
        picture_.devicePixelRatio() != picture.devicePixelRatio()) {
        picture_ = CopyPicture(picture);
        resize(LogicalSize(picture_));
        update();
        return;
    }
    // Only the part that changed is copied and repainted.
    const QRect r = DeviceRect(changed, PictureScaleOf(picture)) & picture.rect();
    const int bpl = picture.depth() / 8;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(picture_.scanLine(y) + size_t(r.left()) * size_t(bpl),
                    picture.constScanLine(y) + size_t(r.left()) * size_t(bpl),
                    size_t(r.width()) * size_t(bpl));
    }
    update(changed);
    ScheduleNotify();
}

bool SkinHostWidget::PresentBuffer(const QImage& buffer, const QRect& changed) {
    const bool same = buffer_ == &buffer && bufferSize_ == buffer.size() &&
                      bufferRatio_ == buffer.devicePixelRatio();
    picture_ = QImage();
    buffer_ = &buffer;
    bufferSize_ = buffer.size();
    bufferRatio_ = buffer.devicePixelRatio();
    if (!same) {
        resize(LogicalSize(buffer));
        update();
        return true;
    }
    update(changed);
    ScheduleNotify();
    return true;
}

void SkinHostWidget::DropPicture() {
    // The host keeps its place and size and is not repainted: it is out of
    // sight, and a resize or an update would repaint the page that covers it.
    // The next present brings the whole picture back.
    picture_ = QImage();
    buffer_ = nullptr;
}

void SkinHostWidget::MoveHost(QPoint pos) {
    move(pos);
}

void SkinHostWidget::RaiseHost() {
    raise();
}

void SkinHostWidget::SetPointerHandler(std::function<void(QPoint)> handler) {
    handler_ = std::move(handler);
}

int SkinHostWidget::SetOwnerShapeAt(const std::optional<QRegion>& shape, qreal scale) {
    const int result = SkinHost::SetOwnerShapeAt(shape, scale);
    if (shape && scale > 1) {
        // The translucent window is cut along the outline at device pixels,
        // and so is a shaped one where the window system takes that.
        deviceClip_ = *shape;
        deviceClipScale_ = scale;
        ApplyDeviceShape();
        // A translucent window is cut by its painting; its mask says only
        // where it takes the pointer and which part of it is brought to the
        // screen. That part reaches every unit the outline touches, so that
        // the device pixels of a unit cut in two show too: left to the
        // units inside, a window that came from a screen of another density
        // kept those pixels as first drawn there, transparent.
        QWidget* owner = window();
        if (clip_ && owner->testAttribute(Qt::WA_TranslucentBackground))
            owner->setMask(CoveringRegion(*shape, scale).translated(mapTo(owner, QPoint(0, 0))));
    }
    return result;
}

void SkinHostWidget::ApplyDeviceShape() {
    // Qt shapes a window in window units; X11 takes device pixels, so the
    // outline drawn at the finer scale is handed to the window itself.
    if (!deviceClip_ || clip_ || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QWidget* owner = window();
    QWindow* handle = owner->windowHandle();
    if (!handle || !handle->handle() || owner->devicePixelRatioF() != qreal(deviceClipScale_))
        return;
    const QPoint at = mapTo(owner, QPoint(0, 0));
    const QPoint offset(DeviceEdge(at.x(), deviceClipScale_), DeviceEdge(at.y(), deviceClipScale_));
    handle->handle()->setMask(deviceClip_->translated(offset));
}

void SkinHostWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyDeviceShape();
}

qreal SkinHostWidget::DevicePixelRatio() const {
    return devicePixelRatioF();
}

void SkinHostWidget::CheckPictureScale() {
    if (skin_ && DrawingScaleFor(devicePixelRatioF()) != skin_->PictureScale()) {
        skin_->SetPictureScale(DrawingScaleFor(devicePixelRatioF()));
    }
}

bool SkinHostWidget::event(QEvent* event) {
    // A window moved to a screen of another density draws its pictures at
    // the scale that fits the new one.
    if (event->type() == QEvent::ScreenChangeInternal) {
        QMetaObject::invokeMethod(this, &SkinHostWidget::CheckPictureScale, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

int SkinHostWidget::SetOwnerShape(const std::optional<QRegion>& shape) {
    deviceClip_.reset();
    deviceClipScale_ = 1;
    QWidget* owner = window();
    if (shape) {
        // The region is in the host's coordinates; the window is shaped in
        // its own.
        owner->setMask(shape->translated(mapTo(owner, QPoint(0, 0))));
    } else {
        owner->clearMask();
    }
    if (owner->testAttribute(Qt::WA_TranslucentBackground))
        clip_ = shape;
    else
        clip_.reset();
    owner->update();
    return 1;
}

bool SkinHostWidget::OwnerIsForeground() const {
    return window()->isActiveWindow() || pressActivates_;
}

void SkinHostWidget::MoveOwnerBy(QPoint delta) {
    QWidget* owner = window();
    owner->move(owner->pos() + delta);
}

bool SkinHostWidget::StartOwnerMove() {
    // On X11 this asks the window manager (_NET_WM_MOVERESIZE), which bare
    // servers without one refuse; on Wayland the compositor moves it.
    QWindow* owner = window()->windowHandle();
    return owner && owner->startSystemMove();
}

bool SkinHostWidget::HostIsUnderPoint(QPoint screenPos) const {
    const QWidget* under = QApplication::widgetAt(screenPos);
    return under == this;
}

QPoint SkinHostWidget::CursorPos() const {
    return QCursor::pos();
}

bool SkinHostWidget::PrimaryButtonDown() const {
    // Inside a pointer event: the state the event carries, which is the
    // server's state when it happened (mapped, so swapped buttons are
    // honoured). A query now could miss a quick click whose release is
    // already done by the time the press is handled.
    if (inEvent_) {
        return (eventButtons_ & Qt::LeftButton) != 0;
    }
    return IsPrimaryButtonDown();
}

QSize SkinHostWidget::sizeHint() const {
    return LogicalSize(Picture());
}

void SkinHostWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& picture = Picture();
    const qreal scale = PictureScaleOf(picture);
    // The pictures are drawn for this screen's density, or (a ratio above
    // the largest scale, or a screen the window just moved to) scaled
    // smoothly to it.
    const bool exact = devicePixelRatioF() == scale;
    if (!exact && skin_) {
        QMetaObject::invokeMethod(this, &SkinHostWidget::CheckPictureScale, Qt::QueuedConnection);
    }
    // Outside the outline the translucent window stays as cleared: transparent.
    if (clip_ && exact && deviceClip_ && deviceClipScale_ == scale) {
        painter.scale(1.0 / scale, 1.0 / scale);
        painter.setClipRegion(*deviceClip_);
        painter.resetTransform();
    } else if (clip_) {
        painter.setClipRegion(*clip_);
    }
    if (exact && IsWholeScale(scale)) {
        for (const QRect& r : event->region()) {
            painter.drawImage(QRectF(r), picture, QRectF(DeviceRect(r, scale)));
        }
    } else if (exact) {
        // A fractional ratio: the buffer is at the window's device pixels,
        // copied one to one. The painter counts in device pixels here, so
        // that no unit's edge falls between two of them.
        painter.scale(1.0 / scale, 1.0 / scale);
        for (const QRect& r : event->region()) {
            const QRect device = DeviceRect(r, scale) & picture.rect();
            painter.drawImage(QRectF(device), picture, QRectF(device));
        }
        painter.resetTransform();
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(LogicalSize(picture))), picture);
    }
    if (FocusRingShown())
        PaintFocusRing(painter, FocusRingRect());
}

void SkinHostWidget::Forward(QMouseEvent* event) {
    // Which button the event speaks of does not matter: the skin asks
    // whether the primary button is held, so other buttons act as moves.
    if (handler_) {
        const auto handler = handler_;
        const bool wasInEvent = inEvent_;
        const Qt::MouseButtons wasButtons = eventButtons_;
        inEvent_ = true;
        eventButtons_ = event->buttons();
        forwardedButtons_ = eventButtons_;
        handler(event->position().toPoint());
        inEvent_ = wasInEvent;
        eventButtons_ = wasButtons;
    }
    event->accept();
}

void SkinHostWidget::mousePressEvent(QMouseEvent* event) {
    // The pointer took over: the ring goes, in whichever host of the window
    // it is, until the keyboard moves again.
    for (SkinHostWidget* host : GroupHosts()) {
        if (host->ringWanted_) {
            host->ringWanted_ = false;
            host->UpdateRing();
        }
    }
    // A window left inactive (a modal box closed without a window manager
    // handing the focus back, say) would otherwise swallow this click.
    if (event->button() == Qt::LeftButton && !window()->isActiveWindow()) {
        pressActivates_ = true;
        window()->activateWindow();
    }
    // A press of a button the skin last heard held: its release went to the
    // compositor, which moved the window meanwhile (KWin keeps it), so the
    // skin first hears it let go and this press starts afresh.
    if (forwardedButtons_ & event->button()) {
        QMouseEvent letGo(QEvent::MouseMove, event->position(), event->globalPosition(),
                          Qt::NoButton, event->buttons() & ~event->button(), event->modifiers());
        Forward(&letGo);
    }
    Forward(event);
}
void SkinHostWidget::mouseMoveEvent(QMouseEvent* event) {
    Forward(event);
}
void SkinHostWidget::mouseReleaseEvent(QMouseEvent* event) {
    Forward(event);
    if (!(event->buttons() & Qt::LeftButton)) {
        pressActivates_ = false;
    }
}

} // namespace halvorn

// ---------------------------------------------------------------------------
// Controls for the keyboard and assistive tools

namespace halvorn {

namespace {

// Controls whose rows share a line when one starts in the upper half of the
// first: the order a reader's eye takes.
struct Placed {
    QRect rect;
    int section;
    size_t index;
};

void SortInReadingOrder(std::vector<Placed>& placed) {
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.section != b.section)
            return a.section < b.section;
        return a.rect.top() < b.rect.top();
    });
    for (size_t start = 0; start < placed.size();) {
        const Placed& first = placed[start];
        size_t end = start + 1;
        while (end < placed.size() && placed[end].section == first.section &&
               placed[end].rect.top() < first.rect.top() + std::max(1, first.rect.height() / 2))
            ++end;
        std::stable_sort(
            placed.begin() + qsizetype(start), placed.begin() + qsizetype(end),
            [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        start = end;
    }
}

QRect RectOf(const SkinRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

void SkinHostWidget::AttachSkin(Skin* skin) {
    ForgetAccessibles();
    skin_ = skin;
    focused_ = nullptr;
    heard_.clear();
    ScheduleNotify();
}

void SkinHostWidget::DetachSkin(Skin* skin) {
    if (skin != skin_)
        return;
    // The back buffer goes with its skin; what it showed stays until the
    // next skin presents.
    if (buffer_) {
        picture_ = CopyPicture(*buffer_);
        buffer_ = nullptr;
    }
    ForgetAccessibles();
    skin_ = nullptr;
    focused_ = nullptr;
    heard_.clear();
    UpdateRing();
}

bool SkinHostWidget::Holds(const SkinControl* control) const {
    if (!skin_ || !control)
        return false;
    for (const auto& b : skin_->SkinButtons())
        if (b.get() == control)
            return true;
    return false;
}

void SkinHostWidget::SetDescriber(SkinDescriber describer) {
    describer_ = std::move(describer);
    ScheduleNotify();
}

SkinControlFacts SkinHostWidget::FactsOf(const SkinControl& control) const {
    SkinControlFacts facts;
    if (describer_ && skin_) {
        facts = describer_(*skin_, control);
    } else {
        // Without the window's words: what shows a caption or can be used.
        facts.present = control.Enabled || !control.Caption.isEmpty();
    }
    if (!control.Visible)
        facts.present = false;
    // A dialog's keyboard stand-in for the item is what tools see of it.
    if (facts.present) {
        for (const SkinItemKey* key : window()->findChildren<SkinItemKey*>()) {
            if (key->Item() == control.Name && !key->isHidden()) {
                facts.present = false;
                break;
            }
        }
    }
    if (facts.name.isEmpty())
        facts.name = control.Caption;
    if (facts.role == QAccessible::NoRole)
        facts.role = KindRole(control);
    if (facts.group < 0 && control.Kind == SkinControlKind::Check && control.Group >= 0)
        facts.group = 1000 + control.Group;
    return facts;
}

std::vector<SkinControl*> SkinHostWidget::PresentControls() const {
    std::vector<SkinControl*> controls;
    if (!skin_)
        return controls;
    std::vector<Placed> placed;
    const auto& buttons = skin_->SkinButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const SkinControlFacts facts = FactsOf(*buttons[i]);
        if (facts.present)
            placed.push_back({RectOf(buttons[i]->Area.Rect), facts.section, i});
    }
    SortInReadingOrder(placed);
    controls.reserve(placed.size());
    for (const Placed& p : placed)
        controls.push_back(buttons[p.index].get());
    return controls;
}

bool SkinHostWidget::TakesFocus(const SkinControl& control) const {
    if (offstage_ || !control.Visible || !control.Enabled)
        return false;
    const SkinControlFacts facts = FactsOf(control);
    return facts.present && RoleIsOperable(facts.role);
}

void SkinHostWidget::EnableKeyboard(bool enabled) {
    keyboard_ = enabled;
    setFocusPolicy(enabled && !offstage_ ? Qt::TabFocus : Qt::NoFocus);
}

void SkinHostWidget::SetOffstage(bool offstage) {
    if (offstage_ == offstage)
        return;
    offstage_ = offstage;
    setFocusPolicy(keyboard_ && !offstage_ ? Qt::TabFocus : Qt::NoFocus);
    if (offstage_ && hasFocus()) {
        // The page that came to the front takes the focus over.
        for (SkinHostWidget* host : GroupHosts()) {
            if (host != this && !host->offstage_) {
                const std::vector<Stop> stops = host->FocusStops();
                for (const Stop& stop : stops) {
                    if (stop.host == host) {
                        host->FocusControl(stop.control, ringWanted_);
                        break;
                    }
                }
                break;
            }
        }
    }
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void SkinHostWidget::JoinFocusGroup(const std::vector<SkinHostWidget*>& hosts) {
    auto group = std::make_shared<std::vector<QPointer<SkinHostWidget>>>();
    for (SkinHostWidget* host : hosts) {
        group->push_back(host);
        host->group_ = group;
    }
}

std::vector<SkinHostWidget*> SkinHostWidget::GroupHosts() const {
    std::vector<SkinHostWidget*> hosts;
    if (group_) {
        for (const QPointer<SkinHostWidget>& host : *group_)
            if (host)
                hosts.push_back(host.data());
    } else {
        hosts.push_back(const_cast<SkinHostWidget*>(this));
    }
    return hosts;
}

std::vector<SkinHostWidget::Stop> SkinHostWidget::FocusStops() const {
    std::vector<Stop> all;
    std::vector<Placed> placed;
    QWidget* top = window();
    for (SkinHostWidget* host : GroupHosts()) {
        if (host->offstage_ || !host->keyboard_ || !host->skin_ || !host->isVisible())
            continue;
        for (SkinControl* control : host->PresentControls()) {
            if (!host->TakesFocus(*control))
                continue;
            const QRect r = RectOf(control->Area.Rect).translated(host->mapTo(top, QPoint(0, 0)));
            placed.push_back({r, host->FactsOf(*control).section, all.size()});
            all.push_back({host, control});
        }
    }
    SortInReadingOrder(placed);
    std::vector<Stop> stops;
    stops.reserve(placed.size());
    for (const Placed& p : placed)
        stops.push_back(all[p.index]);
    return stops;
}

void SkinHostWidget::FocusControl(SkinControl* control, bool fromKeyboard) {
    if (control && !Holds(control))
        return;
    const bool changed = focused_ != control;
    if (fromKeyboard)
        ringWanted_ = true;
    // Only one host of a window shows a focused control.
    for (SkinHostWidget* host : GroupHosts()) {
        if (host != this && host->focused_) {
            host->focused_ = nullptr;
            host->UpdateRing();
        }
    }
    focused_ = control;
    if (!hasFocus() && control)
        setFocus(fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    UpdateRing();
    if (changed && control && hasFocus() && QAccessible::isActive()) {
        if (QAccessibleInterface* iface = AccessibleFor(control)) {
            QAccessibleEvent event(iface, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

bool SkinHostWidget::FocusRingShown() const {
    return ringWanted_ && focused_ && hasFocus() && !offstage_ && focused_->Visible;
}

QRect SkinHostWidget::FocusRingRect() const {
    if (!focused_)
        return {};
    return RectOf(focused_->Area.Rect)
        .adjusted(-FocusRingOutset, -FocusRingOutset, FocusRingOutset, FocusRingOutset);
}

void SkinHostWidget::UpdateRing() {
    const QRect now = FocusRingShown() ? FocusRingRect() : QRect();
    if (now == ringDrawn_)
        return;
    // The ring is drawn over the picture: repainting the picture there takes
    // the old ring away pixel for pixel.
    if (!ringDrawn_.isNull())
        update(ringDrawn_.adjusted(-1, -1, 1, 1));
    if (!now.isNull())
        update(now.adjusted(-1, -1, 1, 1));
    ringDrawn_ = now;
}

bool SkinHostWidget::MoveFocus(bool next) {
    const std::vector<Stop> stops = FocusStops();
    if (stops.empty())
        return false;
    auto at = std::find_if(stops.begin(), stops.end(), [this](const Stop& s) {
        return s.host == this && s.control == focused_;
    });
    qsizetype index = 0;
    if (at == stops.end()) {
        index = next ? 0 : qsizetype(stops.size()) - 1;
    } else {
        index = (at - stops.begin()) + (next ? 1 : -1);
        if (index < 0 || index >= qsizetype(stops.size()))
            return false;
    }
    const Stop& stop = stops[size_t(index)];
    stop.host->FocusControl(stop.control, true);
    return true;
}

bool SkinHostWidget::focusNextPrevChild(bool next) {
    if (MoveFocus(next))
        return true;
    // At an end of the surface: on to the window's other widgets, or round
    // again when it has none.
    bool others = false;
    const std::vector<SkinHostWidget*> hosts = GroupHosts();
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() == window() && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) &&
            std::find(hosts.begin(), hosts.end(), w) == hosts.end()) {
            others = true;
            break;
        }
    }
    if (others) {
        focused_ = nullptr;
        UpdateRing();
        return QWidget::focusNextPrevChild(next);
    }
    const std::vector<Stop> stops = FocusStops();
    if (stops.empty())
        return false;
    const Stop& stop = next ? stops.front() : stops.back();
    stop.host->FocusControl(stop.control, true);
    return true;
}

bool SkinHostWidget::MoveInGroup(int delta) {
    if (!focused_)
        return false;
    const int group = FactsOf(*focused_).group;
    if (group < 0)
        return false;
    std::vector<SkinControl*> row;
    for (SkinControl* control : PresentControls())
        if (TakesFocus(*control) && FactsOf(*control).group == group)
            row.push_back(control);
    const auto at = std::find(row.begin(), row.end(), focused_);
    if (row.size() < 2 || at == row.end())
        return false;
    const qsizetype n = qsizetype(row.size());
    const qsizetype index = ((at - row.begin()) + delta + n) % n;
    FocusControl(row[size_t(index)], true);
    return true;
}

void SkinHostWidget::focusInEvent(QFocusEvent* event) {
    // QWidget's own handler repaints the whole widget for a style's focus
    // look; the ring is the only focus look here, and UpdateRing repaints
    // just its place. Otherwise every activation of the window repainted it.
    event->accept();
    const Qt::FocusReason reason = event->reason();
    const bool byKey = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (byKey)
        ringWanted_ = true;
    if (!focused_ || !TakesFocus(*focused_)) {
        // Entered from outside: the first (or, backwards, the last) stop,
        // which may lie in another host of the surface.
        const std::vector<Stop> stops = FocusStops();
        if (!stops.empty()) {
            const Stop& stop = reason == Qt::BacktabFocusReason ? stops.back() : stops.front();
            stop.host->FocusControl(stop.control, byKey);
            return;
        }
    }
    UpdateRing();
    if (focused_ && QAccessible::isActive()) {
        if (QAccessibleInterface* iface = AccessibleFor(focused_)) {
            QAccessibleEvent focus(iface, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void SkinHostWidget::focusOutEvent(QFocusEvent* event) {
    event->accept();
    UpdateRing();
}

void SkinHostWidget::keyPressEvent(QKeyEvent* event) {
    if (KeyHandler && KeyHandler(*this, *event)) {
        event->accept();
        return;
    }
    if (!focused_ || !Holds(focused_)) {
        QWidget::keyPressEvent(event);
        return;
    }
    SkinControl& control = *focused_;
    const SkinControlFacts facts = FactsOf(control);
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    bool handled = false;
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (control.Kind != SkinControlKind::Spin && control.Kind != SkinControlKind::Slider)
                handled = Perform(control, Action::Press) || true;
            break;
        case Qt::Key_Menu:
            if (facts.opensMenu)
                handled = Perform(control, Action::Press) || true;
            break;
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Left: {
            const bool forward = key == Qt::Key_Up || key == Qt::Key_Right;
            if (control.Kind == SkinControlKind::Spin || control.Kind == SkinControlKind::Slider) {
                // Right moves a thumb to the right, up steps a number up.
                const bool rightward = control.Kind == SkinControlKind::Slider &&
                                       control.SliderReversed &&
                                       (key == Qt::Key_Left || key == Qt::Key_Right);
                Perform(control, forward != rightward ? Action::Increase : Action::Decrease);
                handled = true;
            } else {
                handled = MoveInGroup(key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1);
            }
            break;
        }
        default:
            break;
        }
    } else if (mods == Qt::ShiftModifier && key == Qt::Key_F10 && facts.opensMenu) {
        handled = Perform(control, Action::Press) || true;
    }
    if (handled) {
        ringWanted_ = true;
        UpdateRing();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SkinHostWidget::Perform(SkinControl& control, Action action) {
    if (!skin_ || !Holds(&control))
        return false;
    switch (action) {
    case Action::Press:
        return skin_->ClickControl(control, SkinAreaId::Main);
    case Action::Increase:
    case Action::Decrease: {
        const bool up = action == Action::Increase;
        if (control.Kind == SkinControlKind::Slider)
            return skin_->StepSlider(control, up ? 1 : -1);
        if (control.Kind == SkinControlKind::Spin)
            return skin_->ClickControl(control, up ? SkinAreaId::SpinUp : SkinAreaId::SpinDown);
        return false;
    }
    }
    return false;
}

void SkinHostWidget::PerformLater(SkinControl& control, Action action) {
    QPointer<SkinHostWidget> self(this);
    Skin* skin = skin_;
    SkinControl* target = &control;
    QTimer::singleShot(0, this, [self, skin, target, action] {
        if (self && self->skin_ == skin && self->Holds(target))
            self->Perform(*target, action);
    });
}

QAccessibleInterface* SkinHostWidget::AccessibleFor(SkinControl* control) {
    if (!control || !Holds(control))
        return nullptr;
    const auto found = accessibleIds_.find(control);
    if (found != accessibleIds_.end())
        return QAccessible::accessibleInterface(found->second);
    QAccessibleInterface* iface = MakeControlAccessible(this, control);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
    accessibleIds_[control] = id;
    return iface;
}

void SkinHostWidget::ForgetAccessibles() {
    for (const auto& [control, id] : accessibleIds_)
        QAccessible::deleteAccessibleInterface(id);
    accessibleIds_.clear();
}

void SkinHostWidget::ScheduleNotify() {
    if (QAccessible::isActive() && !notifyTimer_.isActive())
        notifyTimer_.start();
}

void SkinHostWidget::NotifyChanges() {
    if (!skin_ || !QAccessible::isActive())
        return;
    for (SkinControl* control : PresentControls()) {
        const SkinControlFacts facts = FactsOf(*control);
        Heard now;
        now.name = facts.name;
        now.checked = control->Checked;
        now.enabled = control->Enabled;
        now.value = control->Kind == SkinControlKind::Slider ? control->SliderValue
                    : control->Kind == SkinControlKind::Spin ? control->SpinValue
                                                             : control->GaugeValue;
        const auto before = heard_.find(control);
        if (before == heard_.end()) {
            heard_[control] = now;
            continue;
        }
        const Heard was = before->second;
        before->second = now;
        // Only objects a tool has already asked for are told about.
        if (!accessibleIds_.count(control))
            continue;
        QAccessibleInterface* iface = AccessibleFor(control);
        if (!iface)
            continue;
        if (was.name != now.name) {
            QAccessibleEvent event(iface, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (was.checked != now.checked || was.enabled != now.enabled) {
            QAccessible::State changed;
            changed.checked = was.checked != now.checked;
            changed.disabled = was.enabled != now.enabled;
            QAccessibleStateChangeEvent event(iface, changed);
            QAccessible::updateAccessibility(&event);
        }
        if (was.value != now.value &&
            (control->Kind == SkinControlKind::Slider || control->Kind == SkinControlKind::Spin)) {
            QAccessibleValueChangeEvent event(iface, now.value);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace halvorn
