#!/bin/sh
# Every description of the default skin rendered by halvorn-skinview, in its
# normal look and with a few controls hovered, pressed or checked. The viewer
# shows the state pictures as the engine cuts them, without the kinds and
# captions a window gives its controls (see 20-windows.sh for those).
set -eu
: "${BUILD:?}" "${OUT:?}" "${SKINS:?}"
cmake --build "$BUILD" --target halvorn-skins halvorn-skinview >/dev/null
VIEW=$BUILD/tools/halvorn-skinview
export QT_QPA_PLATFORM=offscreen

shot() { # shot NAME FILE [--hover|--press|--check CONTROL]...
    name=$1
    file=$2
    shift 2
    "$VIEW" "$SKINS/" "$file" --render "$OUT/skin-$name.png" "$@"
}

shot frame skin_config.ini --check Profile1 --check "Button Page"
shot frame-states skin_config.ini --check Profile3 --check "DPI Page" --hover Load \
    --press BUTTON_APPLY --hover BUTTON_EXIT --hover Language
shot button-page skin_button_control.ini --check 1000Hz --check Mode2 --check "Radio scrollspeed_ON_OFF"
shot button-page-states skin_button_control.ini --hover Btn3 --press Btn7 --check 500Hz \
    --hover 125Hz --check Mode4 --check "Enhance pointer precision" --hover "Radio one page"
shot dpi-page skin_dpi_control.ini --check Mode1 --check DPICheck1 --check DPICheck2 \
    --check DPICheck3 --check "Standard Mode" --check LightLv2 --check BreathSpeed1
shot dpi-page-states skin_dpi_control.ini --check Mode3 --hover Mode5 --press DPICheck4 \
    --check BreathLightFunc --check "Breath Mode" --hover DPIColor2 --hover LightLv0
shot message skin_message.ini
shot message-states skin_message.ini --hover BUTTON_OK --press BUTTON_CANCEL --hover BUTTON_EXIT
shot message-hint skin_message_hint.ini --hover BUTTON_OK1
shot combo skin_combo.ini --check Ctrl --check Alt --hover Shift
shot fire-click skin_fire_click.ini --hover BUTTON_OK
shot macro-manager skin_macro_manager.ini --check BUTTON_LoopTimes_ON_OFF --check BUTTON_Delay_ON_OFF \
    --hover BUTTON_New
shot macro-manager-recording skin_macro_manager.ini --check BUTTON_LoopTimes_ON_OFF \
    --check BUTTON_Start_Record --press BUTTON_Delete
shot select-macro skin_select_macro.ini --check repeat1 --hover Macro --hover repeat3
