#!/bin/sh
# The kernel tier: boots Debian's own kernel under QEMU (TCG, no KVM needed),
# with this machine's root filesystem shared read-only over virtio-9p, plugs
# the mouse's receiver in through the real HID stack (uhid) and runs the
# programs of BUILD_DIR against it. The cases live in guest.sh.
#
#   tests/kernel/run-tier.sh BUILD_DIR [CASE...]
#
# Logs come back to BUILD_DIR/kernel-tier/out (the console, one log per case,
# the results). Exit status 0 when every case passed, 1 otherwise, also when
# something the tier needs is missing or the guest did not boot: that is a
# failure with its reason, never a silent skip.
#
# Environment: HALVORN_KERNEL_TIMEOUT (seconds for the whole guest run,
# default 900), HALVORN_KERNEL (a vmlinuz to boot instead of the newest in
# /boot).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [CASE...]" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
shift
cases="$*"
timeout_s=${HALVORN_KERNEL_TIMEOUT:-900}

fail() {
    echo "kernel tier: $*" >&2
    exit 1
}

# What the tier needs, each named with the package that brings it.
command -v qemu-system-x86_64 >/dev/null ||
    fail "qemu-system-x86_64 is missing (install qemu-system-x86: scripts/deps.sh)"
command -v cpio >/dev/null || fail "cpio is missing (install cpio: scripts/deps.sh)"
busybox=/bin/busybox
[ -x "$busybox" ] ||
    fail "$busybox is missing (install busybox-static: scripts/deps.sh)"
file_type=$(LC_ALL=C od -An -tx1 -j16 -N2 "$busybox" | tr -d ' \n')
# A statically linked executable (ELF type EXEC) runs in the initramfs
# without a library; busybox-static's is one.
[ "$file_type" = 0200 ] || ldd "$busybox" 2>&1 | grep -q "not a dynamic" ||
    fail "$busybox is not statically linked (install busybox-static: scripts/deps.sh)"
for tool in /lib/systemd/systemd-udevd /usr/bin/udevadm /sbin/modprobe /usr/bin/setpriv; do
    [ -x "$tool" ] || fail "$tool is missing (install udev, kmod and util-linux: scripts/deps.sh)"
done

if [ -n "${HALVORN_KERNEL:-}" ]; then
    kernel=$HALVORN_KERNEL
else
    kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
fi
[ -n "$kernel" ] && [ -e "$kernel" ] ||
    fail "no kernel in /boot (install linux-image-amd64: scripts/deps.sh)"
[ -r "$kernel" ] || fail "$kernel cannot be read (run as root: /boot/vmlinuz-* is 0600)"
version=${kernel##*/vmlinuz-}
modules=/lib/modules/$version
[ -f "$modules/modules.dep" ] || fail "$modules/modules.dep is missing: the modules of $kernel"

for program in halvorn-mousectl halvorn-mouse tests/halvorn-kernel-mouse tests/halvorn-kwin-input-devices; do
    [ -x "$build_dir/$program" ] || fail "$build_dir/$program is not built"
done

work=$build_dir/kernel-tier
out=$work/out
rm -rf "$work"
mkdir -p "$work/initramfs" "$out"

# The modules that mount the shared root, each after what it needs.
loaded=""
for m in virtio_pci 9pnet_virtio 9p; do
    deps=$(modprobe -S "$version" --show-depends "$m" 2>&1) ||
        fail "module $m is not in $modules (a kernel without virtio-9p?): $deps"
    for file in $(echo "$deps" | awk '$1 == "insmod" { print $2 }'); do
        case " $loaded " in *" $file "*) ;; *) loaded="$loaded $file" ;; esac
    done
done
mkdir -p "$work/initramfs/bin" "$work/initramfs/modules"
cp "$busybox" "$work/initramfs/bin/busybox"
: >"$work/initramfs/modules/order"
for file in $loaded; do
    case "$file" in
    *.ko) cp "$file" "$work/initramfs/modules/" ;;
    *.ko.xz) xz -dc "$file" >"$work/initramfs/modules/$(basename "$file" .xz)" ;;
    *.ko.zst) zstd -qdc "$file" >"$work/initramfs/modules/$(basename "$file" .zst)" ;;
    *) fail "cannot unpack module $file" ;;
    esac
    name=$(basename "$file")
    echo "${name%%.ko*}.ko" >>"$work/initramfs/modules/order"
done
cp "$here/initramfs-init.sh" "$work/initramfs/init"
chmod 755 "$work/initramfs/init"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet) | gzip -1 >"$work/initramfs.cpio.gz"

# What the guest is asked to do; it reads this from the shared output folder.
cat >"$out/job" <<EOF
SOURCE_DIR='$source_dir'
BUILD_DIR='$build_dir'
CASES='$cases'
ASAN_OPTIONS='${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}'
UBSAN_OPTIONS='${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}'
LSAN_OPTIONS='${LSAN_OPTIONS:-suppressions=$source_dir/tests/lsan.supp}'
EOF

console=$out/console.log
start=$(date +%s)
set +e
timeout --kill-after=10 "$timeout_s" qemu-system-x86_64 \
    -machine q35 -accel tcg -cpu max -smp 2 -m 1536 \
    -nographic -no-reboot -nodefaults -serial "file:$console" \
    -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 panic=-1 quiet loglevel=4 rdinit=/init" \
    -fsdev "local,id=root,path=/,security_model=none,readonly=on,multidevs=remap" \
    -device virtio-9p-pci,fsdev=root,mount_tag=hostroot \
    -fsdev "local,id=out,path=$out,security_model=none" \
    -device virtio-9p-pci,fsdev=out,mount_tag=out \
    >"$work/qemu.log" 2>&1
status=$?
set -e
end=$(date +%s)
echo "kernel tier: guest ran $((end - start)) s (qemu status $status)"

if ! grep -q "halvorn-kernel-tier: root mounted" "$console" 2>/dev/null; then
    echo "kernel tier: the guest did not boot to its shared root; qemu said:" >&2
    sed 's/^/  /' "$work/qemu.log" >&2
    echo "kernel tier: the end of its console:" >&2
    tail -n 40 "$console" 2>/dev/null | sed 's/^/  /' >&2
    exit 1
fi
[ -f "$out/times" ] && sed 's/^/kernel tier: /' "$out/times"
if [ ! -f "$out/finished" ]; then
    [ "$status" = 124 ] && echo "kernel tier: the guest did not finish within ${timeout_s} s" >&2
    echo "kernel tier: the guest ended before its cases finished; the end of its console:" >&2
    tail -n 60 "$console" | sed 's/^/  /' >&2
fi
failed=0
if [ -f "$out/results" ]; then
    cat "$out/results"
    grep -q '^FAIL' "$out/results" && failed=1
else
    failed=1
fi
[ -f "$out/finished" ] || failed=1
if [ "$failed" = 1 ]; then
    for log in "$out"/case-*.log; do
        [ -f "$log" ] || continue
        name=${log##*/case-}
        name=${name%.log}
        grep -q "^FAIL $name\$" "$out/results" 2>/dev/null || continue
        echo "---- $name" >&2
        tail -n 40 "$log" >&2
    done
    echo "kernel tier: logs in $out" >&2
    exit 1
fi
