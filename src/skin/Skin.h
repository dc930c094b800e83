#pragma once
// A skinned window surface: the pictures and named controls of one skin
// description, composed into a back buffer, shown through a host, driven by
// the pointer, reporting control events to its owner through one callback.

#include "skin/PackedPicture.h"
#include "skin/Picture.h"
#include "skin/SkinControl.h"
#include "skin/SkinHost.h"
#include "skin/SkinPainter.h"
#include "skin/SkinPicture.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QTimer;

namespace halvorn {

class Skin;

// The owner's callback: the skin and the button that raised the event. It
// carries no event code; owners read what happened from the button.
using SkinEvent = std::function<void(Skin& skin, SkinControl& button)>;

// How a control shows its caption.
struct CaptionStyle {
    int align = -1; // negative left, 0 centred, positive right
    int fontSize = 8;
    int colour = -1; // 0xRRGGBB as the skin stores colours; negative keeps the control's
    // A label: the control is disabled, so it raises no events and keeps its
    // colour.
    bool disable = false;
    bool wordWrap = false;
    // Where the words go; an empty rectangle keeps the control's.
    SkinRect textRect{};
};

// Whether a skin's window is seen when it is made. One made out of sight
// (a page behind another) reads its description and takes every setting,
// but draws nothing: its back buffer is made, and the controls drawn there
// in the order they last asked to be, when it first shows (UnpackPictures)
// or something asks for its pictures.
enum class SkinStart { Shown, OutOfSight };

class Skin {
public:
    // Reads folder + file and prepares the window: pictures, controls, back
    // buffer; the host (may be null: a skin drawn off screen) shows the back
    // buffer at (x, y) in its owner and delivers the pointer. Null, with
    // *error set, when a picture of the description exists but does not
    // decode. A missing description gives an empty skin.
    static std::unique_ptr<Skin> Create(const QString& folder, const QString& file, int x, int y,
                                        SkinHost* host, SkinEvent onButton,
                                        QString* error = nullptr,
                                        SkinStart start = SkinStart::Shown);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Shapes the owner window from the mask file; the host's result
    // (non-zero on success), 0 without a host.
    int ApplyShape(Colour24 key = kWhite);
    // The device pixels to a window unit the pictures are drawn at
    // (PictureScale.h's DrawingScaleFor): chosen from the host's device
    // pixel ratio when the skin is made, 1 without a host; fractional where
    // the ratio is.
    qreal PictureScale() const { return scale_; }
    // Draws the pictures at another scale, for a window that moved to a
    // screen of another density: reads the pictures again (only those shown
    // are decoded), keeps every control's state, placeholder pictures and
    // own pictures, repaints, presents and shapes the window again.
    void SetPictureScale(qreal scale);
    // The window's size in window units (null without a normal picture).
    QSize Size() const;
    // Starts reading the mask file on a thread of its own, for an owner that
    // has more to make before it applies the shape with ApplyShape(key).
    void ReadShapeAhead(Colour24 key = kWhite);
    // Paints every button in list order, then presents forced.
    void RepaintAll();
    // Hands the back buffer to the host when forced or when something was
    // painted since the last present.
    void Present(bool force = false);
    // Draws the button into the back buffer.
    void PaintButton(SkinControl& button);
    // Clears every hover and press look and stops the leave timer.
    void ReleaseAll();
    // Sets the character set texts are drawn in; repaints when it changed and
    // repaint is set.
    void SetCharset(int charset, bool repaint);
    int Charset() const { return charset_; }
    // Raises the host image above its siblings.
    void BringToFront();
    // Index of the first entry of names equal to name (case-sensitive), or -1.
    static int IndexOfName(const QString& name, const QStringList& names);
    static int IndexOfName(const QString& name, const char* const* names, int count);

    // One pointer event at (x, y) in image coordinates.
    void MouseUpdate(int x, int y, bool foreground, bool down);
    // The host's pointer handler: reads the button state and the foreground
    // from the host, then runs MouseUpdate.
    void HandlePointer(QPoint pos);

    // What a completed click on one area of the control does (its value
    // rule, its look and the owner's callback), for the keyboard and
    // assistive tools, which name a control instead of a point. SpinUp and
    // SpinDown step a spin; Main clicks anything else. False when the
    // control is hidden or disabled or the click changes nothing.
    bool ClickControl(SkinControl& button, SkinAreaId area = SkinAreaId::Main);
    // Moves a slider by `steps` values, as dragging its thumb there does;
    // false when it is hidden, disabled or already at that end.
    bool StepSlider(SkinControl& button, int steps);

