#include "skin/Skin.h"

#include "skin/ImageLoader.h"
#include "skin/MaskRegion.h"
#include "skin/PictureScale.h"
#include "skin/SkinDescription.h"
#include "skin/SkinPainter.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

#include <cstring>
#include <system_error>

#include <malloc.h>

namespace halvorn {

namespace {
// Leave checks run this often while the pointer is over a hovered control.
constexpr int kLeaveTimerMs = 100;
// Dots per metre of 96 dots per inch: caption point sizes give the same
// pixel sizes on every screen, as the skins' pictures were drawn for them.
constexpr int kDotsPerMetre96 = 3780;
// The character set texts start in: the default of the desktop.
constexpr int kDefaultCharset = 1;

// Allocations from this size up: every skin picture, none of the small
// buffers of texts and menus.
constexpr int kPictureMapThreshold = 256 * 1024;

// Pictures are mapped on their own, from the first one on, so that each gives
// its memory back as it goes. Left to the allocator, pictures decoded on the
// threads that decode ahead stay in those threads' heaps once freed.
void MapPicturesOnTheirOwn() {
    static const bool mapped = mallopt(M_MMAP_THRESHOLD, kPictureMapThreshold) != 0;
    (void)mapped;
}

// A picture in the back buffer's form, a palette picture through its
// colours, at 96 dots per inch: captions drawn into it take the pixel sizes
// the skins were drawn for.
QImage BackBufferFrom(const QImage& normal) {
    QImage buffer;
    if (normal.format() != QImage::Format_Indexed8) {
        buffer = CopyPicture(normal);
    } else {
        buffer = NewPictureImage(normal.width(), normal.height(), kPictureFormat);
        if (!buffer.isNull()) {
            buffer.setDevicePixelRatio(normal.devicePixelRatio());
            const QSize size = LogicalSize(normal);
            CopyArea(buffer, normal, SkinRect{0, 0, size.width(), size.height()});
        }
    }
    if (!buffer.isNull()) {
        buffer.setDotsPerMeterX(kDotsPerMetre96);
        buffer.setDotsPerMeterY(kDotsPerMetre96);
    }
    return buffer;
}

} // namespace

Skin::Skin(SkinHost* host, SkinEvent onButton)
    : OnButton(std::move(onButton))
    , leaveTimer_(std::make_unique<QTimer>())
    , host_(host)
    , alive_(std::make_shared<bool>(true))
    , charset_(kDefaultCharset) {
    leaveTimer_->setInterval(kLeaveTimerMs);
    leaveTimer_->setSingleShot(false);
    QObject::connect(leaveTimer_.get(), &QTimer::timeout, [this] { LeaveTimerTick(); });
    font_.setPointSize(8);
}

std::unique_ptr<Skin> Skin::Create(const QString& folder, const QString& file, int x, int y,
                                   SkinHost* host, SkinEvent onButton, QString* error,
                                   SkinStart start) {
    MapPicturesOnTheirOwn();
    std::unique_ptr<Skin> skin(new Skin(host, std::move(onButton)));
    skin->scale_ = host ? DrawingScaleFor(host->DevicePixelRatio()) : 1;
    if (!skin->Load(folder, file, error, start)) {
        return nullptr;
    }
    if (host) {
        host->SetPointerHandler([s = skin.get()](QPoint pos) { s->HandlePointer(pos); });
        // Out of sight the host holds nothing until the skin first shows.
        if (skin->outOfSight_)
            host->DropPicture();
        else
            skin->hostSharesBuffer_ =
                host->PresentBuffer(skin->backBuffer_, QRect(QPoint(0, 0), skin->Size()));
        host->MoveHost(QPoint(x, y));
        host->AttachSkin(skin.get());
    }
    return skin;
}

Skin::~Skin() {
    *alive_ = false;
    leaveTimer_->stop();
    if (idleTimer_) {
        idleTimer_->stop();
    }
    if (host_) {
        host_->SetPointerHandler({});
        host_->DetachSkin(this);
    }
}

bool Skin::Load(const QString& folder, const QString& file, QString* error, SkinStart start) {
    folder_ = folder;
    file_ = file;
    SkinDescription description;
    const bool outOfSight = start == SkinStart::OutOfSight;
    if (!ReadSkinDescription(folder, file, description, error, scale_, outOfSight)) {
        return false;
    }
    maskFile_ = description.maskFile;
    imgNormal_ = std::move(description.normal);
    imgOver_ = std::move(description.over);
    imgDown_ = std::move(description.down);
    imgDisable_ = std::move(description.disable);
    startPos_ = description.startPos;
    arrowImage_ = std::move(description.arrow);
    arrowKeyColour_ = description.arrowKey;
    buttons_.reserve(description.controls.size());
    byName_.reserve(qsizetype(description.controls.size()));
    for (SkinDescription::Control& c : description.controls) {
        buttons_.push_back(
            std::make_unique<SkinControl>(std::move(c.name), c.area, c.backColour, c.textColour));
        if (!byName_.contains(buttons_.back()->Name)) {
            byName_.insert(buttons_.back()->Name, buttons_.back().get());
        }
    }
    if (outOfSight) {
        outOfSight_ = true;
        hostCopyDropped_ = true;
        return true;
    }
    NewBackBuffer();
    return true;
}

void Skin::NewBackBuffer() {
    // The back buffer is a picture of its own: placeholders write into the
    // normal picture and the back buffer separately.
    backBuffer_ = BackBufferFrom(imgNormal_);
}

QSize Skin::Size() const {
    Unpack();
    return LogicalSize(imgNormal_);
}

void Skin::SetPictureScale(qreal scale) {
    scale = std::clamp(scale, qreal(1), qreal(kLargestPictureScale));
    if (scale == scale_ || folder_.isEmpty()) {
        return;
    }
    // A skin still out of sight is drawn first, so that everything below
    // works on pictures in their usual form.
    ComeIntoSight();
    Unpack();
    SkinDescription description;
    QString error;
    if (!ReadSkinDescription(folder_, file_, description, &error, scale)) {
        // The files changed since the skin was read: it stays as it is.
        qWarning().noquote() << "halvorn-mouse: skin pictures not read again:" << error;
        return;
    }
    scale_ = scale;
    imgNormal_ = std::move(description.normal);
    placed_.clear();
    imgOver_ = std::move(description.over);
    imgDown_ = std::move(description.down);
    imgDisable_ = std::move(description.disable);
    arrowImage_ = std::move(description.arrow);
    arrowKeyColour_ = description.arrowKey;
    ownPictures_.clear();
    for (const auto& [name, files] : ownFiles_) {
        if (SkinControl* b = FindButton(name)) {
            const SkinRect taken = b->OwnImageRect;
            SetButtonImages(name, files.folder, files.normal, files.over, files.down, files.rect,
                            files.mask);
            b->OwnImageRect = taken;
        }
    }
    NewBackBuffer();
    const auto shown = shownPictures_;
    for (const auto& [name, path] : shown) {
        ShowPicture(name, QString(), path);
    }
    RepaintAll();
    if (shapeKey_ && host_) {
        ApplyShape(*shapeKey_);
    }
}

void Skin::ComeIntoSight() const {
    if (!outOfSight_) {
        return;
    }
    outOfSight_ = false;
    backBuffer_ = BackBufferFrom(imgNormal_);
    // Each control once, at the place of its last asking.
    std::vector<SkinControl*> order;
    std::vector<const SkinControl*> seen;
    for (auto it = paintsOutOfSight_.rbegin(); it != paintsOutOfSight_.rend(); ++it) {
        if (std::find(seen.begin(), seen.end(), *it) == seen.end()) {
            seen.push_back(*it);
            order.push_back(*it);
        }
    }
    paintsOutOfSight_.clear();
    paintsOutOfSight_.shrink_to_fit();
    const SkinPictures pictures{imgNormal_,  imgOver_,        imgDown_, imgDisable_,
                                arrowImage_, arrowKeyColour_, &placed_};
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        PaintSkinButton(pictures, backBuffer_, font_, **it);
    }
}

