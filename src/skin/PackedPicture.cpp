#include "skin/PackedPicture.h"

#include "skin/Picture.h"

#include <QtEndian>

#include <cstring>

#include <zlib.h>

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
    devicePixelRatio_ = picture.devicePixelRatio();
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
    QImage picture = NewPictureImage(width_, height_, format_);
    const qsizetype row = qsizetype(picture.bytesPerLine());
    const qsizetype size = row * height_;
    // qCompress's form: the length, four bytes big-endian, then a zlib
    // stream, inflated here straight into the picture's rows (which follow
    // each other without gaps) rather than into a buffer of the same size
    // first.
    constexpr qsizetype kLengthBytes = 4;
    if (picture.isNull() || bytes_.size() <= kLengthBytes ||
        qFromBigEndian<quint32>(bytes_.constData()) != quint32(size) ||
        picture.sizeInBytes() != size) {
        return QImage();
    }
    uLongf written = uLongf(size);
    if (uncompress(picture.bits(), &written,
                   reinterpret_cast<const Bytef*>(bytes_.constData() + kLengthBytes),
                   uLong(bytes_.size() - kLengthBytes)) != Z_OK ||
        written != uLongf(size)) {
        return QImage();
    }
    picture.setDotsPerMeterX(dotsPerMeterX_);
    picture.setDotsPerMeterY(dotsPerMeterY_);
    picture.setDevicePixelRatio(devicePixelRatio_);
    if (!colourTable_.isEmpty()) {
        picture.setColorTable(colourTable_);
    }
    return picture;
}

} // namespace halvorn
