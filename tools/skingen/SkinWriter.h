#pragma once

// Turns the layout tables into the files of the skins folder.

#include "SkinModel.h"
#include "WindowItems.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace halvorn::skingen {

// The name of a window's picture in one state, and of its mask.
QString pictureName(const WindowSkin& w, State state);
QString maskName(const WindowSkin& w);

// The scales every picture is drawn at: the window's own size, and twice it
// for screens of twice the density ("name@2x.bmp" beside "name.bmp").
inline constexpr int kPictureScales[] = {1, 2};
// The file name of a picture drawn at `scale`: "@2x" before the extension.
QString scaledName(const QString& name, int scale);

// The whole window in one state, `scale` device pixels to a window pixel
// (drawn at that resolution, not enlarged); `withOverlay` false leaves out the
// artwork drawn over the items (the mouse), which the separate pictures start
// from.
QImage renderState(const WindowSkin& w, State state, bool withOverlay = true, int scale = 1);

// White outside the window's outline, black inside.
QImage renderMask(const WindowSkin& w, int scale = 1);

// The description file's text.
QString descriptionText(const WindowSkin& w);

// Checks one window against the names its owner addresses and against its own
// pictures: each required name exactly once, an optional one at most once, no
// unknown name, positive sizes, every
// rectangle and ring inside the window, no two visible items overlapping.
// Appends one line per fault to `errors`.
void checkWindow(const WindowSkin& w, const SkinItemTable& names, QStringList& errors);

// Checks what ties windows together (the pages fit the frame's page position).
void checkSkinSet(const QVector<WindowSkin>& windows, QStringList& errors);

// Writes the whole skin into `skinsDir` and the tray icons into `iconDir`.
// Returns false and fills `errors` when a check fails or a file cannot be
// written; every file is written to a temporary name and renamed.
bool writeSkin(const QString& skinsDir, const QString& iconDir, QStringList& errors);

// A Windows icon file holding every image given (32-bit with alpha).
QByteArray icoFile(const QVector<QImage>& images);

} // namespace halvorn::skingen
