#!/usr/bin/env bash
# tools/package-test.sh DEB [BOOK]: installs the Debian package DEB in a
# clean Debian 12 root made with debootstrap, starts `zelbo-reader --version`
# and `zelbo render` on BOOK (an FB2 book of the shared corpus by default),
# removes the package and checks that it left nothing behind. Needs root and
# Debian's package mirror; it takes minutes, so ./test.sh does not run it.
#
#   ZELBO_MIRROR      the mirror (http://deb.debian.org/debian)
#   ZELBO_BASE_TGZ    a debootstrap --make-tarball of bookworm minbase, made
#                     once and reused, instead of fetching the base each time
#   ZELBO_KEEP_ROOT=1 keeps the root for a look afterwards
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/scripts/common.sh"

deb=$(realpath "${1:?usage: tools/package-test.sh DEB [BOOK]}")
book=$(realpath "${2:-${ZELBO_CORPUS_DIR:-$here/../shared/corpus}/fb2/bulgakov_zapiski_yunogo_vracha.fb2}")
mirror=${ZELBO_MIRROR:-http://deb.debian.org/debian}
[ -f "$deb" ] || { zelbo_log "no package at $deb"; exit 2; }
[ -f "$book" ] || { zelbo_log "no book at $book"; exit 2; }
[ "$(id -u)" -eq 0 ] || { zelbo_log "run as root (debootstrap, chroot)"; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap </dev/null

root=$(mktemp -d "${TMPDIR:-/tmp}/zelbo-root.XXXXXX")
# apt drops its privileges to _apt inside the root.
chmod 755 "$root"
cleanup() {
    for mount in proc dev/pts dev; do
        mountpoint -q "$root/$mount" && umount -l "$root/$mount"
    done
    if [ "${ZELBO_KEEP_ROOT:-0}" = 1 ]; then
        zelbo_log "root kept in $root"
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
fail() { zelbo_log "FAILED: $*"; exit 1; }

zelbo_log "making a Debian 12 root in $root"
if [ -n "${ZELBO_BASE_TGZ:-}" ]; then
    debootstrap --variant=minbase --unpack-tarball="$(realpath "$ZELBO_BASE_TGZ")" bookworm "$root" "$mirror" >/dev/null
else
    debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
in_root apt-get update -qq

# What the package needs comes first, so that the root as it stands then is
# what removing the package must return to.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
zelbo_log "installing what the package needs: $depends; $recommends"
in_root apt-get satisfy -y -qq "$depends${recommends:+, $recommends}" >/dev/null
snapshot() {
    # Every path with its type, and the checksum of every regular file, but
    # for the logs, apt's own records, dpkg's backups of its own and the
    # throw-away folders.
    in_root sh -c '
        set -f
        skip="-path /proc -o -path /dev -o -path /sys -o -path /tmp -o -path /run -o -path /var/log
            -o -path /var/cache -o -path /var/lib/apt -o -path /root -o -path /var/lib/dpkg/*-old"
        find / -xdev \( $skip \) -prune -o -printf "%p %y\n" | LC_ALL=C sort
        find / -xdev \( $skip \) -prune -o -type f -print0 | xargs -0 -r md5sum | LC_ALL=C sort -k2'
}
snapshot >"$root/../$(basename "$root").before"

zelbo_log "installing $(basename "$deb") with apt"
cp "$deb" "$root/tmp/"
cp "$book" "$root/tmp/book.fb2"
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >/dev/null
in_root dpkg -L zelbo-reader >"$root/tmp/files"
for expected in /usr/bin/zelbo-reader /usr/bin/zelbo /usr/libexec/zelbo/zelbo-pages \
    /usr/share/applications/zelbo-reader.desktop /usr/share/metainfo/org.zelbo.reader.metainfo.xml \
    /usr/share/mime/packages/zelbo-reader.xml /usr/share/icons/hicolor/scalable/apps/zelbo-reader.svg \
    /usr/share/icons/hicolor/16x16/apps/zelbo-reader.png /usr/share/icons/hicolor/256x256/apps/zelbo-reader.png \
    /usr/share/man/man1/zelbo-reader.1.gz /usr/share/man/man1/zelbo.1.gz \
    /usr/share/zelbo-reader/translations/zelbo-reader_ru.qm; do
    grep -qx "$expected" "$root/tmp/files" || fail "the package lacks $expected"
    [ -e "$root$expected" ] || fail "$expected is not installed"
done
zelbo_log "the package installs $(grep -c . "$root/tmp/files") paths; its dependencies:"
dpkg-deb -f "$deb" Depends >&2
in_root grep -q x-fictionbook "/usr/share/mime/application/x-fictionbook+xml.xml" ||
    fail "the MIME database did not take the book types"

zelbo_log "zelbo-reader --version"
version=$(in_root zelbo-reader --version) || fail "zelbo-reader --version"
echo "  $version" >&2
[ "$version" = "zelbo-reader $(dpkg-deb -f "$deb" Version)" ] || fail "unexpected version: $version"
zelbo_log "zelbo render /tmp/book.fb2 -o /tmp/page.png"
in_root zelbo render /tmp/book.fb2 -o /tmp/page.png || fail "zelbo render"
head -c 8 "$root/tmp/page.png" | od -An -c | grep -q 'P   N   G' || fail "zelbo render wrote no PNG"
echo "  $(stat -c %s "$root/tmp/page.png") bytes of PNG" >&2
cp "$root/tmp/page.png" "${TMPDIR:-/tmp}/zelbo-package-test-page.png"

zelbo_log "removing the package"
in_root apt-get purge -y -qq zelbo-reader >/dev/null
snapshot >"$root/../$(basename "$root").after"
if ! diff "$root/../$(basename "$root").before" "$root/../$(basename "$root").after" >&2; then
    fail "removing the package left the root changed (above)"
fi
left=$(in_root find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /tmp \) -prune -o -iname '*zelbo*' -print)
[ -z "$left" ] || fail "left behind: $left"
while read -r path; do
    [ "$path" = /. ] || [ -d "$root$path" ] || [ ! -e "$root$path" ] || fail "left behind: $path"
done <"$root/tmp/files"
rm -f "$root/../$(basename "$root").before" "$root/../$(basename "$root").after"
zelbo_log "package test passed"
