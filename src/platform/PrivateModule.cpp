/*
 * Loads optional modules with dlopen, first from the program's folder and then from a private
 * folder found relative to it, and records why each candidate failed. PrivateModuleFolders fixes
 * the search order, LoadPrivateModule walks it, and PrivateModuleSymbol looks names up in the
 * handle it returned.
 */
#include "platform/PrivateModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef HALVORN_MODULES_FROM_PROGRAM
// A path relative to the program's folder; the build can define another one.
#define HALVORN_MODULES_FROM_PROGRAM "../lib/halvorn-mouse"
#endif

namespace halvorn {

namespace {

QString ProgramFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication, the folder of the running executable is found through the
    // /proc/self/exe link.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

QStringList PrivateModuleFolders() {
    const QString program = ProgramFolder();
    return {program, QDir::cleanPath(program + QLatin1Char('/') +
                                     QStringLiteral(HALVORN_MODULES_FROM_PROGRAM))};
}

void* LoadPrivateModule(const QString& fileName, QString* error) {
    QStringList tried;
    for (const QString& folder : PrivateModuleFolders()) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (!QFileInfo::exists(path)) {
            tried << QStringLiteral("%1 (missing)").arg(path);
            continue;
        }
        // Bound at once: a library the module needs that is missing fails
        // here, with its name, rather than in the middle of a session.
        if (void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        tried << QStringLiteral("%1 (%2)").arg(path, QString::fromLocal8Bit(dlerror()));
    }
    *error = QStringLiteral("the module %1 does not load: %2")
                 .arg(fileName, tried.join(QStringLiteral("; ")));
    return nullptr;
}

void* PrivateModuleSymbol(void* module, const char* name) {
    return module ? dlsym(module, name) : nullptr;
}

} // namespace halvorn
