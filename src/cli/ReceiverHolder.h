#pragma once
// Who else of this user has a receiver's node open: hidraw lets any number
// of processes write to one node, and two uploads at once leave the mouse
// half written. The running program is normally found through its instance
// socket; this finds it (or another command line) by the node itself,
// whatever environment it was started with.

#include <QString>

#include <optional>
#include <sys/types.h>

namespace halvorn {

struct NodeHolder {
    pid_t pid = 0;
    QString program; // halvorn-mouse or halvorn-mousectl
};

// Another process of this user, running halvorn-mouse or halvorn-mousectl,
// that has `node` open; none when there is none or `node` cannot be read.
std::optional<NodeHolder> ProgramHoldingNode(const QString& node);

} // namespace halvorn
