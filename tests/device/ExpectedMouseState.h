#pragma once
// What the simulated mouse must hold after a profile was applied, worked out
// from the profile record alone (not from the upload code), in the form of
// SimMouse::State().

#include "profiles/ProfileRecord.h"

#include <QJsonArray>
#include <QJsonObject>

namespace halvorn::test {

inline QJsonObject ExpectedMouseState(const ProfileRecord& p, bool dpiIndicator) {
    QJsonArray buttons;
    for (int n = 0; n < ButtonCount; ++n) {
        const FunctionRecord f = p.Button(n).function;
        QJsonObject b{{"button", n}};
        if (f.SingleKey() != 0) {
            b["kind"] = "code";
            b["code"] = DeviceKeyCode(f.SingleKey());
        } else if (f.EventCount() == 0) {
            b["kind"] = "native";
        } else {
            b["kind"] = "sequence";
            QJsonArray events;
            for (int i = 0; i < std::min<int>(f.EventCount(), MaxEvents); ++i)
                events.append(QJsonObject{{"key", DeviceKeyCode(f.EventKey(i))},
                                          {"press", f.EventIsPress(i)}});
            b["events"] = events;
        }
        buttons.append(b);
    }
    QJsonArray stages;
    for (int s = 0; s < DpiStageCount; ++s) {
        const DpiStage st = p.Stage(s);
        const ColourLevels c = dpiIndicator ? st.Colour() : p.ProfileColour();
        stages.append(
            QJsonObject{{"red", c.red},
                        {"green", c.green},
                        {"blue", c.blue},
                        {"dpiCode", DpiDeviceCodeTable[std::min<int>(st.DpiIndex(), 5)]}});
    }
    const bool breathing = p.LightMode() != 0 && p.BreathSpeed() != 0;
    const int level = std::min<int>(breathing ? 3 : p.Brightness(), 3);
    const int speed = std::min<int>(breathing ? p.BreathSpeed() : 0, 3);
    const int lightCodes[] = {0, 1, 2, 4};
    const int breathCodes[] = {0x00, 0x10, 0x20, 0x40};
    return QJsonObject{{"buttons", buttons},
                       {"reportRate", p.ReportRate()},
                       {"light", (p.WakeMode() ? 0x08 : 0) | lightCodes[level]},
                       {"breathing", breathCodes[speed]},
                       {"stages", stages},
                       {"activeStage", p.CurrentStage()}};
}

// The mouse's state without the counters that are not part of a profile.
inline QJsonObject ProfilePart(QJsonObject state) {
    state.remove("confirmations");
    return state;
}

} // namespace halvorn::test
