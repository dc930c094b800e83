#pragma once
// SETTING=VALUE edits of a profile record (the command line, and the running
// program on its behalf), under the rules the window keeps.

#include "profiles/MacroTable.h"
#include "profiles/ProfileRecord.h"
#include "profiles/SlotText.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace halvorn {

// Applies every assignment to `record` in order; the first one refused ends
// it. Empty on success, else one line naming the setting and what it takes
// (the record is then partly changed: callers keep their copy).
// `macros` gives the home's macro table when a button gets a macro; it
// returns nullptr (with `macroError` set) when the file cannot be used.
// `functionName` names the functions as users type them (English, so that a
// script works whatever language the window shows).
QString EditProfile(ProfileRecord& record, const QStringList& assignments,
                    const std::function<const MacroTable*(QString& macroError)>& macros,
                    FunctionNameLookup functionName);

// The settings and what each takes, one per line, for --help.
QString EditSettingsHelp();

} // namespace halvorn
