#pragma once
// Synthetic pictures, files and skins for the skin engine's tests: BMPs of a
// chosen bit depth, JPEGs, and skins whose state pictures are each one solid
// colour, so that what a control shows names the picture it came from.

#include "skin/Picture.h"
#include "skin/Skin.h"
#include "skin/SkinHost.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace halvorn::test {

// A picture of one colour.
QImage Solid(int width, int height, Colour24 colour);

// A Windows BMP of the picture at 1, 8, 16 (5-5-5), 24 or 32 bits per pixel.
// For 1 and 8 bits the picture may hold at most 2 and 256 colours.
QByteArray EncodeBmp(const QImage& image, int bitDepth = 24);
QByteArray EncodeJpeg(const QImage& image, int quality = 95);
void WriteFile(const QString& path, const QByteArray& bytes);

// Colours of the synthetic state pictures.
inline constexpr Colour24 kNormal = 0x102030;
inline constexpr Colour24 kOver = 0x405060;
inline constexpr Colour24 kDown = 0x708090;
inline constexpr Colour24 kDisable = 0xA0B0C0;

// A folder holding a description and solid state pictures of size w x h.
class SyntheticSkin {
public:
    struct Options {
        int width = 200;
        int height = 100;
        bool over = true;
        bool down = true;
        bool disable = true;
        // Size of the thumb picture; none when empty.
        QSize thumb = QSize();
        QString mask = QString(); // file name written into SCREEN, if any
        // Bits per pixel of the state pictures' files; 8 writes the palette
        // files that the skin decodes only when it first draws with them.
        int stateBits = 24;
        // The same for the normal picture's file.
        int normalBits = 24;
    };
    SyntheticSkin(const QStringList& controlLines, const Options& options);
    explicit SyntheticSkin(const QStringList& controlLines)
        : SyntheticSkin(controlLines, Options{}) {}

    // The folder, ending in '/'.
    QString Folder() const { return dir_.path() + QLatin1Char('/'); }
    QString File() const { return QStringLiteral("skin_test.ini"); }

private:
    QTemporaryDir dir_;
};

// A host that records what the skin asks of it; the tests set what the
// platform would answer.
class FakeHost : public SkinHost {
public:
    struct PresentCall {
        QSize size;
        QRect changed;
    };
    std::vector<PresentCall> presents;
    std::optional<std::optional<QRegion>> shape;
    QPoint hostPos;
    QPoint ownerMovedBy;
    int raised = 0;
    bool foreground = true;
    bool buttonDown = false;
    bool underPoint = true;
    QPoint cursor;
    // Whether the window system takes a move, and how often it was asked.
    bool systemMove = false;
    int systemMoves = 0;
    std::function<void(QPoint)> handler;
    // The device pixel ratio the window shows at.
    qreal ratio = 1.0;

    qreal DevicePixelRatio() const override { return ratio; }
    void PresentPicture(const QImage& picture, const QRect& changed) override {
        presents.push_back({picture.size(), changed});
    }
    void MoveHost(QPoint pos) override { hostPos = pos; }
    void RaiseHost() override { ++raised; }
    void SetPointerHandler(std::function<void(QPoint)> h) override { handler = std::move(h); }
    int SetOwnerShape(const std::optional<QRegion>& s) override {
        shape = s;
        return 1;
    }
    bool OwnerIsForeground() const override { return foreground; }
    void MoveOwnerBy(QPoint delta) override { ownerMovedBy += delta; }
    bool StartOwnerMove() override {
        ++systemMoves;
        return systemMove;
    }
    bool HostIsUnderPoint(QPoint) const override { return underPoint; }
    QPoint CursorPos() const override { return cursor; }
    bool PrimaryButtonDown() const override { return buttonDown; }
};

// The colour of the back buffer at a point.
inline Colour24 At(const Skin& skin, int x, int y) {
    return PixelColour(skin.BackBuffer(), x, y);
}

// Runs the event loop for ms milliseconds.
void Spin(int ms);

} // namespace halvorn::test
