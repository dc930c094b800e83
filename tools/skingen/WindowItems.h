#pragma once

// The vocabulary between the skin and its windows: for each description, the
// items its window addresses, taken from the table next to that window. The
// generator refuses to write a skin that lacks one, holds one twice or holds a
// name no window knows, and the shipped-skin test checks the written files
// against the same tables.

#include "dialogs/MessageBoxItems.h"
#include "macro/AssignmentDialogItems.h"
#include "mainwindow/MainWindowItems.h"
#include "mainwindow/ProfileWindowItems.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace halvorn::skingen {

inline QVector<SkinItemTable> windowItemTables() {
    return {items::FrameSkinItems(),       items::ButtonPageSkinItems(),
            items::DpiPageSkinItems(),     items::QuestionSkinItems(),
            items::NoticeSkinItems(),      items::ComboSkinItems(),
            items::KeyboardKeySkinItems(), items::MacroManagerSkinItems(),
            items::MacroSelectSkinItems(), items::ProfileSkinItems()};
}

// Pictures the windows load by name besides those a description names.
inline QStringList namedPictures() {
    QStringList names{QStringLiteral("scroll_arrow_down.bmp"),
                      QStringLiteral("BatteryStateNone.bmp")};
    for (int n = 0; n <= 6; ++n) {
        names << QStringLiteral("BatteryState%1.bmp").arg(n);
    }
    for (int n = 0; n <= 10; ++n) {
        names << QStringLiteral("MouseImage/MouseImage%1.jpg").arg(n);
    }
    return names;
}

} // namespace halvorn::skingen
