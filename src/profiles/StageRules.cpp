/*
 * Derives how one DPI stage's selector and check box look: the active stage is selected, checked
 * and locked, and any other stage follows whether it is in use.
 */
#include "profiles/StageRules.h"

namespace halvorn {

StageLook StageLookFor(int stage, int currentStage, bool stageEnabled) {
    StageLook look;
    if (stage == currentStage) {
        look.selectorEnabled = true;
        look.selectorChecked = true;
        look.checkChecked = true;
        look.checkEnabled = false;
    } else {
        look.selectorEnabled = stageEnabled;
        look.selectorChecked = false;
        look.checkChecked = stageEnabled;
        look.checkEnabled = true;
    }
    return look;
}

} // namespace halvorn
