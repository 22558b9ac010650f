#!/bin/sh
# PID 1 of the 32-bit test guest (guest-image.sh installs it as /usr/local/sbin/skelvane-guest-init).
# Mounts the control folder (9p tag "ctl") and the shared host folder (9p tag "host", at the same
# absolute path as on the host), runs the control folder's cmd.sh once with its output on the
# second serial port, leaves its exit status in the control folder and powers the machine off.
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
HOME=/root
# Wine maps Windows file names to Unix ones through the locale: under LANG=C a name such as
# "Łódź.txt" cannot be opened.
LANG=C.UTF-8
export PATH HOME LANG
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
# TMPDIR stays here, off the 9p share: Wine puts its server socket in it and 9p refuses sockets.
mount -t tmpfs tmpfs /tmp
hostname skelvane-guest
modprobe -q 9pnet_virtio
modprobe -q 9p
opts=trans=virtio,version=9p2000.L,msize=262144
mkdir -p /run/ctl
if ! mount -t 9p -o "$opts" ctl /run/ctl; then
    echo "guest-init: cannot mount the control folder" >/dev/ttyS0
    echo o >/proc/sysrq-trigger
fi
. /run/ctl/env            # share=HOST_FOLDER workdir=DIRECTORY cache=9P_CACHE_MODE
mkdir -p "$share"
mount -t 9p -o "$opts,cache=${cache:-loose}" host "$share"
date -s "@$(cat /run/ctl/clock)" >/dev/null 2>&1
cut -d' ' -f1 /proc/uptime >/run/ctl/boot-seconds
out=/dev/ttyS1
stty -F "$out" raw -echo 2>/dev/null
# Through a pipe, so that no program takes the serial port for a terminal (Wine's console would
# send cursor controls around every character).
(cd "$workdir" && bash /run/ctl/cmd.sh; echo $? >/run/ctl/rc) 2>&1 </dev/null | cat >"$out"
sync
umount "$share" 2>/dev/null
umount /run/ctl 2>/dev/null
echo o >/proc/sysrq-trigger
sleep 60
