#pragma once
// How a modal window of the program ended: the message box and the
// assignment dialog answer with this, and so do the hooks that stand in for
// them.

namespace halvorn {

enum class DialogResult {
    Pending = 0, // still open
    Ok = 1,      // confirmed
    Cancel = 2,  // anything else: Cancel, close, Escape, a window that could not be built
};

} // namespace halvorn