int Skin::ApplyShape(Colour24 key) {
    shapeKey_ = key;
    if (shapeAhead_.valid() && key == shapeAheadKey_ && host_) {
        const std::optional<QRegion> shape = shapeAhead_.get();
        shapeAhead_ = {};
        return host_->SetOwnerShapeAt(shape, scale_);
    }
    shapeAhead_ = {};
    return SetWindowShape(host_, maskFile_, key, scale_);
}

void Skin::ReadShapeAhead(Colour24 key) {
    if (!host_) {
        return;
    }
    try {
        shapeAhead_ = std::async(std::launch::async, [path = maskFile_, key, scale = scale_] {
                          return RegionFromMask(path, key, scale);
                      }).share();
        shapeAheadKey_ = key;
    } catch (const std::system_error&) {
        // No thread to be had: ApplyShape reads the mask itself.
    }
}

void Skin::RepaintAll() {
    for (const auto& b : buttons_) {
        PaintButton(*b);
    }
    Present(true);
}

void Skin::Present(bool force) {
    if ((!force && !dirty_) || outOfSight_) {
        return;
    }
    Unpack();
    Touched();
    // A host that let go of its copy gets the whole picture when the window
    // shows again.
    if (host_ && !hostCopyDropped_) {
        hostSharesBuffer_ = host_->PresentBuffer(
            backBuffer_, force ? QRect(QPoint(0, 0), LogicalSize(backBuffer_)) : dirtyRect_);
    }
    dirty_ = false;
    dirtyRect_ = QRect();
}

