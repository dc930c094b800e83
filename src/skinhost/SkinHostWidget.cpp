#include "skinhost/SkinHostWidget.h"

#include "desktop/PointerButtons.h"
#include "skin/Picture.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cstring>

namespace halvorn {

namespace {

bool MaskShowsPixels() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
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
}

void SkinHostWidget::PresentPicture(const QImage& picture, const QRect& changed) {
    if (picture_.size() != picture.size() || picture_.format() != picture.format()) {
        picture_ = CopyPicture(picture);
        resize(picture_.size());
        update();
        return;
    }
    // Only the part that changed is copied and repainted.
    const QRect r = changed & picture.rect();
    const int bpl = picture.depth() / 8;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(picture_.scanLine(y) + size_t(r.left()) * size_t(bpl),
                    picture.constScanLine(y) + size_t(r.left()) * size_t(bpl),
                    size_t(r.width()) * size_t(bpl));
    }
    update(r);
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

int SkinHostWidget::SetOwnerShape(const std::optional<QRegion>& shape) {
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
    return picture_.size();
}

void SkinHostWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Outside the outline the translucent window stays as cleared: transparent.
    if (clip_)
        painter.setClipRegion(*clip_);
    for (const QRect& r : event->region()) {
        painter.drawImage(r.topLeft(), picture_, r);
    }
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
        handler(event->position().toPoint());
        inEvent_ = wasInEvent;
        eventButtons_ = wasButtons;
    }
    event->accept();
}

void SkinHostWidget::mousePressEvent(QMouseEvent* event) {
    // A window left inactive (a modal box closed without a window manager
    // handing the focus back, say) would otherwise swallow this click.
    if (event->button() == Qt::LeftButton && !window()->isActiveWindow()) {
        pressActivates_ = true;
        window()->activateWindow();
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
