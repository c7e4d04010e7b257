#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Follows the README on a freshly bootstrapped Debian, as a new player would:
#   tools/fresh-debian.sh [SUITE]     bookworm (Debian 12, the default) or trixie (Debian 13)
# Two minimal roots are made by debootstrap from this machine's own Debian
# mirror, with the suite named.
#
# In the first, a clean build root, only build-essential and what
# debian/control's Build-Depends names are installed, and a user who is not
# root builds the package there as a build daemon would, from /build/nifo.
#
# In the second, a user who is not root has the project cloned under a
# folder whose name has a space and non-ASCII letters, and runs, in order:
#   ./run without sudo     must fail with one message that names what to install
#   ./run                  (sudo now) up to the game's first window on a virtual display
#   ./test                 every test passes
#   make deb               the package is built, under another locale, time zone and umask,
#                          and is byte for byte the one of the clean build root
# then, as root there, make test-package: the package installed with apt-get,
# played and purged.
#
# A bootstrapped root is kept in /var/cache/nifo-fresh (made again when
# missing). Everything mounted lives in a mount namespace of its own and is
# unmounted before the script ends; the roots are removed. Needs root
# (debootstrap, chroot).
set -eu
[ "$(id -u)" = 0 ] || { echo "tools/fresh-debian.sh bootstraps a Debian root: run it as root." >&2; exit 1; }
suite=${1:-bookworm}
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nifo-fresh.XXXXXX")
cache=/var/cache/nifo-fresh
user=jugadora
project="/home/$user/mis juegos/ñandú/nifo"
xvfb=

say() { printf '[fresh %s %s] %s\n' "$suite" "$(date +%T)" "$*"; }

# Ends whatever still runs inside the roots, then removes them.
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  for p in /proc/[0-9]*; do
    case $(readlink "$p/root" 2>/dev/null) in "$scratch"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
  # Mounts made in the namespace are gone with it; this only guards against
  # a namespace that could not be made.
  grep -F " $scratch/" /proc/self/mounts | cut -d' ' -f2 | sort -r | while read -r m; do umount -l "$m" || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# This machine's Debian mirror and security mirror: the first apt source of
# each, in either format.
sources() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v want="$1" '
      function take(uri) { if ((want == "security") == (uri ~ /security/) && uri ~ /debian/) { print uri; exit } }
      /^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { take($i); break } }
      /^URIs:/ { take($2) }'
}
mirror=$(sources main)
security=$(sources security)
[ -n "$mirror" ] || { echo "no Debian mirror found in this machine's apt sources" >&2; exit 1; }

# A minimal root of the suite, from the cache or bootstrapped into it.
mkdir -p "$cache"
if [ ! -s "$cache/$suite.tar" ]; then
  say "bootstrapping Debian $suite (minbase) from $mirror"
  debootstrap --variant=minbase "$suite" "$scratch/bootstrap" "$mirror" > "$scratch/debootstrap.log" 2>&1 ||
    { tail -20 "$scratch/debootstrap.log"; exit 1; }
  tar -C "$scratch/bootstrap" -cf "$cache/$suite.tar.new" . && mv "$cache/$suite.tar.new" "$cache/$suite.tar"
  rm -rf "$scratch/bootstrap"
