// The Wayland key-capture module: a zwp_keyboard_shortcuts_inhibitor_v1 through
// QtWaylandClient. Loaded by the program on a Wayland session only, which has
// made sure the windows are Wayland's.

#include "desktop/ShortcutsInhibitorModule.h"

#include "qwayland-keyboard-shortcuts-inhibit-unstable-v1.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtWaylandClient/QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

#include <type_traits>

namespace halvorn {

namespace {

class InhibitManager : public QWaylandClientExtensionTemplate<InhibitManager>,
                       public QtWayland::zwp_keyboard_shortcuts_inhibit_manager_v1 {
public:
    InhibitManager()
        : QWaylandClientExtensionTemplate<InhibitManager>(1) {
        // Bound now rather than on the next turn of the event loop: the
        // first capture asks at once. The display already knows its globals.
        initialize();
    }
    ~InhibitManager() override {
        if (isActive())
            destroy();
    }
};

InhibitManager* Manager() {
    // One per process, made on first use and freed with the application,
    // before the connection to the compositor goes.
    static QPointer<InhibitManager> manager;
    if (!manager && qGuiApp) {
        manager = new InhibitManager;
        manager->setParent(qGuiApp);
    }
    return manager;
}

class WaylandInhibitor : public ShortcutsInhibitor,
                         public QtWayland::zwp_keyboard_shortcuts_inhibitor_v1 {
public:
    WaylandInhibitor(::zwp_keyboard_shortcuts_inhibitor_v1* object, std::function<void()> onChanged)
        : QtWayland::zwp_keyboard_shortcuts_inhibitor_v1(object)
        , onChanged_(std::move(onChanged)) {}
    ~WaylandInhibitor() override { destroy(); }

    State Current() const override { return state_; }

protected:
    void zwp_keyboard_shortcuts_inhibitor_v1_active() override { Set(State::Active); }
    void zwp_keyboard_shortcuts_inhibitor_v1_inactive() override { Set(State::Inactive); }

private:
    void Set(State state) {
        if (state_ == state)
            return;
        state_ = state;
        if (onChanged_)
            onChanged_();
    }

    State state_ = State::Requested;
    std::function<void()> onChanged_;
};

bool Supported() {
    InhibitManager* manager = Manager();
    return manager && manager->isActive();
}

ShortcutsInhibitor* Create(QWindow* window, std::function<void()>* onChanged) {
    if (!window || !Supported())
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native || !window->handle())
        return nullptr;
    auto* surface = static_cast<::wl_surface*>(native->nativeResourceForWindow("surface", window));
    auto* seat = static_cast<::wl_seat*>(native->nativeResourceForIntegration("wl_seat"));
    if (!surface || !seat)
        return nullptr;
    ::zwp_keyboard_shortcuts_inhibitor_v1* object = Manager()->inhibit_shortcuts(surface, seat);
    if (!object)
        return nullptr;
    return new WaylandInhibitor(object, std::move(*onChanged));
}

} // namespace

} // namespace halvorn

extern "C" {

__attribute__((visibility("default"))) bool halvorn_shortcuts_inhibit_supported() {
    return halvorn::Supported();
}

__attribute__((visibility("default"))) halvorn::ShortcutsInhibitor*
halvorn_shortcuts_inhibit_create(QWindow* window, std::function<void()>* onChanged) {
    return halvorn::Create(window, onChanged);
}

// The types are checked against the program's declarations here, where both
// are seen.
static_assert(
    std::is_same_v<decltype(halvorn_shortcuts_inhibit_supported), HalvornInhibitSupported>);
static_assert(std::is_same_v<decltype(halvorn_shortcuts_inhibit_create), HalvornInhibitCreate>);
}
