#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Follows the README on a freshly bootstrapped Debian 12, as a new player
# would: a minimal root made by debootstrap from this machine's own apt
# sources, a user who is not root, and the project cloned under a folder whose
# name has a space and non-ASCII letters. That user runs, in order:
#   ./run without sudo     must fail with one message that names what to install
#   ./run                  (sudo now) up to the game's first window on a virtual display
#   ./test                 every test passes
#   make deb               the package is built
# Everything it mounts lives in a mount namespace of its own and is unmounted
# before it ends; the root is removed. Needs root (debootstrap, chroot).
set -eu
[ "$(id -u)" = 0 ] || { echo "tools/fresh-debian.sh bootstraps a Debian root: run it as root." >&2; exit 1; }
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nifo-fresh.XXXXXX")
root=$scratch/root
user=jugadora
project="/home/$user/mis juegos/ñandú/nifo"
xvfb=

say() { printf '[fresh] %s\n' "$*"; }

# Ends whatever still runs inside the root, then removes it.
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  for p in /proc/[0-9]*; do
    case $(readlink "$p/root" 2>/dev/null) in "$root"*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
  # Mounts made in the namespace are gone with it; this only guards against
  # a namespace that could not be made.
  if grep -qF " $root" /proc/self/mounts; then umount -R "$root" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# The first Debian mirror this machine's apt is set up with.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
  awk '/^deb / && $0 ~ /bookworm/ { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; exit } }
       /^URIs:/ { uri = $2 } /^Suites:/ && / bookworm( |$)/ && uri { print uri; exit }')
[ -n "$mirror" ] || { echo "no Debian 12 source found in this machine's apt sources" >&2; exit 1; }

say "bootstrapping Debian 12 (minbase) from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$scratch/debootstrap.log" 2>&1 ||
  { tail -20 "$scratch/debootstrap.log"; exit 1; }
# The same apt sources, settings and keys as this machine.
rm -f "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && cp "$f" "$root$f"
done
cp -r /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/"
cp -r /usr/share/keyrings/. "$root/usr/share/keyrings/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
chroot "$root" useradd -m -s /bin/sh "$user"
chroot "$root" install -d -o "$user" -g "$user" "/home/$user/mis juegos" "/home/$user/mis juegos/ñandú"
git clone -q "$top" "$root$project"
chroot "$root" chown -R "$user:$user" "$project"

# A virtual display of this machine, reached from the root through its
# abstract socket.
exec 4> "$scratch/display"
Xvfb -displayfd 4 -nolisten tcp -noreset -screen 0 1024x768x24 > "$scratch/xvfb.log" 2>&1 &
xvfb=$!
exec 4>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=:$(head -n1 "$scratch/display")

# The steps, as the user, in a mount namespace of their own.
cat > "$scratch/steps.sh" <<'STEPS'
set -eu
root=$1 user=$2 project=$3 display=$4 scratch=$5
mount --bind "$root" "$root"  # unshare -m, used by tests, needs / to be a mount point
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
trap 'umount -R "$root"' EXIT
as_user() {
  chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 TERM=dumb DISPLAY="$display" \
    sh -c 'cd "$1" && shift && exec "$@"' - "$project" "$@"
}

echo "[fresh] ./run without sudo and without make"
if as_user ./run > "$scratch/nosudo.log" 2>&1; then echo "./run passed without a way to install"; exit 1; fi
cat "$scratch/nosudo.log"
grep -q "apt-get install --no-install-recommends make build-essential" "$scratch/nosudo.log" ||
  { echo "./run did not say what to install"; exit 1; }

echo "[fresh] sudo for $user, as a desktop install's first user has it"
chroot "$root" sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo' > "$scratch/sudo.log" 2>&1 ||
  { tail "$scratch/sudo.log"; exit 1; }
echo "$user ALL=(ALL) NOPASSWD: ALL" > "$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"

echo "[fresh] ./run: installs, builds, and opens the game"
as_user timeout 1800 ./run > "$scratch/run.log" 2>&1 &
run=$!
if ! DISPLAY=$display timeout 1800 xdotool search --sync --onlyvisible --name '^Nifo$' > "$scratch/window" 2>/dev/null; then
  tail -40 "$scratch/run.log"; echo "no window from ./run"; exit 1
fi
echo "[fresh] the window is up; choosing Juego > Salir"
DISPLAY=$display xdotool windowfocus --sync "$(head -n1 "$scratch/window")" key alt+j Up Return
wait "$run" || { tail -40 "$scratch/run.log"; echo "./run ended with an error"; exit 1; }

echo "[fresh] ./test"
{ as_user timeout 2700 ./test; echo $? > "$scratch/test.rc"; } 2>&1 | tee "$scratch/test.log" |
  grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|\[ step \]' || true
[ "$(cat "$scratch/test.rc")" = 0 ] ||
  { grep -v '^ *[0-9]*/[0-9]* Test' "$scratch/test.log" | tail -60; echo "./test failed"; exit 1; }

echo "[fresh] make deb"
as_user timeout 1800 make deb > "$scratch/deb.log" 2>&1 || { tail -40 "$scratch/deb.log"; echo "make deb failed"; exit 1; }
ls "$root$project/.."/nifo_*.deb
# Nothing new, tracked or not; and no build left by the package's tools, which .gitignore would hide.
changed=$(cd "$root$project" && git -c safe.directory='*' status --porcelain &&
  ls -d obj-* debian/nifo debian/.debhelper debian/files 2>/dev/null || true)
[ -z "$changed" ] || { echo "$changed"; echo "make deb left the clone changed"; exit 1; }
STEPS
unshare -m --propagation private sh "$scratch/steps.sh" "$root" "$user" "$project" "$display" "$scratch"
say "the README's commands work on a fresh Debian 12"
