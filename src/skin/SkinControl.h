#pragma once
// One named control of a skin: its kind, caption, values and the pointer
// state of its areas, with the value rules of spins, sliders and gauges.

#include "skin/Picture.h"
#include "skin/SkinArea.h"
#include "skin/SkinPicture.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace halvorn {

enum class SkinControlKind {
    Plain = 0,   // push control or label; every click raises an event
    Check = 1,   // check box (Group < 0) or radio button (Group >= 0)
    Swatch = 2,  // plain control drawn in a chosen colour
    Spin = 3,    // number with an up and a down arrow
    Slider = 4,  // thumb on a straight track or along an arc
    Gauge = 5,   // percentage gauge with text; never raises events
    Picture = 6, // hidden placeholder whose rectangle receives a picture
};

// Which area of a button holds the capture.
enum class SkinAreaId { None, Main, SpinText, SpinUp, SpinDown, Thumb, Track };

class SkinControl {
public:
    SkinControl(QString name, const SkinArea& area, Colour24 backColour, Colour24 textColour);

    QString Caption;
    SkinControlKind Kind = SkinControlKind::Plain;
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    SkinAreaId CapturedArea = SkinAreaId::None;
    int Group = -1;
    QString Name;
    Colour24 BackColour = kWhite;
    Colour24 TextColour = kBlack;
    // The caption's colour while the control is disabled; negative: the
    // same as TextColour (labels are disabled controls and keep theirs).
    int DisabledTextColour = -1;
    int Align = -1; // negative left, 0 centred, positive right
    int FontSize = 8;
    bool WordWrap = false;
    SkinArea Area;
    bool Changed = false;
    Colour24 SwatchColour = kBlack;

    int SpinMin = -1;
    int SpinMax = -1;
    int SpinValue = -1;
    bool ShowNumber = true;
    SkinArea SpinTextArea;
    SkinArea SpinUpArea;
    SkinArea SpinDownArea;

    int SliderMin = -1;
    int SliderMax = -1;
    int SliderValue = -1;
    bool SliderReversed = false;
    SkinArea ThumbArea;
    SkinArea TrackArea;
    double ThumbAngle = 0.0; // degrees from the arc start

    int GaugeMin = 0;
    int GaugeMax = 100;
    int GaugeThreshold = 0; // percent
    int GaugeValue = -1;    // -1: no value yet
    bool GaugeShowText = false;
    bool GaugeReversed = false;

    SkinRect TextRect;
    // The control's own pictures, shared with every control showing the
    // same file; none when it has none. The hover and pressed ones are
    // decoded when first shown.
    std::shared_ptr<const SkinPicture> OwnNormal;
    std::shared_ptr<const SkinPicture> OwnOver;
    std::shared_ptr<const SkinPicture> OwnDown;
    std::shared_ptr<const SkinPicture> OwnMask;
    SkinRect OwnImageRect;

    // The area an id names (the main area for None).
    SkinArea& AreaById(SkinAreaId id);
    const SkinArea& AreaById(SkinAreaId id) const;

    // Spin rules. SetSpinValue clamps and sets the caption (the number when
    // ShowNumber, else text); it does nothing to other kinds.
    void MakeSpin(int minimum, int maximum, int value, bool showNumber, const QString& text);
    void SetSpinValue(int value, const QString& text);
    // One step; true when the value changed.
    bool StepUp();
    bool StepDown();

    // Slider rules. thumbSize is the size of the skin's thumb picture (empty
    // without one).
    void MakeSlider(int minimum, int maximum, int value, bool reversed, QSize thumbSize);
    void SetSliderValue(int value);
    // Thumb rectangle (and ThumbAngle on a ring) from SliderValue.
    void PlaceThumb();
    // Shifts the thumb back inside the track.
    void KeepThumbInTrack();
    // Sets the value for a pointer position; true when it changed.
    bool SliderValueAt(int x, int y);
    // The value a pointer position stands for, clamped to the range; nothing
    // when the range is empty or the pointer lies beyond the arc.
    std::optional<int> ValueAtPointer(int x, int y) const;

    // Gauge rules. The value is kept unclamped; the caption shows the
    // truncated percentage, "?" for a negative value.
    void MakeGauge(int minimum, int maximum, int value, int threshold, bool showText,
                   bool reversed);
    void SetGaugeValue(int value);
    void SetGaugeThreshold(int threshold);
    // Fill percentage of the gauge, rounded up, 0..100.
    int GaugeFillPercent() const;

    // The pointer update of all areas; true when any area's look changed
    // (also kept in Changed).
    bool Update(int x, int y, bool down, bool active);

private:
    bool UpdateArea(SkinAreaId id, int x, int y, bool down, bool active);
    bool ThumbHoldsCapture() const { return CapturedArea == SkinAreaId::Thumb; }
};

} // namespace halvorn
