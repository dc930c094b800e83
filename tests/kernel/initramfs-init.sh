#!/bin/busybox sh
# The guest's first process: loads the modules that reach the host's root
# over virtio-9p, mounts it read-only with tmpfs for the writable places, and
# hands over to the case runner that the job names. Any failure is said on
# the console and ends the guest at once (the host reports it).
/bin/busybox --install -s /bin
export PATH=/bin
mkdir -p /proc /sys /dev /newroot
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

die() {
    echo "halvorn-kernel-tier: $*" >/dev/console
    poweroff -f
}

echo "halvorn-kernel-tier: initramfs up after $(cut -d' ' -f1 /proc/uptime) s" >/dev/console
while read -r module; do
    insmod "/modules/$module" || die "insmod $module failed"
done </modules/order

# The 9p devices are probed as their driver loads; mount by what is there.
tries=0
until error=$(mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot /newroot 2>&1); do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || die "cannot mount the shared root (hostroot): $error"
    sleep 0.1
done
for dir in tmp var/tmp run root; do
    mode=1777; case $dir in run | root) mode=755 ;; esac
    [ -d "/newroot/$dir" ] && mount -t tmpfs -o mode=$mode tmpfs "/newroot/$dir"
done
mkdir -p /newroot/tmp/out
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /newroot/tmp/out ||
    die "cannot mount the output folder (out)"
. /newroot/tmp/out/job || die "no job in the output folder"
mount --move /proc /newroot/proc
mount --move /sys /newroot/sys
mount --move /dev /newroot/dev
echo "halvorn-kernel-tier: root mounted after $(cut -d' ' -f1 /newroot/proc/uptime) s" >/newroot/dev/console
exec switch_root /newroot /bin/sh "$SOURCE_DIR/tests/kernel/guest.sh"
