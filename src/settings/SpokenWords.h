#pragma once
// Words only assistive tools hear (names of controls that show a picture, the
// parts of a composed name), in each of the program's languages.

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
