#pragma once
// The rules of the DPI stages that every editor of a profile keeps: the
// active stage is always in use and cannot be switched off; a stage not in
// use cannot be made the active one.

namespace halvorn {

// How the selector and the check box of one DPI stage look in the window.
struct StageLook {
    bool selectorEnabled = false;
    bool selectorChecked = false;
    bool checkChecked = false;
    bool checkEnabled = false;

    bool operator==(const StageLook&) const = default;
};
StageLook StageLookFor(int stage, int currentStage, bool stageEnabled);

// Whether stage `stage` may be switched on or off while `currentStage` is active.
inline bool StageCanBeSwitched(int stage, int currentStage) {
    return StageLookFor(stage, currentStage, true).checkEnabled;
}
// Whether a stage in the given use may become the active stage.
inline bool StageCanBeChosen(int stage, int currentStage, bool stageEnabled) {
    return StageLookFor(stage, currentStage, stageEnabled).selectorEnabled;
}

} // namespace halvorn
