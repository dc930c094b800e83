#include "settings/Paths.h"

namespace halvorn {

ProgramFolders ResolveFolders(const PathInputs&) {
    return {};
}
QString HomeOption(const QStringList&) {
    return {};
}
QStringList WithoutHomeOption(const QStringList& arguments) {
    return arguments;
}
bool InitPaths(const QStringList&) {
    return true;
}

namespace {
ProgramFolders& Instance() {
    static ProgramFolders folders;
    return folders;
}
} // namespace

void SetProgramFolders(const ProgramFolders& folders) {
    Instance() = folders;
}
const ProgramFolders& Folders() {
    return Instance();
}
QString ProgramFolder() {
    return Folders().program;
}
QString SkinsFolder() {
    return Folders().skins;
}
QString HomeFolder() {
    return Folders().home;
}
QString ConfigFolder() {
    return Folders().config;
}
QString SettingsTemplatePath() {
    return Folders().data + QStringLiteral("config-set.ini");
}

} // namespace halvorn
