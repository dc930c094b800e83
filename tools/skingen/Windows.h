#pragma once

#include "SkinModel.h"

namespace halvorn::skingen {

// The nine windows of the default skin, each with its layout table. Pages are
// in the coordinates of their own pictures, which the frame places at its
// "Page position".
QVector<WindowSkin> buildWindows();

} // namespace halvorn::skingen
