#include "skinhost/SkinItemKey.h"

#include "skin/Skin.h"
#include "skinhost/SkinAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

namespace halvorn {

bool ClickSkinItem(Skin& skin, const QString& item) {
    const SkinControl* control = skin.FindButton(item);
    if (!control || !control->Visible || !control->Enabled) {
        return false;
    }
    const SkinRect r = control->Area.Rect;
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    // The pointer comes from outside, as a hand on the mouse does; the click
    // ends with the release, which runs the owner's handler.
    skin.MouseUpdate(-1, -1, true, false);
    skin.MouseUpdate(x, y, true, false);
    skin.MouseUpdate(x, y, true, true);
    skin.MouseUpdate(x, y, true, false);
    return true;
}

SkinItemKey::SkinItemKey(QWidget* parent, std::function<Skin*()> skin, QString item)
    : QWidget(parent)
    , skin_(std::move(skin))
    , item_(std::move(item)) {
    setObjectName(QStringLiteral("Key ") + item_);
    setFocusPolicy(Qt::StrongFocus);
    // The pointer goes to the skin below; only the keyboard comes here.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    InstallSkinAccessibility();
    hide();
}

SkinControl* SkinItemKey::Control() const {
    Skin* skin = skin_ ? skin_() : nullptr;
    return skin ? skin->FindButton(item_) : nullptr;
}

void SkinItemKey::Place() {
    Skin* skin = skin_ ? skin_() : nullptr;
    const SkinControl* control = skin ? skin->FindButton(item_) : nullptr;
    if (!control || !control->Visible) {
        hide();
        return;
    }
    const SkinRect& r = control->Area.Rect;
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    show();
    raise();
}

bool SkinItemKey::Activate() {
    Skin* skin = skin_ ? skin_() : nullptr;
    if (!skin) {
        return false;
    }
    const bool clicked = ClickSkinItem(*skin, item_);
    // The click may have closed the window and freed its skin: ask again.
    if (Skin* still = skin_ ? skin_() : nullptr) {
        still->MouseUpdate(-1, -1, true, false);
    }
    return clicked;
}

void SkinItemKey::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    if (byKeyboard_) {
        // The keyboard's ring: wide and plain on any picture.
        PaintFocusRing(painter, rect());
        return;
    }
    // Focus the window gave (the box's first answer): the light mark it
    // always had.
    QPen pen(Qt::white, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void SkinItemKey::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) {
            const bool wasChecked = Control() && Control()->Checked;
            if (Activate() && QAccessible::isActive() && Control() &&
                Control()->Checked != wasChecked) {
                QAccessible::State changed;
                changed.checked = true;
                QAccessibleStateChangeEvent stateEvent(this, changed);
                QAccessible::updateAccessibility(&stateEvent);
            }
        }
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SkinItemKey::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        byKeyboard_ = true;
    else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        byKeyboard_ = false;
    update();
}

void SkinItemKey::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace halvorn
