#include "desktop/ShortcutsInhibitor.h"

#include "desktop/Session.h"

#include "qwayland-keyboard-shortcuts-inhibit-unstable-v1.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtWaylandClient/QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

namespace halvorn {

namespace {

bool IsWayland() {
    return WindowsOnWayland();
}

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

} // namespace

bool ShortcutsInhibitor::Supported() {
    if (!IsWayland())
        return false;
    InhibitManager* manager = Manager();
    return manager && manager->isActive();
}

std::unique_ptr<ShortcutsInhibitor> ShortcutsInhibitor::Create(QWindow* window,
                                                               std::function<void()> onChanged) {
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
    return std::make_unique<WaylandInhibitor>(object, std::move(onChanged));
}

} // namespace halvorn
