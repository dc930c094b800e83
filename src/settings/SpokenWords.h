#pragma once
// Words only assistive tools hear (names of controls that show a picture, the
// parts of a composed name). The language tables had none of them; English
// and Turkish, the two languages offered, have their own, the other tables
// fall back to English.

#include <QString>

namespace halvorn {

enum class Spoken {
    Button,
    Stage,
    Off,
    StageOn,
    StageValue,
    StageColour,
    ProfileColour,
    LightColour,
    Minimise,
    CloseWindow,
    Website,
    Help,
    Language,
    BrightnessLevel,
    BreathingLevel,
};

QString SpokenText(Spoken what);

} // namespace halvorn
