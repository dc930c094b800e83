#!/bin/sh
# Builds the Debian packages (scripts/package.sh), checks them with lintian,
# desktop-file-validate, appstreamcli and man, installs the package with apt,
# runs the installed programs (the window under Xvfb with the simulated
# mouse), and purges it again, checking that no file is left behind.
# Runs as root or through sudo: it installs and removes a package.
#
#   ./scripts/package-test.sh
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
missing=""
for p in lintian desktop-file-utils appstream man-db; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

passed=0
failed=0
check() { # check NAME COMMAND...: runs one check, counts and reports it
    name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok: $name"
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}

start=$(date +%s)
./scripts/package.sh
echo "package.sh took $(($(date +%s) - start)) s"
VERSION=$(sed -n 's/^project(halvorn-mouse VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB=$(ls dist/halvorn-mouse_"$VERSION"_*.deb)
DBGSYM=$(ls dist/halvorn-mouse-dbgsym_"$VERSION"_*.deb)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "== lintian"
lintian_clean() {
    lintian --fail-on error,warning --display-info "$DEB" "$DBGSYM" | tee "$WORK/lintian.txt"
}
check "lintian: no error, no warning" lintian_clean

echo "== the package's files"
dpkg-deb -x "$DEB" "$WORK/root"
# The skins' pictures for scale 2 come on top of the 20 MB the rest may take:
# they are what a high-density screen needs, and nothing else may grow.
DOUBLE_KIB=$(find "$WORK/root" -type f -name '*@2x.*' -printf '%s\n' |
    awk '{ kib += int(($1 + 1023) / 1024) } END { print kib + 0 }')
check "installed size at most 20 MB besides the 2x pictures" \
    test "$(( $(dpkg-deb -f "$DEB" Installed-Size) - DOUBLE_KIB ))" -le 20480
echo "installed size: $(dpkg-deb -f "$DEB" Installed-Size) KiB, of which 2x pictures: $DOUBLE_KIB KiB"
check "desktop-file-validate: launcher" \
    desktop-file-validate "$WORK/root/usr/share/applications/halvorn-mouse.desktop"
check "desktop-file-validate: autostart entry" \
    desktop-file-validate "$WORK/root/etc/xdg/autostart/halvorn-mouse.desktop"
check "appstreamcli validate --no-net" \
    appstreamcli validate --no-net "$WORK/root/usr/share/metainfo/"*.metainfo.xml
man_clean() { # renders the page and fails on any warning
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
    [ -z "$out" ] || { echo "$out"; return 1; }
}
for page in "$WORK"/root/usr/share/man/man1/*.1.gz; do
    check "man --warnings -l $(basename "$page")" man_clean "$page"
done
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 512x512 scalable symbolic; do
    check "icon $size" sh -c "ls '$WORK/root/usr/share/icons/hicolor/$size/apps/'halvorn-mouse* >/dev/null"
done
check "GNOME Shell extension of game switching" \
    test -f "$WORK/root/usr/share/gnome-shell/extensions/front-program@halvorn-mouse.example/metadata.json"
check "no developer tool in /usr/bin" test ! -e "$WORK/root/usr/bin/halvorn-skinview"
MODULES=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/halvorn-mouse
check "the GUI library in the program's private folder" \
    test -f "$WORK/root$MODULES/libhalvorn-mouse-gui.so"
check "the Wayland key-capture module in the private folder" \
    test -f "$WORK/root$MODULES/halvorn-wayland-keys.so"

echo "== install"
# Every file outside the changing parts of the system, before and after.
snapshot() {
    find /usr /etc /lib /opt /var/lib -xdev \
        \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/ucf \
           -o -path /var/lib/systemd -o -path /var/lib/dbus -o -path /var/lib/man-db \) -prune \
        -o -print 2>/dev/null | sort
}
snapshot >"$WORK/before.txt"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "./$DEB" >/dev/null
check "installed" dpkg-query -W halvorn-mouse

export HOME="$WORK/home"
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM HALVORN_MOUSE_HOME XDG_CONFIG_HOME
check "halvorn-mousectl --version" sh -c \
    "/usr/bin/halvorn-mousectl --version | grep -qx 'halvorn-mousectl $VERSION'"
check "halvorn-mouse --version without a display" sh -c \
    "/usr/bin/halvorn-mouse --version | grep -qx 'halvorn-mouse $VERSION'"
check "halvorn-mouse --help without a display" sh -c \
    "/usr/bin/halvorn-mouse --help | grep -q -- '--simulate'"
# The launcher links no GUI library: a second start, Destroy, --help and
# --version map none.
check "halvorn-mouse links QtCore and no GUI library" sh -c \
    "ldd /usr/bin/halvorn-mouse | grep -q libQt6Core && ! ldd /usr/bin/halvorn-mouse | grep -q 'libQt6Gui\|libQt6Widgets'"
usage_error() { # usage_error TEXT COMMAND...: TEXT on stderr, nothing on stdout, exit status 2
    text=$1
    shift
    "$@" >"$WORK/out" 2>"$WORK/err"
    rc=$?
    [ "$rc" -eq 2 ] && grep -q -- "$text" "$WORK/err" && [ ! -s "$WORK/out" ]
}
check "halvorn-mouse --bogus: usage on stderr, exit 2" \
    usage_error "Usage: halvorn-mouse" /usr/bin/halvorn-mouse --bogus
check "halvorn-mousectl --bogus: exit 2, pointing to --help" \
    usage_error "halvorn-mousectl --help" /usr/bin/halvorn-mousectl --bogus
check "halvorn-mousectl devices --simulate" sh -c \
    "/usr/bin/halvorn-mousectl devices --simulate | grep -q 'the receiver'"
check "the autostart entry where desktops read it" \
    grep -qx 'Exec=halvorn-mouse Hide' /etc/xdg/autostart/halvorn-mouse.desktop
check "the launcher where desktops read it" \
    grep -qx 'Exec=halvorn-mouse' /usr/share/applications/halvorn-mouse.desktop
check "the udev rule where udev reads it" test -f /lib/udev/rules.d/70-halvorn-mouse.rules
# Loaded only on Wayland, so nothing else would notice a library it lacks.
check "every library the Wayland key-capture module needs is installed" \
    sh -c "! ldd '$MODULES/halvorn-wayland-keys.so' | grep -q 'not found'"
check "the man pages where man finds them" \
    sh -c 'man -w halvorn-mouse >/dev/null && man -w halvorn-mousectl >/dev/null'
check "bash completion where bash-completion finds it" \
    test -f /usr/share/bash-completion/completions/halvorn-mousectl
check "the autostart entry can be turned off and on" sh -c \
    "/usr/bin/halvorn-mousectl autostart off | grep -q 'Autostart: off' &&
     grep -qx 'Hidden=true' '$HOME/.config/autostart/halvorn-mouse.desktop' &&
     /usr/bin/halvorn-mousectl autostart on | grep -q 'Autostart: on' &&
     test ! -e '$HOME/.config/autostart/halvorn-mouse.desktop'"

# The window, from the installed files only: found by its title, shown with
# more than a handful of colours.
cat >"$WORK/gui.sh" <<'GUI'
WORK=$1
/usr/bin/halvorn-mouse --simulate >"$WORK/gui.log" 2>&1 &
pid=$!
status=1
if timeout 30 xdotool search --sync --onlyvisible --name '^Halvorn Wireless Gaming Mouse$' >"$WORK/win"; then
    win=$(head -n 1 "$WORK/win")
    sleep 1
    title=$(xdotool getwindowname "$win")
    import -window "$win" "$WORK/window.png"
    colours=$(identify -format '%k' "$WORK/window.png")
    echo "window: '$title', $(identify -format '%wx%h' "$WORK/window.png"), $colours colours"
    # An X11 session loads neither the Wayland client, the network nor GIO.
    unneeded=$(grep -oE 'lib(Qt6WaylandClient|wayland-client|Qt6Network|gio-2\.0)[^/]*$' "/proc/$pid/maps" | sort -u)
    [ -z "$unneeded" ] || echo "mapped on X11 without need: $unneeded"
    [ "$title" = "Halvorn Wireless Gaming Mouse" ] && [ "$colours" -gt 16 ] && [ -z "$unneeded" ] &&
        status=0
fi
/usr/bin/halvorn-mouse Destroy >/dev/null 2>&1 || true
sleep 1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ "$status" -eq 0 ] || cat "$WORK/gui.log"
exit "$status"
GUI
check "the window under Xvfb (--simulate)" \
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$WORK/gui.sh" "$WORK"

echo "== purge"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq halvorn-mouse >/dev/null
snapshot >"$WORK/after.txt"
same_files() {
    diff "$WORK/before.txt" "$WORK/after.txt"
}
check "purge leaves the file list as before the install" same_files

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
