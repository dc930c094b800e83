/*
 * Loads the Wayland key-capture module on first need and forwards to its two functions. Supported
 * and Create both go through Module(), whose result is computed once by a function-local static
 * and kept for the life of the process. Create checks Supported first, so the module is never
 * loaded unless the windows run on a Wayland platform.
 */
#include "desktop/ShortcutsInhibitor.h"

#include "desktop/Session.h"
#include "desktop/ShortcutsInhibitorModule.h"
#include "platform/PrivateModule.h"

#include <cstdio>
#include <optional>

namespace halvorn {

namespace {

// Whenever Module() returns non-null, both pointers are set.
struct InhibitModule {
    HalvornInhibitSupported* supported = nullptr;
    HalvornInhibitCreate* create = nullptr;
};

// The module, loaded on first use; null (said once on stderr) when it is
// missing or does not load, and key capture then works as on a compositor
// without the protocol.
const InhibitModule* Module() {
    // The lambda runs once, even when threads race to it; a failure is printed once and never
    // retried.
    static const std::optional<InhibitModule> module = []() -> std::optional<InhibitModule> {
        QString error;
        void* handle = LoadPrivateModule(QString::fromLatin1(kShortcutsInhibitorModule), &error);
        InhibitModule functions;
        if (handle) {
            functions.supported = reinterpret_cast<HalvornInhibitSupported*>(
                PrivateModuleSymbol(handle, "halvorn_shortcuts_inhibit_supported"));
            functions.create = reinterpret_cast<HalvornInhibitCreate*>(
                PrivateModuleSymbol(handle, "halvorn_shortcuts_inhibit_create"));
            // A module that loads but lacks either symbol is treated like one that does not load.
            if (!functions.supported || !functions.create)
                error = QStringLiteral("the module %1 lacks its functions")
                            .arg(QString::fromLatin1(kShortcutsInhibitorModule));
        }
        if (!error.isEmpty()) {
            std::fprintf(stderr,
                         "halvorn-mouse: key capture cannot ask the compositor to pass its own "
                         "shortcuts on: %s\n",
                         qPrintable(error));
            return std::nullopt;
        }
        return functions;
    }();
    return module ? &*module : nullptr;
}

} // namespace

bool ShortcutsInhibitor::Supported() {
    if (!WindowsOnWayland())
        return false;
    const InhibitModule* module = Module();
    return module && module->supported();
}

std::unique_ptr<ShortcutsInhibitor> ShortcutsInhibitor::Create(QWindow* window,
                                                               std::function<void()> onChanged) {
    if (!window || !Supported())
        return nullptr;
    // Supported has just returned true, so Module() is non-null here. onChanged goes in by
    // pointer, and the module moves from it; a null result from the module becomes an empty
    // unique_ptr.
    return std::unique_ptr<ShortcutsInhibitor>(Module()->create(window, &onChanged));
}

} // namespace halvorn
