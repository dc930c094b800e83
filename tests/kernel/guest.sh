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
    what=$2
    shift 2
    start=$(date +%s%N)
    while ! "$@" 2>/dev/null; do
        now=$(date +%s%N)
        if [ $(((now - start) / 1000000000)) -ge "$limit" ]; then
            echo "gave up after ${limit} s waiting for $what" >&2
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
modprobe uhid && modprobe hid-generic || {
    note "cannot load uhid and hid-generic"
    finish
}
echo "udev and uhid ready at $(uptime_s) s" >>"$OUT/times"

# ---- helpers for the cases (each case runs in a subshell, its output in
# its log; a helper that fails makes the case fail).

# The hidraw node of the receiver, when one is plugged in.
receiver_node() {
    for dev in /sys/class/hidraw/hidraw*; do
        [ -e "$dev/device/uevent" ] || continue
        grep -q "^HID_ID=$RECEIVER_ID\$" "$dev/device/uevent" || continue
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

# The window under Xvfb with a tray host, started from the read-only build
# tree (its skins are found beside it): it shows itself when the receiver
# arrives, hides when it goes, attaches to the next one, which a profile
# select from the command line then reaches through the window.
TITLE="Halvorn Wireless Gaming Mouse"
main_shown() { [ -n "$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null)" ]; }
main_hidden() { ! main_shown; }
case_window() {
    command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v trayer >/dev/null || {
        echo "Xvfb, xdotool and trayer are needed (scripts/deps.sh installs them)"
        return 1
    }
    plug || return 1
    display=:17
    Xvfb "$display" -nolisten tcp -screen 0 1280x1024x24 >"$CASE_DIR/xvfb.log" 2>&1 &
    WINDOW_PIDS="$!"
    wait_for 60 "Xvfb" test -S /tmp/.X11-unix/X17 || return 1
    export DISPLAY=$display
    trayer --edge bottom --align right --widthtype request --height 32 --transparent false \
        --SetDockType true >/dev/null 2>&1 &
    WINDOW_PIDS="$WINDOW_PIDS $!"
    wait_for 60 "the tray host" sh -c 'xdotool search --class trayer >/dev/null' || return 1
    # The command line finds the running program through XDG_RUNTIME_DIR.
    HALVORN_MOUSE_HOME=$CASE_HOME QT_QPA_PLATFORM=xcb \
        "$BUILD_DIR/halvorn-mouse" >"$CASE_DIR/program.log" 2>&1 &
    program=$!
    WINDOW_PIDS="$program $WINDOW_PIDS"
    expect "the window shows on the receiver's arrival" wait_for 180 "the main window" main_shown ||
        { cat "$CASE_DIR/program.log"; return 1; }
    echo "[$(uptime_s)] shown"
    unplug || return 1
    expect "the window hides when the receiver goes" wait_for 60 "the window to hide" main_hidden ||
        return 1
    echo "[$(uptime_s)] hidden"
    plug || return 1
    simulated_reports profile select 3 >"$CASE_DIR/expected" || return 1
    : >"$CASE_DIR/mouse.log"
    # Handed to the window, which uploads to the receiver it attached to.
    expect "select" mousectl profile select 3 &&
        expect "the running program did it" out_has "applied profile 3 (by the running halvorn-mouse)" ||
        return 1
    wait_for 60 "the final settings command" sh -c "[ \$(grep -c '^out 05 31' '$CASE_DIR/mouse.log') -ge 2 ]" ||
        return 1
    sent_reports "$CASE_DIR/mouse.log" >"$CASE_DIR/got"
    expect "the window's upload equals the simulated one" diff -u "$CASE_DIR/expected" "$CASE_DIR/got" &&
        expect "the program still runs" kill -0 "$program"
}

ALL_CASES="devices battery apply_fresh apply_edited unplug_then_replug battery_removal no_access udev_rule window"
# Each case on each transport: uhid.devices, gadget.devices, ...
if [ -z "$CASES" ]; then
    for transport in uhid gadget; do
        for name in $ALL_CASES; do
            [ "$transport.$name" = gadget.battery_removal ] && continue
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