void Skin::PaintButton(SkinControl& button) {
    if (outOfSight_) {
        paintsOutOfSight_.push_back(&button);
        return;
    }
    Unpack();
    Touched();
    const SkinPictures pictures{imgNormal_,  imgOver_,        imgDown_, imgDisable_,
                                arrowImage_, arrowKeyColour_, &placed_};
    const QRect changed = PaintSkinButton(pictures, backBuffer_, font_, button);
    if (!changed.isEmpty()) {
        dirtyRect_ |= changed;
        dirty_ = true;
    }
}

void Skin::ReleaseAll() {
    MouseUpdate(0, 0, false, false);
}

void Skin::SetCharset(int charset, bool repaint) {
    // Qt's fonts reach every script through font fallback; the character set
    // is kept for owners and decides whether captions must be redrawn.
    if (charset == charset_) {
        return;
    }
    charset_ = charset;
    if (repaint) {
        RepaintAll();
    }
}

void Skin::BringToFront() {
    if (host_) {
        host_->RaiseHost();
    }
}

int Skin::IndexOfName(const QString& name, const QStringList& names) {
    return int(names.indexOf(name));
}

int Skin::IndexOfName(const QString& name, const char* const* names, int count) {
    for (int i = 0; i < count && names; ++i) {
        if (names[i] && name == QString::fromUtf8(names[i])) {
            return i;
        }
    }
    return -1;
}

void Skin::HandlePointer(QPoint pos) {
    if (!host_) {
        return;
    }
    MouseUpdate(pos.x(), pos.y(), host_->OwnerIsForeground(), host_->PrimaryButtonDown());
}

