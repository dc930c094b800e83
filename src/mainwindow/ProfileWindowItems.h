#pragma once
// The skin items of the profile window (a profile's name and game). The
// window, the skin generator and the shipped-skin test all read this table.

#include "skin/SkinItemTable.h"

#include <QString>
#include <QStringList>

namespace halvorn::items {

inline const QString ProfileSkin = QStringLiteral("skin_profile.ini");

enum class ProfileCommand { Ok, Cancel, Close, Browse, Pick, Clear };

inline constexpr NamedItems<ProfileCommand, 6> ProfileCommands{{
    {ProfileCommand::Ok, "BUTTON_OK"},
    {ProfileCommand::Cancel, "BUTTON_CANCEL"},
    {ProfileCommand::Close, "BUTTON_EXIT"},
    {ProfileCommand::Browse, "BUTTON_Browse"},
    {ProfileCommand::Pick, "BUTTON_Pick"},
    {ProfileCommand::Clear, "BUTTON_Clear"},
}};

inline QString Name(ProfileCommand command) {
    return NameOf(ProfileCommands, command);
}

inline const QString ProfileTitle = QStringLiteral("Caption Title");
inline const QString ProfileNameCaption = QStringLiteral("Caption Name");
inline const QString ProfileNameField = QStringLiteral("Name");
inline const QString ProfileGameCaption = QStringLiteral("Caption Game");
inline const QString ProfileGameField = QStringLiteral("Game");
inline const QString ProfileProgramsCaption = QStringLiteral("Caption Programs");
inline const QString ProfileProgramList = QStringLiteral("Programs");
// Whether game switching can see the program in front here; the pick hint.
inline const QString ProfileSwitching = QStringLiteral("Caption Switching");

inline SkinItemTable ProfileSkinItems() {
    SkinItemTable t{ProfileSkin, {}};
    t.Add(ProfileCommands);
    t.Add({ProfileTitle, ProfileNameCaption, ProfileNameField, ProfileGameCaption, ProfileGameField,
           ProfileProgramsCaption, ProfileProgramList, ProfileSwitching});
    return t;
}

} // namespace halvorn::items
