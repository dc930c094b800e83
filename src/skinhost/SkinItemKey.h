#pragma once
// Keyboard use of skinned windows. Their buttons are pictures, not widgets,
// so the keyboard cannot reach them by itself; a SkinItemKey is an invisible
// widget laid over one skin item that takes part in the Tab order, shows a
// focus frame while it has the focus and clicks the item on Space or Return.

#include <QString>
#include <QWidget>

#include <functional>

namespace halvorn {

class Skin;
class SkinControl;

// Clicks a skin item as the pointer does: moved onto it, pressed, released,
// moved away. False, and nothing happens, when the skin has no such visible
// item or the item is disabled. The click may end the window (and its skin).
bool ClickSkinItem(Skin& skin, const QString& item);

class SkinItemKey : public QWidget {
    Q_OBJECT
public:
    // `skin` gives the window's current skin (it changes as the window is
    // opened for another description), or null for none.
    SkinItemKey(QWidget* parent, std::function<Skin*()> skin, QString item);

    const QString& Item() const { return item_; }
    // Lies over the item of the current skin and joins the Tab order; hidden
    // (out of the Tab order) when the skin has no such visible item.
    void Place();
    // Clicks the item; false when it cannot be clicked now.
    bool Activate();
    // The item in the current skin, or null.
    SkinControl* Control() const;
    // Whether the keyboard brought the focus here: the ring then shows.
    bool RingShown() const { return hasFocus() && byKeyboard_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<Skin*()> skin_;
    QString item_;
    bool byKeyboard_ = false;
};

} // namespace halvorn
