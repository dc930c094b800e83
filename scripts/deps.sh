#!/bin/sh
# Installs the Debian 12 packages the build, the tests and the program need,
# only when one is missing. Runs apt-get as root (through sudo when needed).
set -eu
PACKAGES="cmake ninja-build ccache g++ clang clang-format libclang-rt-14-dev pkg-config
qt6-base-dev qt6-base-dev-tools libqt6network6 libudev-dev libjpeg62-turbo-dev zlib1g-dev
libx11-dev libxcb1-dev libxcb-res0-dev libglib2.0-dev libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool x11-utils trayer openbox imagemagick python3 fontconfig fonts-dejavu-core
qt6-wayland qt6-wayland-dev qt6-wayland-dev-tools wayland-protocols libwayland-dev libxi-dev
sway grim wtype weston xwayland kwin-wayland gnome-shell libkf5config-bin
dconf-cli dconf-gsettings-backend gsettings-desktop-schemas qt6-base-private-dev
cinnamon-desktop-data mate-settings-daemon-common dbus-daemon dbus-bin
at-spi2-core python3-pyatspi"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