    // Operations by name: each does nothing when no button has the name.
    SkinControl* FindButton(const QString& name) const;
    void SetCaption(const QString& name, const QString& text);
    void SetCaptionStyle(const QString& name, const QString& text, const CaptionStyle& style);
    void SetCaptionStyle(SkinControl& button, const QString& text, const CaptionStyle& style);
    void SetEnabled(const QString& name, bool enabled);
    void SetEnabledList(const QStringList& names, bool enabled);
    bool IsChecked(const QString& name) const;
    void SetChecked(const QString& name, bool checked);
    void SetChecked(SkinControl& button, bool checked);
    void SetCheckedList(const QStringList& names, bool checked);
    void MakeCheck(const QString& name, int group);
    void MakeCheckList(const QStringList& names, int group);
    void MakeSwatch(const QString& name);
    void SetSwatchColour(const QString& name, Colour24 colour);
    void SetColours(const QString& name, Colour24 textColour, Colour24 backColour, bool repaint);
    // The caption colour of a disabled control (see SkinControl), so that a
    // disabled button reads plainly as such; negative for none.
    void SetDisabledTextColour(const QStringList& names, int colour);
    void MakeSpin(const QString& name, int minimum, int maximum, int value, bool showNumber,
                  const QString& text);
    void SetSpinValue(const QString& name, int value, const QString& text);
    void MakeSlider(const QString& name, int minimum, int maximum, int value, bool reversed);
    void SetSliderValue(const QString& name, int value);
    void MakeGauge(const QString& name, int minimum, int maximum, int value, int threshold,
                   bool showText, bool reversed);
    void SetGaugeValue(const QString& name, int value);
    void SetGaugeThreshold(const QString& name, int threshold);
    void MakePicture(const QString& name);
    // Copies the picture file into the placeholder's rectangle of the normal
    // picture and the back buffer; false when nothing was shown.
    bool ShowPicture(const QString& name, const QString& folder, const QString& file);
    void SetButtonImages(const QString& name, const QString& folder, const QString& normalFile,
                         const QString& overFile, const QString& downFile, const SkinRect& rect,
                         const QString& maskFile);
    void TakeImageRect(const QString& name, const QString& otherName);

    // Keeps the pictures (state pictures and back buffer) compressed until
    // something draws with them, presents them or asks for them; they come
    // back with exactly the pixels they had. The back buffer stays as it is
    // while a host draws from it (SkinHost::PresentBuffer). With
    // dropHostCopy the host also lets go of the copy it shows, for a skin
    // whose window is hidden: the host gets the whole picture again when
    // the pictures come back.
    void PackPictures(bool dropHostCopy);
    // Brings the pictures back now, and the host's copy if it was dropped:
    // before the window shows again.
    void UnpackPictures();
    bool PicturesPacked() const { return packed_; }
    // Whether the skin was made out of sight and has not drawn yet.
    bool OutOfSight() const { return outOfSight_; }
    // Packs the pictures once nothing was drawn for `ms` milliseconds; 0
    // never does.
    void SetPackWhenIdle(int ms);

    // What the skin holds, for owners and tests. The normal picture is as
    // its file gives it: the pictures shown in placeholders lie over it
    // (PlacedPictures).
    const std::vector<PlacedPicture>& PlacedPictures() const { return placed_; }
    const QImage& ImgNormal() const {
        Unpack();
        return imgNormal_;
    }
    const QImage& ImgOver() const { return imgOver_.Image(); }
    const QImage& ImgDown() const { return imgDown_.Image(); }
    const QImage& ImgDisable() const { return imgDisable_.Image(); }
    const QImage& ArrowImage() const { return arrowImage_; }
    Colour24 ArrowKeyColour() const { return arrowKeyColour_; }
    const QImage& BackBuffer() const {
        Unpack();
        return backBuffer_;
    }
    const QString& MaskFile() const { return maskFile_; }
    QPoint StartPos() const { return startPos_; }
    const std::vector<std::unique_ptr<SkinControl>>& SkinButtons() const { return buttons_; }
    SkinControl* CapturedButton() const { return capturedButton_; }
    bool Dragging() const { return dragging_; }
    bool Dirty() const { return dirty_; }
    bool LeaveTimerActive() const;
    SkinHost* Host() const { return host_; }
    // The font captions are drawn in (before size and style of a control).
    const QFont& Font() const { return font_; }

