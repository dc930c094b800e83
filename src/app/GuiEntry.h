#pragma once
// The one door between the launcher (the halvorn-mouse executable, on QtCore
// alone) and the GUI library it loads with dlopen (libhalvorn-mouse-gui.so).
// Plain C types only: each side has its own copy of every class, so nothing
// but descriptors and text crosses.

extern "C" {

// What the launcher's instance check leaves to the GUI: this process is the
// running instance, holding the lock and listening (or running unguarded,
// with both descriptors -1 when it could not hold them).
struct HalvornInstanceHandOver {
    int lockFd;                // the locked lock file, or -1
    int socketFd;              // the listening instance socket, or -1
    const char* runtimeFolder; // UTF-8, with its trailing '/'; empty when none
};

// The version the library was built as, which must be the launcher's.
using HalvornGuiVersion = const char* (*)();
// Runs the program to its end and gives its exit status. argc/argv are the
// process's. `handOver` is null when the launcher did not check the instance
// (a command line with Qt's own options or a bad option): the GUI side then
// does all of it, as the program always did.
using HalvornGuiMain = int (*)(int argc, char** argv, const HalvornInstanceHandOver* handOver);
}

namespace halvorn {

inline constexpr const char* kGuiLibraryName = "libhalvorn-mouse-gui.so";
inline constexpr const char* kGuiVersionSymbol = "halvorn_mouse_gui_version";
inline constexpr const char* kGuiMainSymbol = "halvorn_mouse_gui_main";

} // namespace halvorn
