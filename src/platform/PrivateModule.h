#pragma once
// Parts of the program that only some sessions need (the Wayland key
// capture) are modules of their own, loaded when first wanted, so a session
// that never needs them maps none of their libraries. A module lies beside
// the program in a build tree or portable copy, and in the program's private
// folder of the library folder when installed.

#include <QString>
#include <QStringList>

namespace halvorn {

// The folders a module is looked for in, first first: the program's own
// folder, then the installed private folder found from it.
QStringList PrivateModuleFolders();

// Loads the module `fileName` (a name, no folder) from the first of the
// folders that holds it and returns its handle; null with *error naming the
// files tried and why they did not load. Loading a module again returns the
// same handle; a module is never unloaded.
void* LoadPrivateModule(const QString& fileName, QString* error);

// The address of `name` in a loaded module; null when it lacks it.
void* PrivateModuleSymbol(void* module, const char* name);

} // namespace halvorn
