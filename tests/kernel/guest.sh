#!/bin/sh
# The kernel tier inside the guest (its first process, on the host's root
# shared read-only): starts udev, then runs the cases against the receiver
# plugged in through uhid. Writes one PASS or FAIL line per case to
# /tmp/out/results, a log per case, the times, and powers off.
#
# Every wait looks at what it waits for and gives up after a bound: the guest
# runs under emulation on a shared machine, so its speed varies a lot.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C.UTF-8 HOME=/root XDG_RUNTIME_DIR=/tmp/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
OUT=/tmp/out
. "$OUT/job"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
MOUSECTL=$BUILD_DIR/halvorn-mousectl
KERNEL_MOUSE=$BUILD_DIR/tests/halvorn-kernel-mouse
RECEIVER_ID=0003:00001209:00000001

uptime_s() { cut -d' ' -f1 /proc/uptime; }
note() { echo "halvorn-kernel-tier: $*" >/dev/console; }
finish() {
    echo "finished at $(uptime_s) s" >>"$OUT/times"
    : >"$OUT/finished"
    sync
    /bin/busybox poweroff -f
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND until it succeeds, at most
# SECONDS; false (with WHAT said in the case log) when it never did.
wait_for() {
    limit=$1
    waiting_for=$2
    shift 2
    start=$(date +%s%N)
    while ! "$@" 2>/dev/null; do
        now=$(date +%s%N)
        if [ $(((now - start) / 1000000000)) -ge "$limit" ]; then
            echo "gave up after ${limit} s waiting for $waiting_for" >&2
            return 1
        fi
        sleep 0.02
    done
}

echo "root mounted at $(uptime_s) s" >"$OUT/times"

# udev: the project's rule beside the system's, the daemon only (devices that
# are there already are not triggered; the receiver is plugged in later).
mkdir -p /run/udev/rules.d
cp "$SOURCE_DIR/data/udev/70-halvorn-mouse.rules" /run/udev/rules.d/
/lib/systemd/systemd-udevd --daemon >"$OUT/udevd.log" 2>&1 || {
    note "systemd-udevd did not start"
    finish
}
wait_for 60 "udev's control socket" test -S /run/udev/control || {
    note "udev did not come up"
    finish
}
# evdev: the input devices a desktop configures (the receiver's pointer).
modprobe uhid && modprobe hid-generic && modprobe evdev || {
    note "cannot load uhid, hid-generic and evdev"
    finish
}
echo "udev and uhid ready at $(uptime_s) s" >>"$OUT/times"

# ---- helpers for the cases (each case is a function of this shell, its
# output in its log; what it starts goes into MOUSE_PID and WINDOW_PIDS, which
# the runner ends after it; a helper that fails makes the case fail).

# The hidraw node of the receiver, when one is plugged in: its IDs and its
# vendor collection (a receiver's pointer interface has the same IDs).
receiver_node() {
    for dev in /sys/class/hidraw/hidraw*; do
        [ -e "$dev/device/uevent" ] || continue
        grep -q "^HID_ID=$RECEIVER_ID\$" "$dev/device/uevent" || continue
        [ "$(od -An -tx1 -N3 "$dev/device/report_descriptor" | tr -d ' ')" = 06f2f1 ] || continue
        node=/dev/${dev##*/}
        [ -c "$node" ] && { echo "$node"; return 0; }
    done
    return 1
}
# udev has handled every event so far (the node has its final permissions).
settled() { udevadm settle --timeout=30; }

# The USB gadget of the gadget transport: the receiver's IDs and descriptor
# in one HID function, bound to dummy_hcd's controller when plugged in.
GADGET=/sys/kernel/config/usb_gadget/halvorn
make_gadget() {
    modprobe dummy_hcd && modprobe libcomposite && modprobe usb_f_hid && modprobe usbhid || return 1
    mountpoint -q /sys/kernel/config || mount -t configfs configfs /sys/kernel/config || return 1
    mkdir -p "$GADGET/strings/0x409" "$GADGET/functions/hid.usb0" "$GADGET/configs/c.1" &&
        echo 0x1209 >"$GADGET/idVendor" && echo 0x0001 >"$GADGET/idProduct" &&
        echo "Halvorn" >"$GADGET/strings/0x409/manufacturer" &&
        echo "Halvorn receiver (gadget)" >"$GADGET/strings/0x409/product" &&
        echo 8 >"$GADGET/functions/hid.usb0/report_length" &&
        "$KERNEL_MOUSE" --descriptor >"$GADGET/functions/hid.usb0/report_desc" &&
        ln -s "$GADGET/functions/hid.usb0" "$GADGET/configs/c.1/" || return 1
    UDC=$(ls /sys/class/udc | head -1)
    [ -n "$UDC" ]
}
hidg_node() { [ -c /dev/hidg0 ]; }

# plug [ARGS]: the simulated mouse's receiver comes in (through uhid, or as a
# USB device on the gadget transport); waits until its node is there and udev
# is done with it.
plug() {
    if [ "$TRANSPORT" = gadget ]; then
        echo "$UDC" >"$GADGET/UDC" || return 1
        wait_for 60 "the gadget's /dev/hidg0" hidg_node || return 1
        set -- --hidg /dev/hidg0 --gadget "$GADGET" "$@"
    fi
    "$KERNEL_MOUSE" --log "$CASE_DIR/mouse.log" "$@" >>"$CASE_DIR/mouse.out" 2>&1 &
    MOUSE_PID=$!
    wait_for 60 "the receiver's hidraw node" receiver_node >/dev/null && settled &&
        echo "[$(uptime_s)] plugged: $(receiver_node)"
}
# The receiver is pulled out: waits until its node has gone.
unplug() {
    if [ "$TRANSPORT" = gadget ] && [ -n "$(cat "$GADGET/UDC" 2>/dev/null)" ]; then
        echo "" >"$GADGET/UDC"
    fi
    if kill -0 "$MOUSE_PID" 2>/dev/null; then
        kill "$MOUSE_PID"
    fi
    wait "$MOUSE_PID" 2>/dev/null
    wait_for 30 "the receiver's node to go" receiver_gone && settled
}
receiver_gone() { ! receiver_node >/dev/null; }
# mousectl ARGS: runs the command-line tool with the case's home; its
# output in $CASE_DIR/out and err, its status returned.
mousectl() {
    timeout 120 "$MOUSECTL" --home "$CASE_HOME" "$@" >"$CASE_DIR/out" 2>"$CASE_DIR/err"
    status=$?
    echo "[$(uptime_s)] \$ halvorn-mousectl $* -> $status"
    sed 's/^/  out: /' "$CASE_DIR/out"
    sed 's/^/  err: /' "$CASE_DIR/err"
    return $status
}
expect() { # expect DESCRIPTION COMMAND...
    what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what ($*)"
        return 1
    fi
}
out_has() { grep -qF -- "$1" "$CASE_DIR/out"; }
err_has() { grep -qF -- "$1" "$CASE_DIR/err"; }
# The output reports a mouse received, in the order it received them.
sent_reports() { grep '^out ' "$1"; }
# The output reports of the same command against the simulated mouse, run in
# a copy of the case's home as it is now.
simulated_reports() {
    sim_home=$CASE_DIR/sim-home
    rm -rf "$sim_home"
    cp -a "$CASE_HOME" "$sim_home"
    timeout 120 "$MOUSECTL" --home "$sim_home" "$@" --simulate --device-log "$CASE_DIR/sim.log" \
        >/dev/null 2>"$CASE_DIR/sim.err" || {
        echo "the simulated run failed:"
        cat "$CASE_DIR/sim.err"
        return 1
    }
    sent_reports "$CASE_DIR/sim.log"
}
# apply_matches_simulation ARGS: apply against the receiver and against the
# simulated mouse from the same home; the reports must be byte-equal.
apply_matches_simulation() {
    simulated_reports apply "$@" >"$CASE_DIR/expected" || return 1
    : >"$CASE_DIR/mouse.log"
    mousectl apply "$@" || return 1
    sent_reports "$CASE_DIR/mouse.log" >"$CASE_DIR/got"
    [ -s "$CASE_DIR/expected" ] && diff -u "$CASE_DIR/expected" "$CASE_DIR/got"
}

# ---- the cases

case_devices() {
    plug || return 1
    node=$(receiver_node)
    mousectl devices || return 1
    expect "the receiver is listed" out_has "$node  1209:0001  usage page f1f2 usage f1f2" &&
        expect "it can be opened" out_has "the receiver, can be opened" || return 1
    mousectl devices --json || return 1
    expect "json: path" out_has "\"path\": \"$node\"" &&
        expect "json: receiver" out_has '"receiver": true' &&
        expect "json: opens" out_has '"canBeOpened": true' &&
        expect "json: output length" out_has '"outputReportLength": 7'
}

case_battery() {
    plug --battery 200 || return 1
    mousectl battery || return 1
    expect "reading" out_has "reading: 200 (low 212, full 255)" || return 1
    unplug || return 1
    plug --battery charging || return 1
    mousectl battery --json || return 1
    expect "charging" out_has '"charging": true'
}

case_apply_fresh() {
    plug || return 1
    apply_matches_simulation || return 1
    expect "result" out_has "applied profile 1 (18 commands)" &&
        expect "the mouse confirmed" grep -q '^in 05 62' "$CASE_DIR/mouse.log"
}

case_apply_edited() {
    plug || return 1
    mousectl profile edit --profile 2 button.7=Copy button.3=Ctrl+Alt+A dpi.1=500 || return 1
    apply_matches_simulation --profile 2 || return 1
    expect "a sequence went out" grep -q '^out 05 51 00 06 04 5e 03' "$CASE_DIR/mouse.log"
}

case_unplug_then_replug() {
    plug --fault unplug=10 || return 1
    mousectl apply && return 1
    expect "the failing command and the removal are named" \
        err_has "command 10 of 18 (button 10) failed" &&
        expect "... as the receiver's" err_has "no receiver" || return 1
    wait_for 30 "the receiver's node to go" receiver_gone || return 1
    plug || return 1
    apply_matches_simulation
}

# The receiver goes away while battery waits for a report that a silent
# mouse never sends: half a second after battery opened it, timed by the
# mouse itself (the case's own polling could not keep within battery's 3 s on
# a loaded machine). uhid only: the gadget cannot tell when the node is
# opened; its removal is met in unplug_then_replug.
case_battery_removal() {
    plug --fault silent --fault unplug-after=500 || return 1
    mousectl battery && return 1
    expect "the removal is named" err_has "the receiver was removed while waiting"
}

case_no_access() {
    plug || return 1
    node=$(receiver_node)
    # Without a desktop session nothing grants the user the node, as for a
    # user who is not at the seat: the node stays root's.
    echo "node: $(ls -l "$node")"
    mkdir -p "$CASE_HOME"
    chmod 777 "$CASE_HOME" "$CASE_DIR"
    for command in "apply" "profile select 2" "battery"; do
        # shellcheck disable=SC2086
        setpriv --reuid=65534 --regid=65534 --clear-groups --reset-env \
            env ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
            LSAN_OPTIONS="$LSAN_OPTIONS" HOME=/tmp \
            timeout 120 "$MOUSECTL" --home "$CASE_HOME" $command >"$CASE_DIR/out" 2>"$CASE_DIR/err"
        status=$?
        echo "\$ (nobody) halvorn-mousectl $command -> $status"
        sed 's/^/  err: /' "$CASE_DIR/err"
        [ $status = 1 ] || return 1
        expect "$command names the permission and the rule" \
            err_has "the receiver cannot be opened: permission denied on $node: install the udev rule 70-halvorn-mouse.rules" ||
            return 1
    done
}

case_udev_rule() {
    plug || return 1
    node=$(receiver_node)
    udevadm info --query=property --name="$node" >"$CASE_DIR/out"
    cat "$CASE_DIR/out"
    if [ "$TRANSPORT" = gadget ]; then
        expect "a USB receiver's node is the seat user's" grep -q '^TAGS=.*:uaccess:' "$CASE_DIR/out"
    else
        # The rule asks for the USB device's IDs: a receiver without a USB
        # parent (uhid) is left alone.
        expect "not tagged" sh -c "! grep -q '^TAGS=.*:uaccess:' '$CASE_DIR/out'"
    fi || return 1
    # Nothing else on the machine is tagged by it.
    for other in /dev/hidraw*; do
        [ "$other" = "$node" ] && continue
        udevadm info --query=property --name="$other" | grep -q '^TAGS=.*:uaccess:' &&
            { echo "$other is tagged"; return 1; }
    done
    return 0
}

# start_window [VARIABLE=VALUE...]: Xvfb with a tray host, and the program
# started from the read-only build tree (its skins are found beside it) with
# the case's home and the given environment; waits until its window shows,
# which it does when a receiver is there. PROGRAM is its process.
TITLE="Halvorn Wireless Gaming Mouse"
main_shown() { [ -n "$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null)" ]; }
main_hidden() { ! main_shown; }
start_window() {
    command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v trayer >/dev/null || {
        echo "Xvfb, xdotool and trayer are needed (scripts/deps.sh installs them)"
        return 1
    }
    display=:17
    Xvfb "$display" -nolisten tcp -screen 0 1280x1024x24 >"$CASE_DIR/xvfb.log" 2>&1 &
    WINDOW_PIDS="$WINDOW_PIDS $!"
    wait_for 60 "Xvfb" test -S /tmp/.X11-unix/X17 || return 1
    export DISPLAY=$display
    trayer --edge bottom --align right --widthtype request --height 32 --transparent false \
        --SetDockType true >/dev/null 2>&1 &
    WINDOW_PIDS="$WINDOW_PIDS $!"
    wait_for 60 "the tray host" sh -c 'xdotool search --class trayer >/dev/null' || return 1
    # The command line finds the running program through XDG_RUNTIME_DIR.
    env HALVORN_MOUSE_HOME="$CASE_HOME" QT_QPA_PLATFORM=xcb "$@" \
        "$BUILD_DIR/halvorn-mouse" >"$CASE_DIR/program.log" 2>&1 &
    PROGRAM=$!
    WINDOW_PIDS="$PROGRAM $WINDOW_PIDS"
    expect "the window shows on the receiver's arrival" wait_for 180 "the main window" main_shown ||
        { cat "$CASE_DIR/program.log"; return 1; }
    echo "[$(uptime_s)] shown"
}
# handed_to_window COMMAND...: a profile command of the command line that the
# running program carries out; waits until its upload reached the mouse (the
# settings go out first and last) and compares it with the simulated one.
handed_to_window() {
    profile=$(echo "$*" | sed -n 's/.*\(select\|--profile\) \([1-5]\).*/\2/p')
    simulated_reports "$@" >"$CASE_DIR/expected" || return 1
    : >"$CASE_DIR/mouse.log"
    expect "$*" mousectl "$@" &&
        expect "the running program did it" out_has "applied profile $profile (by the running halvorn-mouse)" ||
        return 1
    wait_for 60 "the final settings command" sh -c "[ \$(grep -c '^out 05 31' '$CASE_DIR/mouse.log') -ge 2 ]" ||
        return 1
    sent_reports "$CASE_DIR/mouse.log" >"$CASE_DIR/got"
    expect "the window's upload equals the simulated one" diff -u "$CASE_DIR/expected" "$CASE_DIR/got"
}

# The window attaches to the receiver, hides when it goes, attaches to the
# next one, which a profile select from the command line then reaches
# through the window.
case_window() {
    plug || return 1
    start_window || return 1
    unplug || return 1
    expect "the window hides when the receiver goes" wait_for 60 "the window to hide" main_hidden ||
        return 1
    echo "[$(uptime_s)] hidden"
    # The window shows itself on the first arrival only; the next receiver
    # is the one the window's upload reaches.
    plug || return 1
    # Handed to the window, which uploads to the receiver it attached to.
    handed_to_window profile select 3 || return 1
    # A command line without the program's XDG_RUNTIME_DIR does not reach it
    # through its socket; it finds the program by the receiver's node and
    # sends nothing beside it (hidraw would take both writers).
    before=$(grep -c '^out ' "$CASE_DIR/mouse.log")
    (
        unset XDG_RUNTIME_DIR
        mousectl profile select 2
    )
    refused=$?
    expect "a command without XDG_RUNTIME_DIR fails" [ "$refused" = 1 ] &&
        expect "it names the program that has the receiver" err_has "is open in halvorn-mouse (process $PROGRAM)" &&
        expect "it sent nothing" [ "$(grep -c '^out ' "$CASE_DIR/mouse.log")" = "$before" ] &&
        expect "the program still runs" kill -0 "$PROGRAM"
}

# ---- a desktop's pointer settings from the real receiver's Apply: the
# program in a desktop session of its own (a private session bus, the
# settings in the case's folder), a profile with pointer settings applied
# through the window, the settings read back with the desktop's own tools.

# start_session_bus: SESSION_BUS is its address; what it starts on demand
# (dconf's service) keeps its files in the case's config folder.
start_session_bus() {
    SESSION_BUS=unix:path=$CASE_DIR/bus
    CONFIG=$CASE_DIR/config
    mkdir -p "$CONFIG"
    env XDG_CONFIG_HOME="$CONFIG" dbus-daemon --session --nofork --nopidfile \
        --address="$SESSION_BUS" >"$CASE_DIR/bus.log" 2>&1 &
    WINDOW_PIDS="$WINDOW_PIDS $!"
    wait_for 30 "the session bus" test -S "$CASE_DIR/bus"
}
# in_session COMMAND...: COMMAND as a program of the case's session.
in_session() { env DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS" XDG_CONFIG_HOME="$CONFIG" "$@"; }
# The pointer settings of profile 2 the desktop cases apply: speed 15 of 20
# is libinput's 0.5, acceleration off its flat profile, 7 wheel lines a
# scroll factor of 7/3.
POINTER_EDIT="pointer.speed=15 pointer.acceleration=off pointer.doubleclick=650 pointer.wheel=7"
# equals DESCRIPTION EXPECTED COMMAND...: COMMAND prints EXPECTED.
equals() {
    what=$1
    want=$2
    shift 2
    got=$("$@" 2>&1)
    if [ "$got" = "$want" ]; then
        echo "ok: $what is $want"
    else
        echo "FAILED: $what is '$got', not '$want' ($*)"
        return 1
    fi
}

# GNOME keeps one set of mouse settings for every mouse in GSettings, here
# in a dconf database of the case's own that dconf's service (started on
# the private bus) writes, as in a session; double-click and the wheel lines
# have no GNOME setting for mice and stay in the program's file.
case_desktop_gnome() {
    start_session_bus || return 1
    gnome_mouse() { in_session env GSETTINGS_BACKEND=dconf gsettings get org.gnome.desktop.peripherals.mouse "$1"; }
    equals "the speed before" 0.0 gnome_mouse speed &&
        equals "the acceleration profile before" "'default'" gnome_mouse accel-profile || return 1
    mousectl profile edit --profile 2 $POINTER_EDIT || return 1
    plug || return 1
    start_window DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS" XDG_CONFIG_HOME="$CONFIG" \
        GSETTINGS_BACKEND=dconf XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11 || return 1
    handed_to_window apply --profile 2 || return 1
    equals "GNOME's mouse speed" 0.5 gnome_mouse speed &&
        equals "GNOME's acceleration profile" "'flat'" gnome_mouse accel-profile &&
        equals "GNOME's double-click time" 650 gnome_mouse double-click &&
        expect "the wheel lines are kept in the program's file" \
            grep -q '^WheelScrollLines=7' "$CASE_HOME/pointer-settings.ini" &&
        expect "nothing was refused" sh -c "! grep -q 'did not take' '$CASE_DIR/program.log'"
}

# KDE Plasma on Wayland (the program an XWayland client): KWin changes the
# receiver's pointer device and the settings module's file keeps it per
# device (kcminputrc); the double-click time is KDE's for every program
# (kdeglobals). KWin cannot run here with its input devices; the stand-in
# offers the guest's real ones as KWin does (halvorn-kwin-input-devices).
# Each D-Bus call crosses three emulated processes and takes far longer than
# on a desktop: the program may wait longer for each (HALVORN_DESKTOP_WAIT_MS).
receiver_pointer() {
    for dev in /sys/class/input/event*; do
        [ "$(cat "$dev/device/id/vendor" 2>/dev/null):$(cat "$dev/device/id/product" 2>/dev/null)" = 1209:0001 ] &&
            { echo "${dev##*/}"; return 0; }
    done
    return 1
}
case_desktop_kde() {
    start_session_bus || return 1
    mousectl profile edit --profile 2 $POINTER_EDIT || return 1
    plug --pointer || return 1
    wait_for 30 "the receiver's pointer device" receiver_pointer >/dev/null || return 1
    event=$(receiver_pointer)
    in_session "$BUILD_DIR/tests/halvorn-kwin-input-devices" >"$CASE_DIR/kwin.out" 2>&1 &
    WINDOW_PIDS="$WINDOW_PIDS $!"
    wait_for 30 "KWin's input devices" grep -q '^ready$' "$CASE_DIR/kwin.out" || return 1
    cat "$CASE_DIR/kwin.out"
    expect "the receiver's pointer is offered" \
        grep -q "^$event 1209:0001 pointer Halvorn receiver (uhid)\$" "$CASE_DIR/kwin.out" || return 1
    start_window DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS" XDG_CONFIG_HOME="$CONFIG" \
        XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true \
        HALVORN_DESKTOP_WAIT_MS=30000 || return 1
    handed_to_window apply --profile 2 || return 1
    kwin_device() {
        in_session gdbus call --session --dest org.kde.KWin --object-path "/org/kde/KWin/InputDevice/$event" \
            --method org.freedesktop.DBus.Properties.Get org.kde.KWin.InputDevice "$1"
    }
    device_rc() {
        in_session kreadconfig5 --file kcminputrc --group Libinput --group 4617 --group 1 \
            --group "Halvorn receiver (uhid)" --key "$1"
    }
    equals "KWin's pointer speed" "(<0.5>,)" kwin_device pointerAcceleration &&
        equals "KWin's flat profile" "(<true>,)" kwin_device pointerAccelerationProfileFlat &&
        equals "kcminputrc's speed" 0.500 device_rc PointerAcceleration &&
        equals "kcminputrc's profile (flat)" 1 device_rc PointerAccelerationProfile &&
        equals "kcminputrc's scroll factor" 2.333 device_rc ScrollFactor &&
        equals "kdeglobals' double-click interval" 650 \
            in_session kreadconfig5 --file kdeglobals --group KDE --key DoubleClickInterval &&
        expect "nothing was refused" sh -c "! grep -q 'did not take' '$CASE_DIR/program.log'"
}

ALL_CASES="devices battery apply_fresh apply_edited unplug_then_replug battery_removal no_access udev_rule window desktop_gnome desktop_kde"
# Each case on each transport: uhid.devices, gadget.devices, ...
if [ -z "$CASES" ]; then
    for transport in uhid gadget; do
        for name in $ALL_CASES; do
            case $transport.$name in
            # The gadget cannot tell when its node is opened; the pointer
            # settings do not depend on the transport, and the uhid
            # receiver has the pointer interface a desktop configures.
            gadget.battery_removal | gadget.desktop_*) continue ;;
            esac
            CASES="$CASES $transport.$name"
        done
    done
fi
: >"$OUT/results"
GADGET_READY=
for case_name in $CASES; do
    TRANSPORT=${case_name%%.*}
    if [ "$TRANSPORT" = gadget ] && [ -z "$GADGET_READY" ]; then
        if make_gadget >"$OUT/gadget.log" 2>&1; then
            GADGET_READY=yes
            echo "gadget ready at $(uptime_s) s" >>"$OUT/times"
        else
            GADGET_READY=no
        fi
    fi
    name=$case_name
    CASE_DIR=/tmp/cases/$name
    CASE_HOME=$CASE_DIR/home
    mkdir -p "$CASE_HOME"
    MOUSE_PID=
    WINDOW_PIDS=
    PROGRAM=
    log=$OUT/case-$name.log
    started=$(date +%s%N)
    note "case $name"
    if [ "$TRANSPORT" = gadget ] && [ "$GADGET_READY" != yes ]; then
        echo "the USB gadget could not be set up (see gadget.log)" >"$log"
        result=FAIL
    elif "case_${name#*.}" >"$log" 2>&1; then
        result=PASS
    else
        result=FAIL
        # What the program said is the first thing to read of a failure.
        [ -f "$CASE_DIR/program.log" ] &&
            { echo "---- the program's output"; cat "$CASE_DIR/program.log"; } >>"$log"
    fi
    # Whatever the case left running or plugged in goes.
    for pid in $WINDOW_PIDS; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "$MOUSE_PID" ] && unplug >>"$log" 2>&1
    cp "$CASE_DIR/mouse.log" "$OUT/case-$name.mouse.log" 2>/dev/null
    ended=$(date +%s%N)
    echo "$result $name" >>"$OUT/results"
    echo "case $name: $(((ended - started) / 1000000)) ms" >>"$OUT/times"
done
finish
