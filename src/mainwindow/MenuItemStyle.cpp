#include "mainwindow/MenuItemStyle.h"

#include <QStyleOptionMenuItem>

#include <algorithm>

namespace halvorn {

MenuItemStyle::MenuItemStyle(Measure measure)
    : measure_(std::move(measure)) {}

QSize MenuItemStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem || !measure_)
        return result;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const bool separator = item && item->menuItemType == QStyleOptionMenuItem::Separator;
    int width = result.width();
    int height = result.height();
    measure_(separator, width, height);
    // A text longer than the item still has to be readable: the menu never
    // gets narrower than its widest caption.
    result.setWidth(std::max(width, result.width()));
    result.setHeight(height);
    return result;
}

} // namespace halvorn
