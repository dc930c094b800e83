#include "skin/SkinPicture.h"

#include "skin/ImageLoader.h"

#include <QDebug>

namespace halvorn {

SkinPicture SkinPicture::FromFile(const QString& path) {
    SkinPicture picture;
    picture.path_ = path;
    picture.fromFile_ = true;
    return picture;
}

const QImage& SkinPicture::Image() const {
    if (packed_) {
        image_ = packedPixels_.Unpack();
        packedPixels_ = PackedPicture();
        packed_ = false;
    } else if (fromFile_ && image_.isNull() && !failed_) {
        QString error;
        image_ = LoadSkinImage(path_, &error);
        // The file was checked when the skin was read; it was changed or
        // removed since. The controls then keep their normal look.
        if (image_.isNull()) {
            failed_ = true;
            qWarning().noquote() << "halvorn-mouse: skin picture no longer decodes:"
                                 << (error.isEmpty() ? path_ : error);
        }
    }
    return image_;
}

void SkinPicture::Pack() {
    if (fromFile_) {
        image_ = QImage();
    } else if (!packed_ && !image_.isNull()) {
        packedPixels_ = PackedPicture(image_);
        image_ = QImage();
        packed_ = true;
    }
}

} // namespace halvorn
