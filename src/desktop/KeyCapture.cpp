#include "desktop/KeyCapture.h"

#include "desktop/ShortcutsInhibitor.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

// After Qt: Xlib defines macros (None, Bool, KeyPress) that clash with Qt names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace halvorn {

namespace {

// After each event of the window, the grab is tried this often for a while:
// a window manager may hold the keyboard itself for a moment (while it maps
// the window, or while one of its own key bindings runs).
constexpr int kRetryIntervalMs = 50;
constexpr int kRetriesPerEvent = 40;

Display* X11Display() {
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

// Watches the wanted window's X events (mapped, focused, unmapped) and
// retries the grab until it holds.
class GrabRetry : public QAbstractNativeEventFilter {
public:
    GrabRetry(KeyboardGrab& grab, QWindow* window)
        : grab_(grab)
        , window_(window)
        , id_(uint32_t(window->winId())) {
        timer_.setInterval(kRetryIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (--left_ <= 0)
                timer_.stop();
            Try();
        });
        qGuiApp->installNativeEventFilter(this);
    }
    ~GrabRetry() override {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }
    GrabRetry(const GrabRetry&) = delete;
    GrabRetry& operator=(const GrabRetry&) = delete;

    QWindow* Window() const { return window_; }

    // Tries now and, while it fails, again for a while.
    void Try() {
        if (!window_ || grab_.TryX11Grab()) {
            timer_.stop();
            return;
        }
        if (!timer_.isActive()) {
            left_ = kRetriesPerEvent;
            timer_.start();
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id_)
                Later();
            break;
        case XCB_FOCUS_IN:
            if (reinterpret_cast<const xcb_focus_in_event_t*>(event)->event == id_)
                Later();
            break;
        case XCB_UNMAP_NOTIFY:
            // The server ends a grab whose window stops being viewable.
            if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == id_)
                grab_.X11GrabLost();
            break;
        default:
            break;
        }
        // Qt handles every event as usual.
        return false;
    }

private:
    // Qt is in the middle of handling the event: the grab is tried once it
    // has, with a fresh round of retries.
    void Later() {
        timer_.stop();
        QTimer::singleShot(0, &timer_, [this] { Try(); });
    }

    KeyboardGrab& grab_;
    QPointer<QWindow> window_;
    uint32_t id_;
    QTimer timer_;
    int left_ = 0;
};

KeyboardGrab::KeyboardGrab(InhibitorFactory inhibitors)
    : inhibitors_(std::move(inhibitors)) {
    if (!inhibitors_) {
        inhibitors_ = [](QWindow* window, std::function<void()> changed) {
            return ShortcutsInhibitor::Supported()
                       ? ShortcutsInhibitor::Create(window, std::move(changed))
                       : nullptr;
        };
    }
}

KeyboardGrab::~KeyboardGrab() {
    Release();
}

bool KeyboardGrab::DesktopKeysReach() const {
    if (!grabbed_)
        return false;
    return !inhibitor_ || inhibitor_->Current() == ShortcutsInhibitor::State::Active;
}

void KeyboardGrab::ReachChanged() {
    if (OnReachChanged)
        OnReachChanged();
}

bool KeyboardGrab::Grab(QWindow* qwindow) {
    if (grabbed_)
        return true;
    if (!qwindow || !qwindow->handle())
        return false;
    if (!X11Display()) {
        inhibitor_ = inhibitors_(qwindow, [this] { ReachChanged(); });
        grabbed_ = inhibitor_ != nullptr;
        return grabbed_;
    }
    if (!retry_ || retry_->Window() != qwindow)
        retry_ = std::make_unique<GrabRetry>(*this, qwindow);
    retry_->Try();
    return grabbed_;
}

bool KeyboardGrab::TryX11Grab() {
    if (grabbed_)
        return true;
    Display* display = X11Display();
    QWindow* qwindow = retry_ ? retry_->Window() : nullptr;
    const auto window = qwindow ? static_cast<Window>(qwindow->winId()) : 0;
    if (!display || window == 0)
        return false;
    if (!repeatChanged_) {
        // Also when the grab below fails: the keys that still reach the
        // window must not repeat as release and press pairs. The mode belongs
        // to the whole connection and is put back on release, so that other
        // windows of the program see repeats as Qt expects.
        Bool supported = False;
        const Bool wasOn = XkbGetDetectableAutoRepeat(display, &supported);
        if (supported && !wasOn)
            repeatChanged_ = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
    }
    const int status =
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display);
    if (status != GrabSuccess)
        return false;
    grabbed_ = true;
    ReachChanged();
    return true;
}

void KeyboardGrab::X11GrabLost() {
    if (!grabbed_)
        return;
    grabbed_ = false;
    ReachChanged();
}

void KeyboardGrab::Release() {
    retry_.reset();
    if (inhibitor_) {
        // The compositor takes its shortcuts back at once.
        inhibitor_.reset();
        grabbed_ = false;
    }
    if (!grabbed_ && !repeatChanged_)
        return;
    Display* display = X11Display();
    if (display && repeatChanged_) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, False, &supported);
    }
    if (display && grabbed_)
        XUngrabKeyboard(display, CurrentTime);
    if (display)
        XFlush(display);
    grabbed_ = false;
    repeatChanged_ = false;
}

} // namespace halvorn
