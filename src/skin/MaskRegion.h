#pragma once
// Window outlines from mask pictures: every pixel whose colour differs from
// the key colour belongs to the window.

#include "skin/Picture.h"
#include "skin/SkinHost.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <optional>
#include <vector>

namespace halvorn {

// The runs of a picture: for each row top to bottom, left to right, one
// rectangle one pixel high per stretch of pixels that differ from key,
// comparing the top channelBits bits of each colour channel.
std::vector<QRect> MaskRuns(const QImage& mask, Colour24 key, int channelBits = 8);

// The region covered by runs as MaskRuns gives them.
QRegion RegionFromRuns(const std::vector<QRect>& runs);

// The region of the non-key pixels of a BMP mask file, in device pixels at
// `scale` (read from the file PictureFileFor chooses, enlarged when that is
// drawn smaller; at a fractional scale each edge carried over as
// DeviceEdge carries the pictures'). Nothing when the file cannot be read as a BMP or its bit
// depth is not 8, 16, 24 or 32. A mask of key colour only gives an empty
// region.
std::optional<QRegion> RegionFromMask(const QString& path, Colour24 key, qreal scale = 1);

// Makes the mask's region the outline of the host's window, or removes the
// outline when the mask cannot be read; the host's result (non-zero on
// success), 0 without a host.
int SetWindowShape(SkinHost* host, const QString& path, Colour24 key, qreal scale = 1);

} // namespace halvorn
