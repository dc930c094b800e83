#pragma once
// The image control of a skinned window: a child widget that shows a skin's
// back buffer, hands press, move and release to the skin with the position,
// and shapes, moves and tests its top-level window for the skin.

#include "skin/SkinHost.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace halvorn {

class SkinHostWidget : public QWidget, public SkinHost {
    Q_OBJECT
public:
    explicit SkinHostWidget(QWidget* parent = nullptr);

    // The picture shown now (the last presented back buffer).
    const QImage& Picture() const { return picture_; }

    void PresentPicture(const QImage& picture, const QRect& changed) override;
    void MoveHost(QPoint pos) override;
    void RaiseHost() override;
    void SetPointerHandler(std::function<void(QPoint)> handler) override;
    int SetOwnerShape(const std::optional<QRegion>& shape) override;
    bool OwnerIsForeground() const override;
    void MoveOwnerBy(QPoint delta) override;
    bool StartOwnerMove() override;
    bool HostIsUnderPoint(QPoint screenPos) const override;
    QPoint CursorPos() const override;
    bool PrimaryButtonDown() const override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Forward(QMouseEvent* event);

    QImage picture_;
    // The owner's outline in this control's coordinates, when the owner is
    // translucent: the picture is shown only inside it.
    std::optional<QRegion> clip_;
    std::function<void(QPoint)> handler_;
    // The button state of the pointer event being handled, if any.
    bool inEvent_ = false;
    Qt::MouseButtons eventButtons_;
    // A press on an inactive window activates it, as a click does on any
    // desktop; until the window manager confirms the activation, the held
    // press already counts as made on the foreground window.
    bool pressActivates_ = false;
};

} // namespace halvorn
