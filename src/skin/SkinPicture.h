#pragma once
// A state picture of a skin (hover, pressed, disabled). Most of a window's
// controls never show most of these, and each is as large as the window, so a
// picture whose file was checked to decode is decoded the first time
// something draws with it rather than when the window is made. Packing lets
// go of the pixels again: one that came from its file is simply decoded again
// later, any other is kept compressed.

#include "skin/PackedPicture.h"
#include "skin/Picture.h"

#include <QImage>
#include <QString>

#include <future>
#include <optional>

namespace halvorn {

class SkinPicture {
public:
    SkinPicture() = default;
    // Pixels that are held as they are (no file to decode them from).
    SkinPicture(QImage image) // NOLINT(google-explicit-constructor): a picture is a picture
        : image_(std::move(image)) {}
    // A file that decodes (checked by CheckSkinImage); its pixels come on
    // first use. With decodeAhead they are decoded on a thread of their own
    // from now on, for a picture the window is about to draw with: the
    // window's own start-up goes on meanwhile on another core.
    // The pixels come at `scale` device pixels to a window unit, from the
    // file PictureFileFor (PictureScale.h) chooses for it.
    static SkinPicture FromFile(const QString& path, bool decodeAhead = false, qreal scale = 1);
    // The rectangle `part` (window units) of a file that decodes, as
    // ImagePart cuts it, on first use.
    static SkinPicture FromFilePart(const QString& path, const SkinRect& part, qreal scale = 1);

    // Of a picture from FromFile: its pixels now, taken from the thread that
    // decodes them ahead or decoded here. False, with *error set, when the
    // file does not decode; a missing or empty file leaves no picture. For a
    // caller that would have checked the file first: the file is read once.
    bool DecodeNow(QString* error);

    // The pixels, decoded or unpacked now if need be. Null when there is no
    // picture, and when the file no longer decodes (said once on stderr).
    const QImage& Image() const;
    // Whether the pixels are in memory now.
    bool Held() const { return !image_.isNull(); }
    // Lets go of the pixels until they are asked for again.
    void Pack();

private:
    struct Decoded {
        QImage image;
        QString error;
    };
    // Takes the picture the thread decoded, waiting for it if need be.
    void TakeDecodedAhead() const;
    // Holds a decoded picture; a null one is said once on stderr.
    void Took(QImage image, const QString& error) const;
    // Whether the pixels can be had again from a file.
    bool HasFile() const { return !path_.isEmpty(); }

    // Decodes the file (the part of it, for a part).
    QImage Decode(QString* error) const;

    QString path_;
    qreal scale_ = 1;
    std::optional<SkinRect> part_;
    mutable std::shared_future<Decoded> ahead_;
    mutable QImage image_;
    mutable PackedPicture packedPixels_;
    mutable bool packed_ = false;
    mutable bool failed_ = false;
};

} // namespace halvorn
