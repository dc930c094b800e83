#pragma once
// What a skin needs from the window that shows it: the image control that
// shows the back buffer and delivers the pointer, and the owner window that
// is shaped, dragged and tested for the foreground. Implemented by the
// widget host (skinhost/) and by test doubles.

#include "skin/PictureScale.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <functional>
#include <optional>

namespace halvorn {

class Skin;

class SkinHost {
public:
    virtual ~SkinHost() = default;

    // The image control takes a copy of the changed part of picture (all of it
    // when its size differs from what the host shows) and takes picture's size
    // in window units (its device pixel ratio says how many device pixels
    // each is); changed is in window units.
    virtual void PresentPicture(const QImage& picture, const QRect& changed) = 0;
    // The same for the skin's own back buffer, which lives as long as the
    // skin: a host may draw from it directly rather than keep a copy of
    // its own, and then says so (true). The skin then keeps the buffer
    // unpacked while the host shows it; the host repaints what changed and
    // lets go of the buffer on DropPicture, on a PresentPicture of another
    // picture, and when the skin detaches.
    virtual bool PresentBuffer(const QImage& buffer, const QRect& changed) {
        PresentPicture(buffer, changed);
        return false;
    }
    // Lets go of the copy shown, for a skin that is out of sight (its window
    // hidden, or covered by a sibling): nothing is drawn until the next
    // present. A host that keeps no copy of its own needs nothing more.
    virtual void DropPicture() { PresentPicture(QImage(), QRect()); }
    // Moves the image control to pos in its owner window, keeping its size.
    virtual void MoveHost(QPoint pos) = 0;
    // Raises the image control above its siblings.
    virtual void RaiseHost() = 0;
    // Pointer press, move and release of the image control call handler with
    // the position in image coordinates; an empty handler detaches.
    virtual void SetPointerHandler(std::function<void(QPoint)> handler) = 0;

    // Makes shape the owner window's outline, or removes the outline when
    // there is none. Non-zero on success.
    virtual int SetOwnerShape(const std::optional<QRegion>& shape) = 0;
    // The same for a shape in device pixels at `scale` (PictureScale.h). A
    // host that cannot shape finer than a window unit takes the units whose
    // top-left device pixel the shape holds.
    virtual int SetOwnerShapeAt(const std::optional<QRegion>& shape, qreal scale) {
        if (!shape || scale <= 1) {
            return SetOwnerShape(shape);
        }
        return SetOwnerShape(LogicalRegion(*shape, scale));
    }
    // The device pixels to a window unit where the owner window shows now;
    // the skin draws its pictures at the scale that fits it.
    virtual qreal DevicePixelRatio() const { return 1.0; }
    // Whether the owner window is the active window of the desktop.
    virtual bool OwnerIsForeground() const = 0;
    // Moves the owner window by delta, its size unchanged.
    virtual void MoveOwnerBy(QPoint delta) = 0;
    // Hands a drag of the owner window to the window system, which then moves
    // it with its own snapping and edges until the button is let go. False
    // when the window system takes no such request: the skin then moves the
    // window itself with MoveOwnerBy.
    virtual bool StartOwnerMove() { return false; }
    // Whether the image control is what lies under the screen point: the
    // topmost enabled child of the owner there, in the window under the point.
    virtual bool HostIsUnderPoint(QPoint screenPos) const = 0;

    // The screen position of the pointer now.
    virtual QPoint CursorPos() const = 0;
    // Whether the primary button is held now (swapped buttons honoured).
    virtual bool PrimaryButtonDown() const = 0;

    // The skin the host shows, once it is made, and when it goes: the
    // keyboard and assistive tools reach its controls through the host.
    virtual void AttachSkin(Skin* skin) { (void)skin; }
    virtual void DetachSkin(Skin* skin) { (void)skin; }
};

} // namespace halvorn
