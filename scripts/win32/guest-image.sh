#!/usr/bin/env bash
# The 32-bit test guest: a small Debian bookworm amd64 machine under QEMU whose own kernel runs
# 32-bit programs, for hosts whose kernel cannot (booted with IA-32 emulation off). It carries
# 32-bit Wine with a ready prefix, CTest (the suite is driven by ctest) and the MinGW-w64 i686
# binutils (the export and import checks read the DLLs with its objdump). It boots straight into
# a one-shot init (guest-init.sh) that runs one command; guest-run.sh boots it.
#
# Usage: guest-image.sh            build the image unless the cached one matches this recipe
#        guest-image.sh --check    exit 0 when the cached image matches, 1 when it must be built
#        guest-image.sh --force    build it again
# As root: the host tools (qemu-system-x86, qemu-utils, mmdebstrap) come from the package group
# win32-guest, the guest's packages from the host's own apt sources through mmdebstrap.
#
# The image is built once per machine into SKELVANE_WIN32_GUEST_DIR (default
# /var/tmp/skelvane-win32-guest): vmlinuz, initrd.img, base.qcow2 (booted with -snapshot, so it
# never changes), and recipe.sha256, the hash of this script and guest-init.sh it was built from.
# A change to either means a rebuild; the downloaded packages are kept for it in debs/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
dir=${SKELVANE_WIN32_GUEST_DIR:-/var/tmp/skelvane-win32-guest}
suite=bookworm
image_size=4G
guest_packages=(
    linux-image-amd64 initramfs-tools zstd kmod mount
    wine wine32:i386 libwine:i386
    cmake binutils-mingw-w64-i686
)

recipe_hash() { cat "$here/guest-image.sh" "$here/guest-init.sh" | sha256sum | cut -d' ' -f1; }
is_current() {
    [ -s "$dir/base.qcow2" ] && [ -s "$dir/vmlinuz" ] && [ -s "$dir/initrd.img" ] &&
        [ "$(cat "$dir/recipe.sha256" 2>/dev/null)" = "$(recipe_hash)" ]
}

mode=${1:-build}
case $mode in
    --check) is_current; exit ;;
    build|--force) ;;
    *) sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
esac
[ "$mode" = build ] && is_current && exit 0
[ "$(id -u)" = 0 ] || { echo "guest-image.sh: building the guest needs root" >&2; exit 77; }

mkdir -p "$dir"
# One build at a time on a machine: a second caller waits, then finds the image current.
exec 9>"$dir.lock"
flock 9
[ "$mode" = build ] && is_current && exit 0

t0=$(date +%s)
stamp() { echo "guest image: $(( $(date +%s) - t0 ))s: $*"; }
"$here/../ensure-packages.sh" win32-guest || exit 77
stamp "host tools ready ($(qemu-system-x86_64 --version | head -n 1))"

# The guest installs from the host's own enabled apt sources (deb822 and one-line files).
sources=()
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list /etc/apt/sources.list; do
    [ -s "$f" ] && grep -q '^[^#]' "$f" && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || { echo "guest-image.sh: no apt sources on this host" >&2; exit 1; }

rootfs="$dir/rootfs"
debs="$dir/debs"
rm -rf "$rootfs" "$dir/root.img" "$dir/base.qcow2.new" "$dir/recipe.sha256"
mkdir -p "$debs"

# Only what booting, 9p and Wine need stays of the kernel's modules: the image stays small.
prune_modules='for k in "$1"/lib/modules/*/kernel; do
    find "$k" -mindepth 1 -maxdepth 1 ! -name fs ! -name net ! -name drivers ! -name lib ! -name crypto ! -name arch -exec rm -rf {} +
    find "$k/drivers" -mindepth 1 -maxdepth 1 ! -name virtio ! -name block ! -name char -exec rm -rf {} +
    find "$k/net" -mindepth 1 -maxdepth 1 ! -name 9p -exec rm -rf {} +
    chroot "$1" depmod "$(basename "$(dirname "$k")")"
