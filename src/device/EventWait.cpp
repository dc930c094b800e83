#include "device/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <vector>

namespace halvorn {

namespace {
struct ActiveWait {
    QEventLoop* loop = nullptr;
    bool woken = false;
};
// All of this lives on the one GUI thread.
std::vector<ActiveWait*> g_waits;
bool g_quitting = false;
} // namespace

bool ApplicationQuitting() {
    return g_quitting || QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
}

void WakeWaits() {
    for (ActiveWait* w : g_waits) {
        w->woken = true;
        w->loop->quit();
    }
}

bool WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        if (ApplicationQuitting())
            return false;
        QEventLoop loop;
        ActiveWait wait{&loop, false};
        g_waits.push_back(&wait);
        loop.exec();
        g_waits.erase(std::find(g_waits.begin(), g_waits.end(), &wait));
        // Only QCoreApplication::exit() ends a nested loop we did not wake;
        // it ends all of them and keeps new ones from running.
        if (!wait.woken)
            g_quitting = true;
    }
    return true;
}

} // namespace halvorn