    SkinEvent OnButton;

private:
    Skin(SkinHost* host, SkinEvent onButton);
    bool Load(const QString& folder, const QString& file, QString* error, SkinStart start);
    // Makes the back buffer of a skin made out of sight and draws the
    // controls that asked to be drawn, each once, in the order of their last
    // asking: each control covers what it draws, so the pixels are those the
    // drawing as it was asked for would have left.
    void ComeIntoSight() const;
    bool RaiseEvent(SkinControl& button, int x, int y, bool down, bool foreground);
    // Paints a control whose value rule raised an event and hands it to the
    // owner; false when the owner destroyed the skin meanwhile.
    bool DeliverEvent(SkinControl& button);
    void StartLeaveTimer();
    void StopLeaveTimer();
    void LeaveTimerTick();
    // The shared own picture of a file cut to size; decoded now, or checked
    // now and decoded when first shown. None when the file does not load.
    std::shared_ptr<const SkinPicture> OwnPicture(const QString& path, const SkinRect& size,
                                                  bool now);
    // The back buffer from the normal picture.
    void NewBackBuffer();
    // Something drew or presented: restarts the wait before packing.
    void Touched();
    // Unpacks the pictures (not the host's copy).
    void Unpack() const;

    // The pictures are unpacked on demand by const accessors too.
    mutable QImage imgNormal_;
    SkinPicture imgOver_;
    SkinPicture imgDown_;
    SkinPicture imgDisable_;
    QImage arrowImage_;
    Colour24 arrowKeyColour_ = kWhite;
    std::unique_ptr<QTimer> leaveTimer_;
    SkinHost* host_ = nullptr;
    std::vector<std::unique_ptr<SkinControl>> buttons_;
    // Name -> the first control of that name, so that lookups by name stay
    // cheap in descriptions with very many controls.
    QHash<QString, SkinControl*> byName_;
    SkinControl* capturedButton_ = nullptr;
    QPoint dragLast_;
    bool dragging_ = false;
    // The window system moves the window of the drag in progress.
    bool systemMove_ = false;
    bool dirty_ = false;
    QRect dirtyRect_;
    QString maskFile_;
    // The outline read ahead, and the key it was read for.
    std::shared_future<std::optional<QRegion>> shapeAhead_;
    Colour24 shapeAheadKey_ = kWhite;
    mutable QImage backBuffer_;
    // While packed: the normal picture and the back buffer, compressed (the
    // state pictures pack themselves).
    mutable std::vector<PackedPicture> packedPictures_;
    mutable bool packed_ = false;
    mutable bool hostCopyDropped_ = false;
    // The host draws from the back buffer itself (SkinHost::PresentBuffer).
    bool hostSharesBuffer_ = false;
    // Made out of sight and not drawn yet; the controls that asked to be
    // drawn meanwhile, in order (with repeats).
    mutable bool outOfSight_ = false;
    mutable std::vector<SkinControl*> paintsOutOfSight_;
    std::unique_ptr<QTimer> idleTimer_;
    QPoint startPos_{-1, -1};
    QFont font_;
    // Cleared by the destructor; lets MouseUpdate notice a callback that
    // destroyed the skin.
    std::shared_ptr<bool> alive_;
    int charset_ = 1;
    // Controls' own pictures by file and size: several controls showing the
    // same file (the mouse picture behind every button area) share one
    // picture instead of decoding it again. None for a file that does not
    // load.
    using OwnKey = std::tuple<QString, int, int>;
    std::map<OwnKey, std::shared_ptr<SkinPicture>> ownPictures_;

    // What is needed to draw the pictures again at another scale.
    qreal scale_ = 1;
    QString folder_;
    QString file_;
    // The placeholders' pictures (control name, file), in the order shown.
    std::vector<std::pair<QString, QString>> shownPictures_;
    // Their pixels, over the normal picture.
    std::vector<PlacedPicture> placed_;
    struct OwnFiles {
        QString folder, normal, over, down, mask;
        SkinRect rect;
    };
    std::map<QString, OwnFiles> ownFiles_;
    std::optional<Colour24> shapeKey_;
};

} // namespace halvorn
