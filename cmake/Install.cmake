# Everything `cmake --install` puts in place, in one list: the programs, the
# skin, the desktop's files (launcher, autostart entry, AppStream metainfo,
# icons), the udev rule, the manual pages and the shell completion. The
# Debian package (debian/) installs exactly this.

set(_data ${PROJECT_SOURCE_DIR}/data)
set(_generated ${CMAKE_BINARY_DIR}/generated/data)

# The metainfo and the manual pages carry the version of project(); the
# release date is the build's date, or SOURCE_DATE_EPOCH's (set by the
# package build from its changelog) for a reproducible package.
string(TIMESTAMP HALVORN_RELEASE_DATE "%Y-%m-%d" UTC)
set(_metainfo example.halvorn_mouse.HalvornMouse.metainfo.xml)
configure_file(${_data}/desktop/${_metainfo}.in ${_generated}/${_metainfo} @ONLY)
foreach(_page halvorn-mouse.1 halvorn-mousectl.1)
    configure_file(${_data}/man/${_page}.in ${_generated}/${_page} @ONLY)
endforeach()

# Programs. The skin viewer is a tool for skin authors, not a command users
# need on their PATH.
install(TARGETS halvorn-mouse halvorn-mousectl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The GUI library the halvorn-mouse launcher loads, private to it: in a folder
# of its own, where no other program's loader looks (src/app/CMakeLists.txt).
install(TARGETS halvorn-mouse-gui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/halvorn-mouse)
if(TARGET halvorn-skinview)
    install(TARGETS halvorn-skinview
            RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/halvorn-mouse)
endif()
# The modules only some sessions load (the Wayland key capture), in the
# program's private folder of the library folder, where it looks for them
# (src/platform/PrivateModule.h).
install(TARGETS halvorn-wayland-keys LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/halvorn-mouse)

# The generated default skin and the tray icons, read from
# <prefix>/share/halvorn-mouse by an installed program.
install(DIRECTORY ${HALVORN_SKINS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/halvorn-mouse/skins)
install(FILES ${CMAKE_BINARY_DIR}/Icon.ico ${CMAKE_BINARY_DIR}/IconUnplug.ico
        DESTINATION ${CMAKE_INSTALL_DATADIR}/halvorn-mouse)

# Launcher and AppStream metainfo.
install(FILES ${_data}/desktop/halvorn-mouse.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_generated}/${_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The autostart entry starts the program hidden in the tray at login. Desktops
# read /etc/xdg/autostart: GNUInstallDirs gives /etc as the full sysconfdir
# for the /usr prefix (and <prefix>/etc for others, which only desktops with
# that folder in XDG_CONFIG_DIRS read).
install(FILES ${_data}/desktop/halvorn-mouse-autostart.desktop
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart RENAME halvorn-mouse.desktop)

# Icons: the scalable pictures (the program, which is also the tray icon
# while a receiver is plugged in, and the tray icon without one: trays that
# take icon names draw them at their own size), PNG renderings of them at the
# sizes desktops look for (when rsvg-convert is there to draw them), and a
# one-colour symbolic icon for panels and trays that draw icons in their own
# colour.
set(_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(_icon_names halvorn-mouse halvorn-mouse-unplugged)
foreach(_name IN LISTS _icon_names)
    install(FILES ${_data}/desktop/${_name}.svg DESTINATION ${_icons}/scalable/apps)
endforeach()
install(FILES ${_data}/desktop/halvorn-mouse-symbolic.svg DESTINATION ${_icons}/symbolic/apps)
find_program(HALVORN_RSVG_CONVERT rsvg-convert)
if(HALVORN_RSVG_CONVERT)
    set(_pngs)
    foreach(_size 16 22 24 32 48 64 128 256 512)
        foreach(_name IN LISTS _icon_names)
            set(_png ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}/${_name}.png)
            add_custom_command(
                OUTPUT ${_png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}
                COMMAND ${HALVORN_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png}
                        ${_data}/desktop/${_name}.svg
                DEPENDS ${_data}/desktop/${_name}.svg
                VERBATIM)
            list(APPEND _pngs ${_png})
            install(FILES ${_png} DESTINATION ${_icons}/${_size}x${_size}/apps)
        endforeach()
    endforeach()
    add_custom_target(halvorn-icons ALL DEPENDS ${_pngs})
else()
    message(STATUS "rsvg-convert not found: the PNG icons are not drawn or installed")
endif()

# The udev rule that lets the logged-in user open the receiver's hidraw node.
# udev reads /usr/lib/udev/rules.d, /lib/udev/rules.d and /etc/udev/rules.d:
# with a prefix such as /usr/local set HALVORN_UDEV_RULES_DIR=/etc/udev/rules.d
# (the Debian package uses /lib/udev/rules.d, where Debian 12 keeps its
# rules). A relative value is taken below the install prefix.
set(HALVORN_UDEV_RULES_DIR "lib/udev/rules.d"
    CACHE STRING "Where cmake --install puts the udev rule of the receiver")
install(FILES ${_data}/udev/70-halvorn-mouse.rules DESTINATION ${HALVORN_UDEV_RULES_DIR})

# Manual pages and the bash completion of halvorn-mousectl.
install(FILES ${_generated}/halvorn-mouse.1 ${_generated}/halvorn-mousectl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_data}/completion/halvorn-mousectl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The GNOME Shell extension that tells the program which window is in front,
# for game switching on GNOME on Wayland. GNOME Shell reads the extensions of
# every user from <datadir>/gnome-shell/extensions; each user enables it once
# (gnome-extensions enable front-program@halvorn-mouse.example).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/games/wayland/gnome-shell/front-program@halvorn-mouse.example
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)
