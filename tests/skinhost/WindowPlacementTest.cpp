// Where a window opened for another one goes: over it, by the description's
// start position or centred, and then into the screen's free area.

#include "skinhost/WindowPlacement.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(WindowPlacement, OverTheOwnerAndInsideTheArea) {
    // A 1920 x 1040 area below a 40-pixel panel; a 240 x 120 window.
    const QRect area(0, 40, 1920, 1040);
    const QSize size(240, 120);
    struct Row {
        const char* what;
        QRect over;
        QPoint start;
        QPoint expected;
    };
    const Row rows[] = {
        {"owner in the middle", QRect(700, 300, 401, 301), {-1, -1}, {780, 390}},
        {"owner smaller than the window: centred, truncating toward zero",
         QRect(500, 500, 101, 61),
         {-1, -1},
         {431, 471}},
        {"owner at the left edge", QRect(0, 300, 100, 300), {-1, -1}, {0, 390}},
        {"owner at the right edge", QRect(1840, 300, 80, 300), {-1, -1}, {1680, 390}},
        {"owner under the panel", QRect(700, 40, 400, 60), {-1, -1}, {780, 40}},
        {"owner at the bottom", QRect(700, 1040, 400, 40), {-1, -1}, {780, 960}},
        {"owner partly off the left and top", QRect(-350, -200, 400, 300), {-1, -1}, {0, 40}},
        {"owner partly off the right and bottom",
         QRect(1800, 1000, 400, 300),
         {-1, -1},
         {1680, 960}},
        {"start position from the owner's corner", QRect(100, 100, 800, 600), {30, 40}, {130, 140}},
        {"start position on one axis only", QRect(100, 100, 800, 600), {-1, 40}, {380, 140}},
        {"start position beyond the screen", QRect(1700, 100, 200, 600), {150, 40}, {1680, 140}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PlaceOver(row.over, size, area, row.start), row.expected) << row.what;
}

TEST(WindowPlacement, AWindowLargerThanTheAreaKeepsItsCornerOnIt) {
    const QRect area(0, 40, 800, 560);
    EXPECT_EQ(PlaceOver(QRect(0, 0, 800, 600), QSize(1000, 700), area), QPoint(0, 40));
    EXPECT_EQ(PlaceOver(QRect(-500, 300, 100, 100), QSize(1000, 100), area), QPoint(0, 300));
    // No known area: placed over the owner alone.
    EXPECT_EQ(PlaceOver(QRect(-500, 300, 100, 100), QSize(200, 100), QRect()), QPoint(-550, 300));
}

} // namespace
} // namespace halvorn