done'
stamp "mmdebstrap $suite: ${guest_packages[*]}"
mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
    --include="$(IFS=,; echo "${guest_packages[*]}")" \
    --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-include=/usr/share/doc/*/copyright' \
    --dpkgopt='path-exclude=/usr/share/locale/*' \
    --dpkgopt='path-exclude=/usr/share/info/*' \
    --aptopt='Acquire::Languages "none"' \
    --setup-hook='mkdir -p "$1/etc/initramfs-tools/conf.d" && printf "MODULES=list\nCOMPRESS=zstd\n" > "$1/etc/initramfs-tools/conf.d/skelvane-guest"' \
    --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\" && cp -a \"$debs\"/. \"\$1/var/cache/apt/archives/\" 2>/dev/null || true" \
    --customize-hook='printf "virtio_pci\nvirtio_blk\next4\n9pnet_virtio\n9p\n" >> "$1/etc/initramfs-tools/modules"' \
    --customize-hook='chroot "$1" update-initramfs -u -k all >/dev/null' \
    --customize-hook="$prune_modules" \
    --customize-hook="install -m 0755 \"$here/guest-init.sh\" \"\$1/usr/local/sbin/skelvane-guest-init\"" \
    --customize-hook="cp -a \"\$1\"/var/cache/apt/archives/*.deb \"$debs\"/ 2>/dev/null || true" \
    --customize-hook='rm -f "$1"/var/cache/apt/archives/*.deb "$1"/var/lib/apt/lists/*_Packages' \
    --customize-hook='echo skelvane-guest > "$1/etc/hostname"' \
    --customize-hook='printf "127.0.0.1 localhost skelvane-guest\n" > "$1/etc/hosts"' \
    --customize-hook='printf "/dev/vda / ext4 rw 0 1\n" > "$1/etc/fstab"' \
    "$suite" "$rootfs" "${sources[@]}" >"$dir/mmdebstrap.log" 2>&1 ||
    { tail -n 30 "$dir/mmdebstrap.log" >&2; exit 1; }
stamp "root filesystem $(du -sh "$rootfs" | cut -f1); packages $(du -sch "$debs"/*.deb | tail -n 1 | cut -f1) in $(ls "$debs"/*.deb | wc -l) files"

kernel=$(ls "$rootfs"/boot/vmlinuz-* | sort -V | tail -n 1)
cp "$kernel" "$dir/vmlinuz"
cp "$rootfs/boot/initrd.img-${kernel##*/vmlinuz-}" "$dir/initrd.img"
mke2fs -q -t ext4 -L skelvane-guest -E root_owner=0:0 -d "$rootfs" "$dir/root.img" "$image_size" >/dev/null
qemu-img convert -O qcow2 "$dir/root.img" "$dir/base.qcow2.new"
rm -rf "$dir/root.img" "$rootfs"
stamp "disk image $(du -h "$dir/base.qcow2.new" | cut -f1)"

# The 32-bit Wine prefix, made once by booting the image with its writes kept: making it on
# every run would cost minutes under software emulation.
prefix_cmd='export WINEPREFIX=/root/wine32 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
/usr/lib/wine/wine wineboot --init && /usr/lib/wine/wineserver32 --wait && touch /root/wine32/.ready &&
echo "guest: 32-bit Wine prefix made in $(( $(date +%s) - start ))s ($(du -sh /root/wine32 | cut -f1))"'
stamp "booting the image once to make the Wine prefix"
SKELVANE_WIN32_GUEST_IMAGE="$dir/base.qcow2.new" SKELVANE_WIN32_GUEST_PERSIST=1 \
    "$here/guest-run.sh" "$dir" "$prefix_cmd"
mv "$dir/base.qcow2.new" "$dir/base.qcow2"
recipe_hash >"$dir/recipe.sha256"
stamp "built: $(du -h "$dir/base.qcow2" | cut -f1) image in $dir"
