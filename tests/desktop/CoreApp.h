#pragma once
// The Qt application object the D-Bus and socket cases need for their event
// loops, made once per test program.

#include <QCoreApplication>

namespace halvorn {

inline void EnsureCoreApp() {
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace halvorn