void Skin::MouseUpdate(int x, int y, bool foreground, bool down) {
    if (!(down && foreground)) {
        dragging_ = false;
        systemMove_ = false;
    }
    if (dragging_) {
        // While the window system moves the window, the pointer's moves are
        // its business.
        if (host_ && !systemMove_) {
            const QPoint cursor = host_->CursorPos();
            if (cursor != dragLast_) {
                host_->MoveOwnerBy(cursor - dragLast_);
                dragLast_ = cursor;
            }
        }
        StopLeaveTimer();
        return;
    }

    bool timerWanted = false;
    if (capturedButton_) {
        // Only the control that holds the capture follows the pointer.
        if (capturedButton_->Update(x, y, down, foreground)) {
            PaintButton(*capturedButton_);
        }
        capturedButton_->Changed = false;
        if (!capturedButton_->Area.Captured) {
            capturedButton_ = nullptr;
        }
    } else {
        for (const auto& b : buttons_) {
            if (b->Update(x, y, down, foreground) && !b->Area.Hover) {
                // Looks that went away are painted before the new ones, so
                // that overlapping controls end with the hovered one on top.
                b->Changed = false;
                PaintButton(*b);
            }
            if (b->Visible && b->Area.Hover && !b->Area.Clicked && !b->Area.Captured) {
                timerWanted = true;
            }
            if (!capturedButton_ && b->Area.Captured) {
                capturedButton_ = b.get();
            }
        }
        for (const auto& b : buttons_) {
            if (b->Changed) {
                b->Changed = false;
                PaintButton(*b);
            }
        }
        if (foreground && down && !capturedButton_) {
            // A press on the background drags the window. Where the window
            // system can move it (the only way on Wayland, where a client
            // cannot place its window), it does.
            dragLast_ = host_ ? host_->CursorPos() : QPoint();
            dragging_ = true;
            systemMove_ = host_ && host_->StartOwnerMove();
            timerWanted = true;
        }
    }
    Present(false);

    bool releaseDue = false;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        SkinControl& b = *buttons_[i];
        if (!b.Area.Clicked) {
            continue;
        }
        b.Area.Clicked = false;
        if (!b.Enabled) {
            continue;
        }
        if (!RaiseEvent(b, x, y, down, foreground)) {
            continue;
        }
        if (!DeliverEvent(b)) {
            return; // the owner destroyed the skin from its callback
        }
        if (!(foreground && down)) {
            releaseDue = true;
        }
    }
    if (releaseDue) {
        ReleaseAll();
    }
    if (timerWanted) {
        StartLeaveTimer();
    } else {
        StopLeaveTimer();
    }
}

bool Skin::DeliverEvent(SkinControl& b) {
    PaintButton(b);
    if (OnButton) {
        const std::weak_ptr<bool> alive = alive_;
        // The callback may run a modal window and change this skin; a copy
        // keeps the callback itself alive if it replaces OnButton.
        const SkinEvent callback = OnButton;
        callback(*this, b);
        if (alive.expired()) {
            return false;
        }
    }
    return true;
}

bool Skin::ClickControl(SkinControl& b, SkinAreaId area) {
    if (!b.Visible || !b.Enabled || b.Kind == SkinControlKind::Slider) {
        return false;
    }
    if (b.Kind == SkinControlKind::Spin) {
        if (area != SkinAreaId::SpinUp && area != SkinAreaId::SpinDown) {
            return false;
        }
        b.AreaById(area).Clicked = true;
    }
    const SkinRect& r = b.AreaById(area).Rect;
    const int x = r.left + r.Width() / 2;
    const int y = r.top + r.Height() / 2;
    // As after the release of a click: the button is up, the window in front.
    if (!RaiseEvent(b, x, y, false, true)) {
        return false;
    }
    if (DeliverEvent(b)) {
        Present(false);
    }
    return true;
}

bool Skin::StepSlider(SkinControl& b, int steps) {
    if (!b.Visible || !b.Enabled || b.Kind != SkinControlKind::Slider) {
        return false;
    }
    const qint64 wanted =
        std::clamp<qint64>(qint64(b.SliderValue) + steps, b.SliderMin, b.SliderMax);
    if (wanted == b.SliderValue) {
        return false;
    }
    b.SetSliderValue(int(wanted));
    if (DeliverEvent(b)) {
        Present(false);
    }
    return true;
}

