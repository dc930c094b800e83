// Commands on profile and macro files: profile show, profile factory, macros show.
#include "cli/Commands.h"

namespace halvorn {

namespace {

int RunProfileShow(CliContext& context, const QStringList&) {
    return CliFail(context, QStringLiteral("profile show: not built yet"));
}

int RunProfileFactory(CliContext& context, const QStringList&) {
    return CliFail(context, QStringLiteral("profile factory: not built yet"));
}

int RunMacrosShow(CliContext& context, const QStringList&) {
    return CliFail(context, QStringLiteral("macros show: not built yet"));
}

const CliRegistration registerProfileShow{{"profile show", "profile show FILE [--json]",
                                           "every field of a profile file", RunProfileShow}};
const CliRegistration registerProfileFactory{{"profile factory", "profile factory N FILE",
                                              "write the factory profile N (1..5) to FILE",
                                              RunProfileFactory}};
const CliRegistration registerMacrosShow{{"macros show", "macros show [FILE] [--json]",
                                          "the macros of a macro file (default: the home folder's)",
                                          RunMacrosShow}};

} // namespace

} // namespace halvorn
