#include "skin/PackedPicture.h"

#include "skin/Picture.h"

#include <cstring>

namespace halvorn {

namespace {
// The fastest zlib level: flat artwork packs almost as small as with the best
// level, at a fraction of the time.
constexpr int kPackLevel = 1;
} // namespace

PackedPicture::PackedPicture(const QImage& picture) {
    if (picture.isNull()) {
        return;
    }
    width_ = picture.width();
    height_ = picture.height();
    format_ = picture.format();
    dotsPerMeterX_ = picture.dotsPerMeterX();
    dotsPerMeterY_ = picture.dotsPerMeterY();
    colourTable_ = picture.colorTable();
    // Row by row: scan lines may be padded, and the padding is not part of
    // the picture.
    const qsizetype row = qsizetype(picture.bytesPerLine());
    if (row * height_ == picture.sizeInBytes()) {
        bytes_ = qCompress(picture.constBits(), picture.sizeInBytes(), kPackLevel);
    } else {
        QByteArray rows;
        rows.reserve(row * height_);
        for (int y = 0; y < height_; ++y) {
            rows.append(reinterpret_cast<const char*>(picture.constScanLine(y)), row);
        }
        bytes_ = qCompress(rows, kPackLevel);
    }
    // Compression writes into room for the whole picture; keep only what it
    // needed.
    bytes_.squeeze();
}

QImage PackedPicture::Unpack() const {
    if (format_ == QImage::Format_Invalid) {
        return QImage();
    }
    const QByteArray rows = qUncompress(bytes_);
    QImage picture = NewPictureImage(width_, height_, format_);
    const qsizetype row = qsizetype(picture.bytesPerLine());
    if (picture.isNull() || rows.size() != row * height_) {
        return QImage();
    }
    for (int y = 0; y < height_; ++y) {
        std::memcpy(picture.scanLine(y), rows.constData() + row * y, size_t(row));
    }
    picture.setDotsPerMeterX(dotsPerMeterX_);
    picture.setDotsPerMeterY(dotsPerMeterY_);
    if (!colourTable_.isEmpty()) {
        picture.setColorTable(colourTable_);
    }
    return picture;
}

} // namespace halvorn
