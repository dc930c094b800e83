#pragma once
// Gives the items of the window's popup menus the size the window asks for:
// as wide as the skin item the menu was opened from, a fixed row height.

#include <QProxyStyle>

#include <functional>

namespace halvorn {

class MenuItemStyle : public QProxyStyle {
    Q_OBJECT
public:
    // measure(separator, width, height): width and height start at the size
    // the base style proposes; the function may change them.
    using Measure = std::function<void(bool separator, int& width, int& height)>;

    explicit MenuItemStyle(Measure measure);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    Measure measure_;
};

} // namespace halvorn
