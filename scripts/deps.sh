#!/bin/sh
# Installs the Debian 12 packages that are missing, through apt-get (as root,
# or through sudo).
#
#   ./scripts/deps.sh          what the tests need: the build, the test tools,
#                              display servers and compositors (test.sh)
#   ./scripts/deps.sh --run    only what building and running the program
#                              needs (run.sh)
set -eu
# Building and running the programs and the skin.
RUN_PACKAGES="cmake ninja-build g++ pkg-config
qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6network6 libudev-dev
libjpeg62-turbo-dev zlib1g-dev libx11-dev libxcb1-dev libxcb-res0-dev libglib2.0-dev libxi-dev
qt6-wayland qt6-wayland-dev qt6-wayland-dev-tools wayland-protocols libwayland-dev
fontconfig fonts-dejavu-core"
# The tests on top: sanitizers' runtime, test libraries, the display servers
# and compositors the end-to-end tests drive, and the tools that drive them;
# ccache for the repeated builds of development.
TEST_PACKAGES="ccache clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool x11-utils trayer openbox imagemagick python3
sway grim wtype weston xwayland kwin-wayland gnome-shell libkf5config-bin
dconf-cli dconf-gsettings-backend dconf-service libglib2.0-bin gsettings-desktop-schemas
cinnamon-desktop-data mate-settings-daemon-common dbus-daemon bubblewrap waybar wine
qemu-system-x86 linux-image-amd64 busybox-static cpio udev kmod util-linux
dbus-bin at-spi2-core python3-pyatspi python3-gi gir1.2-gtk-3.0"
PACKAGES="$RUN_PACKAGES"
[ "${1:-}" = "--run" ] || PACKAGES="$RUN_PACKAGES $TEST_PACKAGES"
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
