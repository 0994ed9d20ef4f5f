#!/usr/bin/env bash
# Runs a command in a clean clone of this repository's committed HEAD inside a fresh minimal Debian 12
# root (debootstrap, chroot), so that a set-up step which works only because something was installed by
# hand on this machine fails.
#
#   scripts/fresh-root.sh                    # scripts/test.sh, what CI runs
#   scripts/fresh-root.sh scripts/demo.sh    # any command with its arguments, run from the clone's root
#
# Needs root. The minimal root is made once and cached as a tarball under $TESSALINE_FRESH_ROOT_CACHE
# (default /var/tmp/tessaline-fresh-root; remade when older than 30 days); each run unpacks a new copy
# and removes it afterwards. Downloaded .deb files are kept in the cache too: apt still resolves and
# installs every package from scratch, it only does not fetch the same file twice.
set -euo pipefail

cache=${TESSALINE_FRESH_ROOT_CACHE:-/var/tmp/tessaline-fresh-root}
tarball=$cache/bookworm-minbase.tar

# Second stage, in a private mount namespace: everything mounted here vanishes with the namespace.
if [ "${1:-}" = "--inside" ]; then
  root=$2
  shift 2
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  cert=()
  [ ! -f "$root/etc/host-ca-certificates.crt" ] || cert=(PIP_CERT=/etc/host-ca-certificates.crt)
  exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true "${cert[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c 'cd /src && exec "$@"' fresh-root "$@"
fi

[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (debootstrap, chroot, mount)" >&2; exit 2; }
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
(($#)) || set -- scripts/test.sh

mkdir -p "$cache/archives/partial"
if [ -n "$(find "$tarball" -mtime -30 2>/dev/null)" ]; then
  echo "fresh-root: using the cached Debian 12 root $tarball"
else
  command -v debootstrap >/dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
  }
  echo "fresh-root: making a minimal Debian 12 root (cached for later runs)"
  made=$(mktemp -d "$cache/make.XXXXXX")
  trap 'rm -rf --one-file-system "$made"' EXIT
  debootstrap --variant=minbase bookworm "$made/root" http://deb.debian.org/debian >"$cache/debootstrap.log" 2>&1 ||
    { echo "fresh-root: debootstrap failed, see $cache/debootstrap.log" >&2; exit 2; }
  tar -C "$made/root" -cf "$tarball.part" .
  mv "$tarball.part" "$tarball"
  rm -rf --one-file-system "$made"
fi

root=$(mktemp -d /var/tmp/tessaline-root.XXXXXX)
trap 'rm -rf --one-file-system "$root"' EXIT
tar -C "$root" -xf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine trusts, for pip's downloads from PyPI (behind a
# proxy that inspects TLS they include the proxy's): carried in with the DNS settings.
host_cert=${PIP_CERT:-/etc/ssl/certs/ca-certificates.crt}
[ ! -f "$host_cert" ] || cp "$host_cert" "$root/etc/host-ca-certificates.crt"
git clone -q --no-hardlinks --no-checkout "$repo" "$root/src"
git -C "$root/src" checkout -q --detach "$commit"

echo "fresh-root: running '$*' in a clean clone of $(git -C "$repo" rev-parse --short HEAD)"
status=0
unshare --mount --propagation private -- "$0" --inside "$root" "$@" || status=$?
echo "fresh-root: '$*' exited $status"
exit "$status"
