#pragma once
// Skin pictures as 8-bit palette BMP files, run-length encoded (RLE8) when
// that is smaller: a third of a 24-bit file or much less, read by the same
// BMP loader. A picture of at most 256 colours is stored exactly; one with
// more gets a palette of 256 that splits its colours into boxes of small
// range, each colour drawn as the nearest one of the palette (for the
// default skin, within 8 of 255 steps per channel).

#include <QByteArray>
#include <QImage>

namespace halvorn::skingen {

struct PaletteBmp {
    QByteArray bytes;
    int colours = 0;         // distinct colours of the picture
    int maxChannelError = 0; // largest difference of one channel, 0 when exact
};

PaletteBmp encodePaletteBmp(const QImage& image);

// Little-endian fields of the BMP and ICO headers.
void put16(QByteArray& out, quint16 v);
void put32(QByteArray& out, quint32 v);

} // namespace halvorn::skingen
