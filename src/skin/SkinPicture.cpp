/*
 * Holds a skin state picture that may be backed by a file, decoded lazily or on a thread of its
 * own, and let go of again by Pack. FromFile and FromFilePart only record the path, scale and
 * part. Image() is the usual way in: even on a const picture it first collects any result decoded
 * ahead, then unpacks packed pixels or decodes the file. DecodeNow is the path that reports the
 * error to its caller. failed_ makes a bad file stay bad, so neither Image nor DecodeNow tries it
 * again.
 */
#include "skin/SkinPicture.h"

#include "skin/ImageLoader.h"
#include "skin/PictureScale.h"

#include <QDebug>

#include <system_error>

namespace halvorn {

SkinPicture SkinPicture::FromFile(const QString& path, bool decodeAhead, qreal scale) {
    SkinPicture picture;
    picture.path_ = path;
    picture.scale_ = scale;
    if (decodeAhead) {
        try {
            // Path and scale are captured by value so the thread never touches the picture itself;
            // share() turns the move-only future into a copyable shared_future.
            picture.ahead_ = std::async(std::launch::async, [path, scale] {
                                 Decoded decoded;
                                 decoded.image = LoadStatePictureAt(path, scale, &decoded.error);
                                 return decoded;
                             }).share();
        } catch (const std::system_error&) {
            // No thread to be had: the picture is decoded when first used.
        }
    }
    return picture;
}

SkinPicture SkinPicture::FromFilePart(const QString& path, const SkinRect& part, qreal scale) {
    SkinPicture picture = FromFile(path, false, scale);
    picture.part_ = part;
    return picture;
}

QImage SkinPicture::Decode(QString* error) const {
    return part_ ? ImagePart(LoadSkinImageAt(path_, scale_, error), *part_)
                 : LoadStatePictureAt(path_, scale_, error);
}

bool SkinPicture::DecodeNow(QString* error) {
    // Nothing to decode when there is no file, the pixels are held or packed, or an earlier decode
    // failed; the answer is then simply whether it has not failed.
    if (!HasFile() || !image_.isNull() || packed_ || failed_) {
        return !failed_;
    }
    Decoded decoded;
    if (ahead_.valid()) {
        decoded = ahead_.get();
        ahead_ = {};
    } else {
        decoded.image = Decode(&decoded.error);
    }
    if (decoded.image.isNull()) {
        if (!decoded.error.isEmpty()) {
            if (error) {
                *error = decoded.error;
            }
            failed_ = true;
            return false;
        }
        *this = SkinPicture();
        return true;
    }
    image_ = std::move(decoded.image);
    return true;
}

void SkinPicture::Took(QImage image, const QString& error) const {
    image_ = std::move(image);
    // The file was checked when the skin was read; it was changed or removed
    // since. The controls then keep their normal look.
    if (image_.isNull()) {
        failed_ = true;
        qWarning().noquote() << "halvorn-mouse: skin picture no longer decodes:"
                             << (error.isEmpty() ? path_ : error);
    }
}

void SkinPicture::TakeDecodedAhead() const {
    if (!ahead_.valid()) {
        return;
    }
    const Decoded decoded = ahead_.get();
    // Clearing ahead_ makes the thread's result be taken only once.
    ahead_ = {};
    Took(decoded.image, decoded.error);
}

const QImage& SkinPicture::Image() const {
    TakeDecodedAhead();
    if (packed_) {
        // Unpacks once and drops the compressed copy, so the pixels live in one form at a time.
        image_ = packedPixels_.Unpack();
        packedPixels_ = PackedPicture();
        packed_ = false;
    } else if (HasFile() && image_.isNull() && !failed_) {
        QString error;
        QImage image = Decode(&error);
        Took(std::move(image), error);
    }
    return image_;
}

void SkinPicture::Pack() {
    TakeDecodedAhead();
    if (HasFile()) {
        // A file-backed picture just drops its pixels; the next Image() decodes the file again.
        image_ = QImage();
    } else if (!packed_ && !image_.isNull()) {
        packedPixels_ = PackedPicture(image_);
        image_ = QImage();
        packed_ = true;
    }
}

} // namespace halvorn