fi
make_root() {
  mkdir "$1"
  tar -C "$1" -xf "$cache/$suite.tar"
  # The release's own sources on this machine's mirrors, with its keys and apt settings.
  rm -f "$1/etc/apt/sources.list" "$1"/etc/apt/sources.list.d/*
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
  } > "$1/etc/apt/sources.list"
  # This machine's own apt settings (a proxy, say), but none that a package
  # ships: the release brings its own, and a changed copy would stop dpkg
  # at a question.
  for f in /etc/apt/apt.conf.d/*; do
    dpkg -S "$f" > /dev/null 2>&1 || cp "$f" "$1/etc/apt/apt.conf.d/"
  done
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  # Downloaded packages are kept between runs.
  mkdir -p "$cache/$suite-archives/partial"
  printf 'Dir::Cache::Archives "/var/cache/nifo-archives";\nAPT::Keep-Downloaded-Packages "true";\n' \
    > "$1/etc/apt/apt.conf.d/90nifo-fresh"
  mkdir -p "$1/var/cache/nifo-archives"
}
say "two roots from the bootstrapped $suite"
make_root "$scratch/clean"
make_root "$scratch/root"
# A user id of the release's own, so that checks of two releases at once,
# which look for the user's processes by id, keep apart.
case $suite in bookworm) uid=2012 ;; trixie) uid=2013 ;; *) uid=2099 ;; esac
chroot "$scratch/root" useradd -m -u "$uid" -s /bin/sh "$user"
chroot "$scratch/root" install -d -o "$user" -g "$user" "/home/$user/mis juegos" "/home/$user/mis juegos/ñandú"
git clone -q "$top" "$scratch/root$project"
chroot "$scratch/root" chown -R "$user:$user" "$project"
chroot "$scratch/clean" useradd -m -s /bin/sh builder
mkdir -p "$scratch/clean/build"
git clone -q "$top" "$scratch/clean/build/nifo"
chroot "$scratch/clean" chown -R builder:builder /build

# A virtual display of this machine, reached from the roots through its
# abstract socket.
exec 4> "$scratch/display"
Xvfb -displayfd 4 -nolisten tcp -noreset -screen 0 1024x768x24 > "$scratch/xvfb.log" 2>&1 &
xvfb=$!
exec 4>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=:$(head -n1 "$scratch/display")

# The steps, in a mount namespace of their own.
cat > "$scratch/steps.sh" <<'STEPS'
set -eu
scratch=$1 user=$2 project=$3 display=$4 suite=$5 cache=$6
clean=$scratch/clean root=$scratch/root
say() { printf '[fresh %s %s] %s\n' "$suite" "$(date +%T)" "$*"; }
for r in "$clean" "$root"; do
  mount --bind "$r" "$r"  # unshare -m, used by tests, needs / to be a mount point
  mount -t proc proc "$r/proc"
  mount -t sysfs sysfs "$r/sys"
  mount --rbind /dev "$r/dev"
  mount --make-rslave "$r/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
  mount --bind "$cache/$suite-archives" "$r/var/cache/nifo-archives"
done
# Lazily: the user's own Orca and its bus still run in the root until the
# script around this one ends them; the step's own status is kept.
trap 'rc=$?; umount -R -l "$clean" || true; umount -R -l "$root" || true; exit $rc' EXIT
as_root_in() {
  r=$1 && shift
  chroot "$r" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    "$@"
}
# A login's environment: the user's own, nothing of this machine's.
as_user() {
  chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 TERM=dumb DISPLAY="$display" \
    sh -c 'cd "$1" && shift && exec "$@"' - "$project" "$@"
}

say "a clean build root: build-essential and the Build-Depends alone"
as_root_in "$clean" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends build-essential &&
  apt-get build-dep -y -qq --no-install-recommends /build/nifo' > "$scratch/clean-deps.log" 2>&1 ||
  { tail -30 "$scratch/clean-deps.log"; echo "the Build-Depends do not install"; exit 1; }
say "the package built there by a user who is not root"
chroot --userspec=builder:builder "$clean" env -i HOME=/home/builder PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC \
  sh -c 'cd /build/nifo && dpkg-buildpackage -b -us -uc' > "$scratch/clean-build.log" 2>&1 ||
  { tail -40 "$scratch/clean-build.log"; echo "the package does not build in a clean root"; exit 1; }
ls "$clean"/build/nifo_*.deb

say "./run without sudo and without make"
if as_user ./run > "$scratch/nosudo.log" 2>&1; then echo "./run passed without a way to install"; exit 1; fi
cat "$scratch/nosudo.log"
grep -q "apt-get install --no-install-recommends make build-essential" "$scratch/nosudo.log" ||
  { echo "./run did not say what to install"; exit 1; }

say "sudo for $user with a password, as a desktop install's first user has it"
as_root_in "$root" sh -c 'apt-get update -qq && apt-get install -y -qq sudo' > "$scratch/sudo.log" 2>&1 ||
  { tail "$scratch/sudo.log"; exit 1; }
echo "$user:nifo-contraseña" | chroot "$root" chpasswd
echo "$user ALL=(ALL) ALL" > "$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"

say "./run with no terminal for the password: one message, before anything else"
if as_user ./run < /dev/null > "$scratch/nopassword.log" 2>&1; then echo "./run passed without a password"; exit 1; fi
cat "$scratch/nopassword.log"
grep -q "apt-get install --no-install-recommends make build-essential" "$scratch/nopassword.log" &&
  ! grep -q "Instalando" "$scratch/nopassword.log" || { echo "./run did not say first what to install"; exit 1; }

say "./run on a terminal: asks for the password once, installs, builds, and opens the game"
# The terminal's input stays open until the game ends; the password is typed once.
mkfifo "$scratch/typed"
as_user timeout 1800 script -qec ./run /dev/null < "$scratch/typed" > "$scratch/run.log" 2>&1 &
run=$!
exec 5> "$scratch/typed"
printf 'nifo-contraseña\n' >&5
if ! DISPLAY=$display timeout 1800 xdotool search --sync --onlyvisible --name '^Nifo$' > "$scratch/window" 2>/dev/null; then
  tail -40 "$scratch/run.log"; echo "no window from ./run"; exit 1
fi
say "the window is up; choosing Juego > Salir"
DISPLAY=$display xdotool windowfocus --sync "$(head -n1 "$scratch/window")" key alt+j Up Return
wait "$run" || { tail -40 "$scratch/run.log"; echo "./run ended with an error"; exit 1; }
exec 5>&-
asked=$(grep -o "password for $user" "$scratch/run.log" | wc -l)
[ "$asked" = 1 ] || { tail -40 "$scratch/run.log"; echo "sudo asked for the password $asked times"; exit 1; }
# From here on, as the tests and the package tools run without a terminal.
echo "$user ALL=(ALL) NOPASSWD: ALL" > "$root/etc/sudoers.d/$user"

say "the user's own screen reader, on the display of ./run, with a bus of its own"
as_root_in "$root" apt-get install -y -qq --no-install-recommends orca at-spi2-core dbus-daemon dbus-bin x11-xkb-utils \
  > "$scratch/orca-install.log" 2>&1 || { tail "$scratch/orca-install.log"; exit 1; }
as_user dbus-run-session -- orca > "$scratch/own-orca.log" 2>&1 &
uid=$(chroot "$root" id -u "$user")
own_orca=
for _ in $(seq 100); do own_orca=$(pgrep -u "$uid" -x orca || true) && [ -n "$own_orca" ] && break; sleep 0.2; done
[ -n "$own_orca" ] || { cat "$scratch/own-orca.log"; echo "the user's own Orca did not start"; exit 1; }
# Still there a moment later: not a launcher that found another Orca and left.
sleep 3
[ "$(pgrep -u "$uid" -x orca || true)" = "$own_orca" ] ||
  { cat "$scratch/own-orca.log"; echo "the user's own Orca did not stay"; exit 1; }
say "it runs as process $own_orca"

say "./test"
{ as_user timeout 2700 ./test; echo $? > "$scratch/test.rc"; } 2>&1 | tee "$scratch/test.log" |
  grep --line-buffered -E '^ *[0-9]+/[0-9]+ Test|tests passed|\[ step \]|Nothing of the tests|left these' || true
[ "$(cat "$scratch/test.rc")" = 0 ] || {
  grep -B 30 -A 5 'dpkg: error' "$scratch/test.log" || true
  grep -B 3 -A 15 ': Failure$' "$scratch/test.log" | head -300 || true
  grep -A 200 '\[ transcript \]' "$scratch/test.log" | head -200 || true
  grep -v '^ *[0-9]*/[0-9]* Test' "$scratch/test.log" | tail -40
  echo "./test failed"
  exit 1
}
[ "$(pgrep -u "$uid" -x orca || true)" = "$own_orca" ] ||
  { tail -20 "$scratch/own-orca.log"
    echo "the user's own Orca did not run through ./test untouched: now $(pgrep -u "$uid" -x orca || echo none)"; exit 1; }
