#include "settings/SpokenWords.h"

#include "settings/Languages.h"

namespace halvorn {

QString SpokenText(Spoken what) {
    const bool turkish = CurrentLanguageList() == LanguageList::Turkish;
    switch (what) {
    case Spoken::Button:
        return turkish ? QStringLiteral("Düğme %1: %2") : QStringLiteral("Button %1: %2");
    case Spoken::Stage:
        return turkish ? QStringLiteral("DPI kademesi %1: %2 DPI")
                       : QStringLiteral("DPI stage %1: %2 DPI");
    case Spoken::Off:
        return turkish ? QStringLiteral("kapalı") : QStringLiteral("off");
    case Spoken::StageOn:
        return turkish ? QStringLiteral("DPI kademesi %1 açık") : QStringLiteral("DPI stage %1 on");
    case Spoken::StageValue:
        return turkish ? QStringLiteral("DPI kademesi %1 çözünürlüğü")
                       : QStringLiteral("DPI stage %1 resolution");
    case Spoken::StageColour:
        return turkish ? QStringLiteral("DPI kademesi %1 rengi")
                       : QStringLiteral("Colour of DPI stage %1");
    case Spoken::ProfileColour:
        return turkish ? QStringLiteral("Profil %1 rengi") : QStringLiteral("Colour of profile %1");
    case Spoken::LightColour:
        return turkish ? QStringLiteral("Işık rengi") : QStringLiteral("Light colour");
    case Spoken::Minimise:
        return turkish ? QStringLiteral("Simge durumuna küçült") : QStringLiteral("Minimise");
    case Spoken::CloseWindow:
        return turkish ? QStringLiteral("Kapat") : QStringLiteral("Close");
    case Spoken::Website:
        return turkish ? QStringLiteral("Web sitesi") : QStringLiteral("Website");
    case Spoken::Help:
        return turkish ? QStringLiteral("Yardım") : QStringLiteral("Help");
    case Spoken::Language:
        return turkish ? QStringLiteral("Dil: %1") : QStringLiteral("Language: %1");
    case Spoken::BrightnessLevel:
        return turkish ? QStringLiteral("Parlaklık %1") : QStringLiteral("Brightness %1");
    case Spoken::BreathingLevel:
        return turkish ? QStringLiteral("Nefes hızı %1") : QStringLiteral("Breathing speed %1");
    }
    return {};
}

} // namespace halvorn
