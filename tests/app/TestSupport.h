#pragma once
// Shared by the shell's tests: one QApplication for the whole binary, a
// private temporary folder, and a bounded wait that keeps the loop running.

#include "support/TestApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>

namespace halvorn::test {

inline QApplication& App() {
    return TestApplication<QApplication>();
}

// Runs the event loop until `done` holds or `timeoutMs` passed.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
    App();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A temporary folder with mode 0700 and a trailing '/', as the runtime folder is.
struct PrivateFolder {
    QTemporaryDir dir;
    QString Path() const { return dir.path() + QLatin1Char('/'); }
};

} // namespace halvorn::test