bool Skin::RaiseEvent(SkinControl& b, int x, int y, bool down, bool foreground) {
    switch (b.Kind) {
    case SkinControlKind::Plain:
    case SkinControlKind::Swatch:
    case SkinControlKind::Picture:
        return true;
    case SkinControlKind::Check:
        if (b.Group < 0) {
            SetChecked(b, !b.Checked);
            return true;
        }
        if (!b.Checked) {
            SetChecked(b, true);
            return true;
        }
        return false;
    case SkinControlKind::Spin: {
        const bool up = b.SpinUpArea.Clicked;
        const bool dn = b.SpinDownArea.Clicked;
        b.SpinTextArea.Clicked = false;
        b.SpinUpArea.Clicked = false;
        b.SpinDownArea.Clicked = false;
        if (up) {
            return b.StepUp();
        }
        if (dn) {
            return b.StepDown();
        }
        return false;
    }
    case SkinControlKind::Slider: {
        const bool thumb = b.ThumbArea.Clicked;
        const bool track = b.TrackArea.Clicked;
        b.ThumbArea.Clicked = false;
        b.TrackArea.Clicked = false;
        if (thumb) {
            const bool changed = b.SliderValueAt(x, y);
            if (!(down && foreground)) {
                b.PlaceThumb(); // released: the thumb snaps to its value
            }
            return changed;
        }
        if (track) {
            return b.SliderValueAt(x, y);
        }
        return false;
    }
    case SkinControlKind::Gauge:
        return false;
    }
    return false;
}

// ---- packed pictures ----

namespace {
// Pictures that were packed leave memory that the process should give back,
// along with what the heap holds free.
void GiveBackFreedPictures() {
    MapPicturesOnTheirOwn();
    malloc_trim(0);
}
} // namespace

void Skin::PackPictures(bool dropHostCopy) {
    // Out of sight nothing was drawn: there is nothing to pack, and the host
    // holds nothing.
    bool freed = false;
    if (!packed_ && !outOfSight_) {
        if (dirty_) {
            // What was drawn but not yet shown goes to the host first.
            Present(false);
        }
        packedPictures_.clear();
        packedPictures_.emplace_back(imgNormal_);
        imgNormal_ = QImage();
        for (SkinPicture* picture : {&imgOver_, &imgDown_, &imgDisable_}) {
            picture->Pack();
        }
        for (auto& [key, picture] : ownPictures_) {
            if (picture) {
                picture->Pack();
            }
        }
        packed_ = true;
        freed = true;
    }
    if (idleTimer_) {
        idleTimer_->stop();
    }
    if (dropHostCopy && host_ && !hostCopyDropped_) {
        host_->DropPicture();
        hostCopyDropped_ = true;
    }
    // A host that draws from the back buffer itself keeps it as it is while
    // it shows it.
    const bool hostShowsBuffer = host_ && hostSharesBuffer_ && !hostCopyDropped_;
    if (packed_ && packedPictures_.size() == 1 && !backBuffer_.isNull() && !hostShowsBuffer) {
        packedPictures_.emplace_back(backBuffer_);
        backBuffer_ = QImage();
        freed = true;
    }
    if (freed) {
        GiveBackFreedPictures();
    }
}

void Skin::Unpack() const {
    ComeIntoSight();
    if (packed_) {
        // The normal picture, and the back buffer when it was packed too.
        QImage* pictures[] = {&imgNormal_, &backBuffer_};
        for (size_t i = 0; i < packedPictures_.size(); ++i) {
            *pictures[i] = packedPictures_[i].Unpack();
        }
        packedPictures_.clear();
        packed_ = false;
    }
}

void Skin::UnpackPictures() {
    Unpack();
    if (hostCopyDropped_) {
        hostCopyDropped_ = false;
        if (host_) {
            hostSharesBuffer_ =
                host_->PresentBuffer(backBuffer_, QRect(QPoint(0, 0), LogicalSize(backBuffer_)));
        }
    }
}

