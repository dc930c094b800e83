#pragma once
// One Qt application object per test program, made on first use and kept
// until the program ends: Qt allows one per process and aborts on a second,
// and its own objects still refer to it at exit. The kind is what a folder's
// tests need and link: QCoreApplication for the device layer and the
// simulator (which link no QtGui), QGuiApplication for the skin engine,
// QApplication for the windows. CTest runs every test program with
// QT_QPA_PLATFORM=offscreen; the few that need a screen run under Xvfb.
//
// Header-only, so that a test program links no Qt module beyond its own.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>

namespace halvorn::test {

template <typename App>
App& TestApplication() {
    // Qt keeps a reference to argc and the strings of argv.
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static App* const app = [] {
        if (auto* existing = qobject_cast<App*>(QCoreApplication::instance()))
            return existing;
        return new App(argc, argv);
    }();
    return *app;
}

// Makes the application before the first test, for test programs whose
// tests all need it:
//   AddGlobalTestEnvironment(new TestApplicationEnvironment<QApplication>)
template <typename App>
class TestApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestApplication<App>(); }
};

} // namespace halvorn::test
