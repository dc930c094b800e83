#pragma once
// SETTING=VALUE edits of a profile record (the command line, and the running
// program on its behalf), under the rules the window keeps.

#include "profiles/MacroTable.h"
#include "profiles/ProfileRecord.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace halvorn {

// Applies every assignment to `record` in order; the first one refused ends
// it. Empty on success, else one line naming the setting and what it takes
// (the record is then partly changed: callers keep their copy).
// `macros` gives the home's macro table when a button gets a macro; it
// returns nullptr (with `macroError` set) when the file cannot be used.
QString EditProfile(ProfileRecord& record, const QStringList& assignments,
                    const std::function<const MacroTable*(QString& macroError)>& macros);

// The settings and what each takes, one per line, for --help.
QString EditSettingsHelp();

} // namespace halvorn