void Skin::SetPackWhenIdle(int ms) {
    if (ms <= 0) {
        idleTimer_.reset();
        return;
    }
    if (!idleTimer_) {
        idleTimer_ = std::make_unique<QTimer>();
        idleTimer_->setSingleShot(true);
        QObject::connect(idleTimer_.get(), &QTimer::timeout, [this] { PackPictures(false); });
    }
    idleTimer_->setInterval(ms);
    idleTimer_->start();
}

void Skin::Touched() {
    if (idleTimer_) {
        idleTimer_->start();
    }
}

// ---- leave timer ----

bool Skin::LeaveTimerActive() const {
    return leaveTimer_->isActive();
}

void Skin::StartLeaveTimer() {
    leaveTimer_->start();
}

void Skin::StopLeaveTimer() {
    leaveTimer_->stop();
}

void Skin::LeaveTimerTick() {
    if (!host_) {
        StopLeaveTimer();
        return;
    }
    if (host_->PrimaryButtonDown()) {
        return;
    }
    const QPoint cursor = host_->CursorPos();
    if (!host_->HostIsUnderPoint(cursor) || !host_->OwnerIsForeground()) {
        ReleaseAll();
        StopLeaveTimer();
    }
}

// ---- operations by name ----

SkinControl* Skin::FindButton(const QString& name) const {
    return byName_.value(name, nullptr);
}

void Skin::SetCaption(const QString& name, const QString& text) {
    SkinControl* b = FindButton(name);
    if (!b || b->Caption == text) {
        return;
    }
    b->Caption = text;
    PaintButton(*b);
    Present(false);
}

void Skin::SetCaptionStyle(const QString& name, const QString& text, const CaptionStyle& style) {
    if (SkinControl* b = FindButton(name)) {
        SetCaptionStyle(*b, text, style);
    }
}

void Skin::SetCaptionStyle(SkinControl& b, const QString& text, const CaptionStyle& style) {
    b.Caption = text;
    if (style.textRect.Width() >= 1 && style.textRect.Height() >= 1) {
        b.TextRect = style.textRect;
    }
    b.WordWrap = style.wordWrap;
    b.Align = style.align;
    b.FontSize = style.fontSize;
    if (style.colour >= 0) {
        b.TextColour = Colour24(style.colour) & 0xFFFFFF;
    }
    if (style.disable) {
        b.Enabled = false;
    }
}

void Skin::SetEnabled(const QString& name, bool enabled) {
    SkinControl* b = FindButton(name);
    if (!b || b->Enabled == enabled) {
        return;
    }
    b->Enabled = enabled;
    PaintButton(*b);
    Present(false);
}

void Skin::SetEnabledList(const QStringList& names, bool enabled) {
    for (const QString& n : names) {
        SetEnabled(n, enabled);
    }
}

bool Skin::IsChecked(const QString& name) const {
    const SkinControl* b = FindButton(name);
    return b && b->Checked;
}

void Skin::SetChecked(const QString& name, bool checked) {
    if (SkinControl* b = FindButton(name)) {
        SetChecked(*b, checked);
    }
}

void Skin::SetChecked(SkinControl& b, bool checked) {
    if (b.Checked == checked) {
        return;
    }
    if (b.Group < 0) {
        b.Checked = checked;
        b.Area.Pressed = checked;
        PaintButton(b);
        Present(false);
        return;
    }
    // A radio button is unchecked only by checking another of its group.
    if (!checked) {
        return;
    }
    b.Checked = true;
    b.Area.Pressed = true;
    PaintButton(b);
    for (const auto& other : buttons_) {
        if (other.get() != &b && other->Group == b.Group && other->Checked) {
            other->Checked = false;
            other->Area.Pressed = false;
            PaintButton(*other);
        }
    }
    Present(false);
}

void Skin::SetCheckedList(const QStringList& names, bool checked) {
    for (const QString& n : names) {
        SetChecked(n, checked);
    }
}

void Skin::MakeCheck(const QString& name, int group) {
    if (SkinControl* b = FindButton(name)) {
        b->Kind = SkinControlKind::Check;
        b->Group = group;
    }
}

