#!/usr/bin/env bash
# Boots the 32-bit test guest (guest-image.sh builds it) and runs one shell command in it.
#
# Usage: guest-run.sh HOST_FOLDER COMMAND
#   HOST_FOLDER is shared read-write with the guest over 9p, at the same absolute path. COMMAND
#   runs there (or in the current directory when that lies inside it), with its output on
#   standard output. The exit status is COMMAND's, 124 when the machine ran past its time limit,
#   125 when it came back without a status. The disk image is booted with -snapshot: nothing
#   written outside HOST_FOLDER stays. The ready 32-bit Wine prefix is /root/wine32.
#
# Environment: SKELVANE_WIN32_GUEST_DIR (the image's folder, as for guest-image.sh),
#   SKELVANE_WIN32_GUEST_TIMEOUT (seconds, default 3600), SKELVANE_WIN32_GUEST_SMP (virtual
#   processors, default the host's count), SKELVANE_WIN32_GUEST_MEM (MiB, default 4096),
#   SKELVANE_WIN32_GUEST_BOOTLOG (a file for the guest kernel's console).
set -u

dir=${SKELVANE_WIN32_GUEST_DIR:-/var/tmp/skelvane-win32-guest}
image=${SKELVANE_WIN32_GUEST_IMAGE:-$dir/base.qcow2}
[ $# -ge 2 ] || { sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
share=$(cd "$1" && pwd -P) || exit 2
shift
[ "$share" != / ] || { echo "guest-run.sh: share a folder, not /" >&2; exit 2; }
case "$share" in *"'"*|*$'\n'*) echo "guest-run.sh: no quotes or newlines in the path" >&2; exit 2 ;; esac
for f in "$image" "$dir/vmlinuz" "$dir/initrd.img"; do
    [ -r "$f" ] || { echo "guest-run.sh: $f is missing; build it with scripts/win32/guest-image.sh" >&2; exit 2; }
done
here=$(pwd -P)
case "$here/" in "$share"/*) workdir=$here ;; *) workdir=$share ;; esac

ctl=$(mktemp -d "${TMPDIR:-/tmp}/skelvane-guest.XXXXXX") || exit 2
trap 'rm -rf "$ctl"' EXIT
printf "share='%s'\nworkdir='%s'\ncache=loose\n" "$share" "$workdir" >"$ctl/env"
date +%s >"$ctl/clock"
printf '%s\n' "$*" >"$ctl/cmd.sh"
bootlog=${SKELVANE_WIN32_GUEST_BOOTLOG:-$ctl/boot.log}
snapshot=(-snapshot)
[ "${SKELVANE_WIN32_GUEST_PERSIST:-0}" = 1 ] && snapshot=()
limit=${SKELVANE_WIN32_GUEST_TIMEOUT:-3600}

# Software emulation (TCG): /dev/kvm on these machines does not boot a normal kernel. SMAP off:
# QEMU 7.2's TCG pops an IRET frame with supervisor rights, so with SMAP the first 32-bit IRET
# in Wine's user code faults as a SMAP violation and the guest kernel kills wineboot.
timeout --foreground -k 10 "$limit" \
qemu-system-x86_64 -accel tcg,thread=multi,tb-size=512 -cpu max,smap=off \
    -smp "${SKELVANE_WIN32_GUEST_SMP:-$(nproc)}" -m "${SKELVANE_WIN32_GUEST_MEM:-4096}" \
    -nodefaults -display none -monitor none -no-reboot "${snapshot[@]}" \
    -kernel "$dir/vmlinuz" -initrd "$dir/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw rootfstype=ext4 init=/usr/local/sbin/skelvane-guest-init quiet loglevel=4 panic=-1 mitigations=off tsc=reliable" \
    -drive "file=$image,if=virtio,format=qcow2,cache=unsafe,discard=unmap" \
    -fsdev "local,id=ctl,path=$ctl,security_model=none" -device virtio-9p-pci,fsdev=ctl,mount_tag=ctl \
    -fsdev "local,id=host,path=$share,security_model=passthrough" -device virtio-9p-pci,fsdev=host,mount_tag=host \
    -serial "file:$bootlog" \
    -chardev stdio,id=out,signal=off -device isa-serial,chardev=out \
    </dev/null
status=$?
if [ $status = 124 ] || [ $status = 137 ]; then
    echo "guest-run.sh: the guest ran past ${limit}s and was stopped" >&2
    exit 124
fi
if [ ! -s "$ctl/rc" ]; then
    echo "guest-run.sh: the guest gave no exit status (qemu exit $status); its console:" >&2
    tail -n 40 "$bootlog" >&2
    exit 125
fi
echo "guest-run.sh: guest booted in $(cat "$ctl/boot-seconds" 2>/dev/null)s" >&2
exit "$(cat "$ctl/rc")"