say "the user's own Orca ran through ./test untouched"

say "make deb, in another folder, locale, time zone and umask than the clean build"
as_root_in "$root" localedef -i es_ES -f UTF-8 es_ES.UTF-8
as_user sh -c 'umask 002 && LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8 TZ=Asia/Kolkata timeout 1800 make deb' \
  > "$scratch/deb.log" 2>&1 || { tail -40 "$scratch/deb.log"; echo "make deb failed"; exit 1; }
deb=$(ls "$root$project/.."/nifo_*.deb)
echo "$deb"
# Nothing new, tracked or not; and no build left by the package's tools, which .gitignore would hide.
changed=$(cd "$root$project" && git -c safe.directory='*' status --porcelain &&
  ls -d obj-* debian/nifo debian/.debhelper debian/files 2>/dev/null || true)
[ -z "$changed" ] || { echo "$changed"; echo "make deb left the clone changed"; exit 1; }
lint=$(as_user lintian "${deb#"$root"}" 2>&1) || true
echo "$lint"
! echo "$lint" | grep -qE '^E: |not a readable file' || { echo "lintian found errors"; exit 1; }

say "the two packages: byte for byte the same?"
if ! cmp "$clean"/build/nifo_*.deb "$deb"; then
  for d in clean mine; do mkdir -p "$scratch/unpacked/$d"; done
  dpkg-deb -R "$clean"/build/nifo_*.deb "$scratch/unpacked/clean"
  dpkg-deb -R "$deb" "$scratch/unpacked/mine"
  diff -r "$scratch/unpacked/clean" "$scratch/unpacked/mine" | head -20 || true
  dpkg-deb -c "$clean"/build/nifo_*.deb > "$scratch/clean.list"; dpkg-deb -c "$deb" > "$scratch/mine.list"
  diff "$scratch/clean.list" "$scratch/mine.list" | head -20 || true
  echo "two builds of one commit differ"
  exit 1
fi

say "make test-package, as root: installed with apt-get, played, purged"
as_root_in "$root" sh -c 'cd "$1" && HOME=/root timeout 1800 make test-package' - "$project" \
  > "$scratch/package.log" 2>&1 || { tail -40 "$scratch/package.log"; echo "make test-package failed"; exit 1; }
grep -E 'tests passed|Test +#' "$scratch/package.log"
STEPS
unshare -m --propagation private sh "$scratch/steps.sh" "$scratch" "$user" "$project" "$display" "$suite" "$cache"
say "the README's commands work on a fresh Debian $suite"
