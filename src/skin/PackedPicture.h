#pragma once
// Pictures kept compressed while nothing draws with them. Skin pictures are
// large flat artwork that compresses to a few percent of its size, so a
// window that is hidden, or that sits idle, can hold its pictures in a small
// fraction of the memory and get back exactly the same pixels when it draws
// again.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace halvorn {

class PackedPicture {
public:
    PackedPicture() = default;
    // Compresses a copy of the picture (its pixels, size, format,
    // resolution and device pixel ratio); a null picture packs to a null picture.
    explicit PackedPicture(const QImage& picture);

    // The picture exactly as it was packed; null for a null picture, or when
    // the memory for it cannot be had.
    QImage Unpack() const;
    // Bytes held.
    qsizetype PackedSize() const { return bytes_.size(); }

private:
    QByteArray bytes_;
    int width_ = 0;
    int height_ = 0;
    QImage::Format format_ = QImage::Format_Invalid;
    int dotsPerMeterX_ = 0;
    int dotsPerMeterY_ = 0;
    qreal devicePixelRatio_ = 1.0;
    QList<QRgb> colourTable_;
};

} // namespace halvorn