void Skin::MakeCheckList(const QStringList& names, int group) {
    for (const QString& n : names) {
        MakeCheck(n, group);
    }
}

void Skin::MakeSwatch(const QString& name) {
    if (SkinControl* b = FindButton(name)) {
        b->Kind = SkinControlKind::Swatch;
    }
}

void Skin::SetSwatchColour(const QString& name, Colour24 colour) {
    if (SkinControl* b = FindButton(name)) {
        b->SwatchColour = colour & 0xFFFFFF;
        PaintButton(*b);
        Present(false);
    }
}

void Skin::SetColours(const QString& name, Colour24 textColour, Colour24 backColour, bool repaint) {
    if (SkinControl* b = FindButton(name)) {
        b->TextColour = textColour & 0xFFFFFF;
        b->BackColour = backColour & 0xFFFFFF;
        if (repaint) {
            PaintButton(*b);
            Present(false);
        }
    }
}

void Skin::SetDisabledTextColour(const QStringList& names, int colour) {
    for (const QString& name : names) {
        if (SkinControl* b = FindButton(name)) {
            b->DisabledTextColour = colour < 0 ? -1 : int(Colour24(colour) & 0xFFFFFF);
            if (!b->Enabled) {
                PaintButton(*b);
            }
        }
    }
    Present(false);
}

void Skin::MakeSpin(const QString& name, int minimum, int maximum, int value, bool showNumber,
                    const QString& text) {
    if (SkinControl* b = FindButton(name)) {
        b->MakeSpin(minimum, maximum, value, showNumber, text);
    }
}

void Skin::SetSpinValue(const QString& name, int value, const QString& text) {
    if (SkinControl* b = FindButton(name)) {
        b->SetSpinValue(value, text);
        PaintButton(*b);
        Present(false);
    }
}

void Skin::MakeSlider(const QString& name, int minimum, int maximum, int value, bool reversed) {
    if (SkinControl* b = FindButton(name)) {
        b->MakeSlider(minimum, maximum, value, reversed, LogicalSize(arrowImage_));
    }
}

void Skin::SetSliderValue(const QString& name, int value) {
    if (SkinControl* b = FindButton(name)) {
        b->SetSliderValue(value);
        PaintButton(*b);
        Present(false);
    }
}

void Skin::MakeGauge(const QString& name, int minimum, int maximum, int value, int threshold,
                     bool showText, bool reversed) {
    if (SkinControl* b = FindButton(name)) {
        b->MakeGauge(minimum, maximum, value, threshold, showText, reversed);
    }
}

void Skin::SetGaugeValue(const QString& name, int value) {
    if (SkinControl* b = FindButton(name)) {
        b->SetGaugeValue(value);
        PaintButton(*b);
        Present(false);
    }
}

void Skin::SetGaugeThreshold(const QString& name, int threshold) {
    if (SkinControl* b = FindButton(name)) {
        b->SetGaugeThreshold(threshold);
        PaintButton(*b);
        Present(false);
    }
}

void Skin::MakePicture(const QString& name) {
    if (SkinControl* b = FindButton(name)) {
        b->Kind = SkinControlKind::Picture;
        b->Visible = false;
    }
}

