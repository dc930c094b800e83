#pragma once
// A state picture of a skin (hover, pressed, disabled). Most of a window's
// controls never show most of these, and each is as large as the window, so a
// picture whose file was checked to decode is decoded the first time
// something draws with it rather than when the window is made. Packing lets
// go of the pixels again: one that came from its file is simply decoded again
// later, any other is kept compressed.

#include "skin/PackedPicture.h"

#include <QImage>
#include <QString>

namespace halvorn {

class SkinPicture {
public:
    SkinPicture() = default;
    // Pixels that are held as they are (no file to decode them from).
    SkinPicture(QImage image) // NOLINT(google-explicit-constructor): a picture is a picture
        : image_(std::move(image)) {}
    // A file that decodes (checked by CheckSkinImage); its pixels come on
    // first use.
    static SkinPicture FromFile(const QString& path);

    // The pixels, decoded or unpacked now if need be. Null when there is no
    // picture, and when the file no longer decodes (said once on stderr).
    const QImage& Image() const;
    // Whether the pixels are in memory now.
    bool Held() const { return !image_.isNull(); }
    // Lets go of the pixels until they are asked for again.
    void Pack();

private:
    QString path_;
    bool fromFile_ = false;
    mutable QImage image_;
    mutable PackedPicture packedPixels_;
    mutable bool packed_ = false;
    mutable bool failed_ = false;
};

} // namespace halvorn
