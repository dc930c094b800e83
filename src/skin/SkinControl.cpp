/*
 * Keeps the rules of one skin control: which area an id names, how spins, sliders and gauges clamp
 * their values and build captions, and how pointer events change each area's hover, press, capture
 * and click flags. Update runs UpdateArea on the main area and then on the kind's own areas, and
 * CapturedArea lets one area keep the pointer while the button is held. A dragged slider thumb
 * follows the pointer and only marks Clicked; the caller reads ValueAtPointer and stores the
 * value. The Make calls must come first, since the value setters do nothing to controls of another
 * kind.
 */
#include "skin/SkinControl.h"

#include "skin/SkinGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn {

namespace {

// The value is 64-bit so that results worked out in qint64, such as the slider value in
// ValueAtPointer, are clamped before they are narrowed to int.
int ClampInt(qint64 v, int lo, int hi) {
    // The low bound first, then the high one: with lo > hi the high bound wins.
    if (v < lo) {
        v = lo;
    }
    if (v > hi) {
        v = hi;
    }
    return int(v);
}

// NaN, the only value not equal to itself, gives 0; values past the int limits are pinned to them;
// all others are truncated toward zero.
int SaturateToInt(double v) {
    if (!(v == v)) {
        return 0;
    }
    if (v >= double(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (v <= double(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return int(v);
}

// Moves the rectangle so its top-left corner is (left, top), keeping its width and height.
void PlaceRect(SkinRect& rect, int left, int top) {
    const int w = rect.Width();
    const int h = rect.Height();
    rect.left = left;
    rect.top = top;
    rect.right = left + w;
    rect.bottom = top + h;
}

} // namespace

SkinControl::SkinControl(QString name, const SkinArea& area, Colour24 backColour,
                         Colour24 textColour)
    : Name(std::move(name))
    , BackColour(backColour)
    , TextColour(textColour)
    , Area(area)
    , SpinTextArea(area)
    , SpinUpArea(area)
    , SpinDownArea(area)
    , ThumbArea(area)
    , TrackArea(area)
    , TextRect(area.Rect) {}

// Uses the const switch, so both overloads always name the same area.
SkinArea& SkinControl::AreaById(SkinAreaId id) {
    return const_cast<SkinArea&>(static_cast<const SkinControl*>(this)->AreaById(id));
}

const SkinArea& SkinControl::AreaById(SkinAreaId id) const {
    switch (id) {
    case SkinAreaId::SpinText:
        return SpinTextArea;
    case SkinAreaId::SpinUp:
        return SpinUpArea;
    case SkinAreaId::SpinDown:
        return SpinDownArea;
    case SkinAreaId::Thumb:
        return ThumbArea;
    case SkinAreaId::Track:
        return TrackArea;
    // None and Main both fall through to the main area.
    case SkinAreaId::None:
    case SkinAreaId::Main:
        break;
    }
    return Area;
}

// ---- spin ----

void SkinControl::MakeSpin(int minimum, int maximum, int value, bool showNumber,
                           const QString& text) {
    Kind = SkinControlKind::Spin;
    SpinMin = minimum;
    SpinMax = maximum;
    ShowNumber = showNumber;
    SpinDownArea = Area;
    SpinUpArea = Area;
    SpinTextArea = Area;
    // The arrows take the rightmost 15 columns, one above the other.
    SpinTextArea.Rect.right -= 16;
    SpinUpArea.Rect.left = SpinTextArea.Rect.right + 1;
    SpinDownArea.Rect.left = SpinTextArea.Rect.right + 1;
    // Example: top 0, bottom 20 gives an up arrow from 0 to 10 and a down arrow from 11 to 20.
    SpinUpArea.Rect.bottom -= Area.Rect.Height() / 2;
    SpinDownArea.Rect.top = SpinUpArea.Rect.bottom + 1;
    // Kind is set above first; otherwise SetSpinValue would return without doing anything.
    SetSpinValue(value, text);
}

void SkinControl::SetSpinValue(int value, const QString& text) {
    if (Kind != SkinControlKind::Spin) {
        return;
    }
    SpinValue = ClampInt(value, SpinMin, SpinMax);
    Caption = ShowNumber ? QString::number(SpinValue) : text;
}

bool SkinControl::StepUp() {
    // The sum is 64-bit so that a value at the int maximum does not overflow.
    if (qint64(SpinValue) + 1 > SpinMax) {
        return false;
    }
    // The step passes no text, so a spin that does not show its number gets an empty caption.
    SetSpinValue(SpinValue + 1, QString());
    return true;
}

bool SkinControl::StepDown() {
    if (qint64(SpinValue) - 1 < SpinMin) {
        return false;
    }
    SetSpinValue(SpinValue - 1, QString());
    return true;
}

// ---- slider ----

void SkinControl::MakeSlider(int minimum, int maximum, int value, bool reversed, QSize thumbSize) {
    Kind = SkinControlKind::Slider;
    SliderMin = minimum;
    SliderMax = maximum;
    SliderReversed = reversed;
    TrackArea = Area;
    ThumbArea = TrackArea;
    const SkinRect& track = TrackArea.Rect;
    const int tw = thumbSize.isValid() ? thumbSize.width() : 0;
    const int th = thumbSize.isValid() ? thumbSize.height() : 0;
    // A thumb is made only when both its sides are positive, half its width is less than the
    // track's width and the track is at least as tall. Otherwise the thumb rectangle is empty, and
    // HitTest never finds it.
    if (tw > 0 && th > 0 && tw / 2 < track.Width() && track.Height() >= th) {
        ThumbArea.Rect = SkinRect{0, track.top, tw, track.top + th};
    } else {
        ThumbArea.Rect = SkinRect{};
    }
    SetSliderValue(value);
}

void SkinControl::SetSliderValue(int value) {
    if (Kind != SkinControlKind::Slider) {
        return;
    }
    SliderValue = ClampInt(value, SliderMin, SliderMax);
    if (!ThumbHoldsCapture()) {
        PlaceThumb();
    }
}

void SkinControl::PlaceThumb() {
    SkinRect& thumb = ThumbArea.Rect;
    // An empty thumb or a range with no values (min >= max) leaves the thumb empty.
    if (thumb.IsEmpty() || SliderMin >= SliderMax) {
        thumb = SkinRect{};
        return;
    }
    const qint64 range = qint64(SliderMax) - SliderMin;
    const qint64 position =
        SliderReversed ? qint64(SliderMax) - SliderValue : qint64(SliderValue) - SliderMin;
    if (Area.Round) {
        // Example: sweep 270, range 10, position 4 gives 27 * 4 + 0.5 = 108.5 degrees from the
        // start angle. The thumb is then centred on the mid radius at that angle.
        ThumbAngle = Area.Sweep / double(range) * double(position) + 0.5;
        const QPoint p = PointOnCircle(Area.MidRadius, Area.StartAngle + ThumbAngle, Area.Centre);
        PlaceRect(thumb, p.x() - thumb.Width() / 2, p.y() - thumb.Height() / 2);
    } else {
        const SkinRect& track = TrackArea.Rect;
        // Example: track left 10, width 100, thumb width 20, range 8, position 3. Travel is 80,
        // the factor 10, the offset 30.5, which becomes 30, so the thumb's left edge is 40.
        const qint64 travel = qint64(track.Width()) - thumb.Width();
        // The factor is kept in single precision, as the thumb positions
        // drawn by skins were laid out with it.
        const float factor = float(double(travel) / double(range));
        const int offset = SaturateToInt(double(position) * double(factor) + 0.5);
        PlaceRect(thumb, SaturateToInt(double(track.left) + offset), thumb.top);
    }
    // Clamps to the track on both axes: rounding or a ring position can push the thumb past its
    // edges.
    KeepThumbInTrack();
}

void SkinControl::KeepThumbInTrack() {
    SkinRect& thumb = ThumbArea.Rect;
    const SkinRect& track = TrackArea.Rect;
    if (thumb.Width() <= 0 || thumb.Height() <= 0) {
        return;
    }
    // Each axis is corrected on its own, first the left/right edges, then the top/bottom ones.
    if (thumb.left < track.left) {
        PlaceRect(thumb, track.left, thumb.top);
    } else if (thumb.right > track.right) {
        PlaceRect(thumb, track.right - thumb.Width(), thumb.top);
    }
    if (thumb.top < track.top) {
        PlaceRect(thumb, thumb.left, track.top);
    } else if (thumb.bottom > track.bottom) {
        PlaceRect(thumb, thumb.left, track.bottom - thumb.Height());
    }
}

std::optional<int> SkinControl::ValueAtPointer(int x, int y) const {
    if (SliderMin >= SliderMax) {
        return std::nullopt;
    }
    const SkinRect& track = TrackArea.Rect;
    // Only x is clamped; y still matters on a ring, where the angle comes from it.
    x = std::clamp(x, track.left, track.right);
    const qint64 range = qint64(SliderMax) - SliderMin;
    qint64 position = 0;
    if (Area.Round) {
        const double a = SweepAngle(Area.Centre, Area.ArcStart, QPoint(x, y));
        if (a > Area.Sweep) {
            return std::nullopt;
        }
        // An arc of no length has only its start; keep clear of 0 / 0.
        if (Area.Sweep > 0.0) {
            const float f = float(double(range) / Area.Sweep);
            // The angle is mapped onto the range and rounded to the nearest value.
            position = SaturateToInt(a * double(f) + 0.5);
        }
    } else {
        // One band per value across the whole track.
        const float f = float(double(range + 1) / double(track.Width()));
        position = SaturateToInt(double(x - track.left) * double(f));
    }
    // A reversed slider counts its position down from the maximum.
    const qint64 value = SliderReversed ? SliderMax - position : SliderMin + position;
    return ClampInt(value, SliderMin, SliderMax);
}

bool SkinControl::SliderValueAt(int x, int y) {
    const std::optional<int> value = ValueAtPointer(x, y);
    // No value (empty range, or beyond the arc) or the same value: nothing changes and no event
    // follows.
    if (!value || *value == SliderValue) {
        return false;
    }
    SetSliderValue(*value);
    return true;
}

// ---- gauge ----

void SkinControl::MakeGauge(int minimum, int maximum, int value, int threshold, bool showText,
                            bool reversed) {
    Kind = SkinControlKind::Gauge;
    GaugeMin = minimum;
    GaugeMax = maximum;
    GaugeShowText = showText;
    GaugeReversed = reversed;
    SetGaugeThreshold(threshold);
    SetGaugeValue(value);
}

void SkinControl::SetGaugeThreshold(int threshold) {
    GaugeThreshold = threshold;
}

namespace {
qint64 GaugeRange(int minimum, int maximum) {
    const qint64 range = qint64(maximum) - minimum;
    // A range of zero or less counts as 1, so the percentage never divides by zero.
    return range > 0 ? range : 1;
}
} // namespace

void SkinControl::SetGaugeValue(int value) {
    if (Kind != SkinControlKind::Gauge) {
        return;
    }
    GaugeValue = value;
    if (!GaugeShowText) {
        Caption.clear();
    } else if (value < 0) {
        Caption = QStringLiteral("?");
    } else {
        const qint64 clamped = ClampInt(value, GaugeMin, GaugeMax);
        // Truncated: with min 0, max 3 and value 1 the caption reads 33%.
        const qint64 p = (clamped - GaugeMin) * 100 / GaugeRange(GaugeMin, GaugeMax);
        Caption = QStringLiteral("%1%").arg(std::clamp<qint64>(p, 0, 100));
    }
}

int SkinControl::GaugeFillPercent() const {
    const qint64 range = GaugeRange(GaugeMin, GaugeMax);
    const qint64 clamped = ClampInt(GaugeValue, GaugeMin, GaugeMax);
    // Rounded up: with the same numbers the fill is (100 + 2) / 3 = 34.
    const qint64 f = ((clamped - GaugeMin) * 100 + range - 1) / range;
    return int(std::clamp<qint64>(f, 0, 100));
}

// ---- pointer ----

bool SkinControl::UpdateArea(SkinAreaId id, int x, int y, bool down, bool active) {
    SkinArea& a = AreaById(id);
    const bool slider = Kind == SkinControlKind::Slider;
    const SkinRect* thumbRect = slider ? &ThumbArea.Rect : nullptr;

    // A dragged thumb follows the pointer.
    if (slider && id == SkinAreaId::Thumb && ThumbHoldsCapture() && Visible && a.Captured) {
        SkinRect& thumb = a.Rect;
        if (!Area.Round) {
            // A straight thumb is centred on the pointer's x. On an arc it moves only while the
            // angle lies within the sweep; on a full ring it stays where it is.
            PlaceRect(thumb, x - thumb.Width() / 2, thumb.top);
        } else if (Area.Arc) {
            const double angle = SweepAngle(Area.Centre, Area.ArcStart, QPoint(x, y));
            if (angle <= Area.Sweep) {
                ThumbAngle = angle;
                const QPoint p =
                    PointOnCircle(Area.MidRadius, Area.StartAngle + angle, Area.Centre);
                PlaceRect(thumb, p.x() - thumb.Width() / 2, p.y() - thumb.Height() / 2);
            }
        }
        KeepThumbInTrack();
        // The event pass stores the value and raises the event.
        const std::optional<int> value = ValueAtPointer(x, y);
        if (value && *value != SliderValue) {
            a.Clicked = true;
        }
        // While the button is held, the main area is captured and takes the thumb's Clicked. Every
        // drag move counts as a change, so the control repaints.
        if (active && down) {
            Area.Captured = true;
            Area.Clicked = a.Clicked;
            return true;
        }
    }

    // While one area holds the capture, the control's other sub-areas ignore the pointer.
    if (CapturedArea != SkinAreaId::None && id != SkinAreaId::Main && id != CapturedArea) {
        return false;
    }

    bool treatAsHit = false;
    // While the thumb holds the capture, the pointer counts as over each area even off it. This is
    // why a release away from the slider still ends the drag as a click.
    if (slider && Visible && ThumbHoldsCapture()) {
        if (active && down) {
            Area.Captured = true;
            Area.Clicked = true;
            return true;
        }
        treatAsHit = true;
    }

    bool change = false;
    if (active && Visible && (treatAsHit || a.HitTest(x, y, thumbRect))) {
        if (!a.Hover) {
            a.Hover = true;
            change = true;
        }
        // A click needs a press on this area and a release on it while it still holds the capture.
        if (!a.Pressed) {
            if (down) {
                a.Pressed = true;
                a.Captured = true;
                change = true;
            }
        } else if (!down && a.Captured) {
            a.Pressed = false;
            a.Captured = false;
            a.Clicked = true;
            change = true;
        }
    } else {
        if (a.Pressed || a.Hover) {
            a.Pressed = false;
            a.Hover = false;
            change = true;
        }
        // A pointer that leaves the area with the button still held keeps the capture, so
        // returning and releasing still clicks.
        if (!(active && down) && a.Captured) {
            a.Captured = false;
        }
    }

    // Only sub-areas become CapturedArea; the main area never does.
    if (id != SkinAreaId::Main) {
        if (CapturedArea == SkinAreaId::None && a.Captured) {
            CapturedArea = id;
        } else if (CapturedArea == id && !a.Captured) {
            CapturedArea = SkinAreaId::None;
        }
    }
    return change;
}

bool SkinControl::Update(int x, int y, bool down, bool active) {
    bool changed = UpdateArea(SkinAreaId::Main, x, y, down, active);
    if (Kind == SkinControlKind::Spin) {
        changed = UpdateArea(SkinAreaId::SpinText, x, y, down, active) || changed;
        changed = UpdateArea(SkinAreaId::SpinUp, x, y, down, active) || changed;
        changed = UpdateArea(SkinAreaId::SpinDown, x, y, down, active) || changed;
    } else if (Kind == SkinControlKind::Slider) {
        const bool thumbChanged = UpdateArea(SkinAreaId::Thumb, x, y, down, active);
        // A thumb that changed lets go of the track.
        const bool trackChanged = thumbChanged ? UpdateArea(SkinAreaId::Track, x, y, false, false)
                                               : UpdateArea(SkinAreaId::Track, x, y, down, active);
        changed = thumbChanged || trackChanged || changed;
    }
    Changed = changed;
    return changed;
}

} // namespace halvorn