bool Skin::ShowPicture(const QString& name, const QString& folder, const QString& file) {
    SkinControl* b = FindButton(name);
    Unpack();
    if (!b || b->Kind != SkinControlKind::Picture || imgNormal_.isNull() || backBuffer_.isNull()) {
        return false;
    }
    const QImage picture = LoadSkinImageAt(folder + file, scale_);
    if (picture.isNull()) {
        return false;
    }
    const auto same = [&](const auto& shown) {
        return shown.first == name;
    };
    shownPictures_.erase(std::remove_if(shownPictures_.begin(), shownPictures_.end(), same),
                         shownPictures_.end());
    shownPictures_.emplace_back(name, folder + file);
    // Part of the normal picture from now on, so that later repaints of the
    // region keep showing it; kept beside it, the latest on top, so that a
    // palette normal picture keeps its indices.
    const QRect r = DeviceRect(b->Area.Rect, scale_);
    QImage part = picture.copy(0, 0, r.width(), r.height());
    if (!IsWholeScale(scale_)) {
        // A picture one device pixel short of its place (their sizes round
        // apart at a fractional scale) lends its last row and column.
        part = part.convertToFormat(kPictureFormat);
        const int w = std::min(picture.width(), part.width());
        const int h = std::min(picture.height(), part.height());
        for (int y = 0; y < part.height() && w > 0 && h > 0; ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            if (y == h) {
                std::memcpy(line, part.constScanLine(h - 1), size_t(part.width()) * 4);
            }
            if (w < part.width() && w + 1 == part.width()) {
                line[w] = line[w - 1];
            }
        }
    }
    const auto placedHere = [&](const PlacedPicture& placed) {
        return placed.control == name;
    };
    placed_.erase(std::remove_if(placed_.begin(), placed_.end(), placedHere), placed_.end());
    placed_.push_back(PlacedPicture{name, r, part});
    const QRect area = r & backBuffer_.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int sy = y - r.top();
        const int sx = area.left() - r.left();
        std::memcpy(backBuffer_.scanLine(y) + size_t(area.left()) * 4,
                    part.constScanLine(sy) + size_t(sx) * 4, size_t(area.width()) * 4);
    }
    Present(true);
    return true;
}

void Skin::SetButtonImages(const QString& name, const QString& folder, const QString& normalFile,
                           const QString& overFile, const QString& downFile, const SkinRect& rect,
                           const QString& maskFile) {
    SkinControl* b = FindButton(name);
    if (!b) {
        return;
    }
    Unpack();
    ownFiles_[name] = OwnFiles{folder, normalFile, overFile, downFile, maskFile, rect};
    b->OwnNormal.reset();
    b->OwnOver.reset();
    b->OwnDown.reset();
    b->OwnMask.reset();
    const SkinRect size{0, 0, rect.Width(), rect.Height()};
    // The normal picture shows at once; the others when the control is
    // hovered or pressed.
    b->OwnNormal = OwnPicture(folder + normalFile, size, true);
    b->OwnOver = OwnPicture(folder + overFile, size, false);
    b->OwnDown = OwnPicture(folder + downFile, size, false);
    if (!b->OwnNormal || !b->OwnOver || !b->OwnDown) {
        b->OwnNormal.reset();
        b->OwnOver.reset();
        b->OwnDown.reset();
        b->OwnImageRect = SkinRect{};
        return;
    }
    b->OwnMask = OwnPicture(folder + maskFile, size, true);
    b->OwnImageRect = rect;
}

std::shared_ptr<const SkinPicture> Skin::OwnPicture(const QString& path, const SkinRect& size,
                                                    bool now) {
    const OwnKey key{path, size.Width(), size.Height()};
    if (const auto found = ownPictures_.find(key); found != ownPictures_.end()) {
        if (now && found->second && found->second->Image().isNull())
            return nullptr; // the file stopped decoding since it was checked
        return found->second;
    }
    std::shared_ptr<SkinPicture> picture;
    bool later = false;
    const QImage whole = CheckSkinImageAt(path, scale_, later);
    if (later) {
        picture = std::make_shared<SkinPicture>(SkinPicture::FromFilePart(path, size, scale_));
        if (now && picture->Image().isNull())
            picture.reset();
    } else if (QImage part = ImagePart(whole, size); !part.isNull()) {
        picture = std::make_shared<SkinPicture>(std::move(part));
    }
    ownPictures_.emplace(key, picture);
    return picture;
}

void Skin::TakeImageRect(const QString& name, const QString& otherName) {
    SkinControl* b = FindButton(name);
    SkinControl* other = FindButton(otherName);
    if (!b || !other) {
        return;
    }
    b->OwnImageRect = other->Area.Rect;
    other->Visible = false;
}

} // namespace halvorn
