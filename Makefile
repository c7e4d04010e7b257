# SPDX-License-Identifier: GPL-3.0-or-later
# `make run` and `make test` each install what is missing (Debian packages),
# configure, build, and then run the game or its tests.

BUILD ?= build
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
# cmake's own make runs would otherwise print every folder they enter.
MAKEFLAGS += --no-print-directory

# What the game alone needs to build, and to run well. A word with "|" names
# the packages of Debian 13 and Debian 12 that do the same, the first that
# apt offers being taken (tools/need).
SVG_PLUGIN := 'qt6-svg-plugins|libqt6svg6'
BUILD_PACKAGES := build-essential cmake make pkg-config qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-l10n-tools \
  qt6-svg-dev libfontconfig-dev libgl-dev libxcb1-dev libxcb-xkb-dev libxkbcommon-dev libwayland-dev libcanberra-dev
RUN_PACKAGES := $(SVG_PLUGIN) libcanberra0 libcanberra-pulse sound-theme-freedesktop \
  'fonts-liberation>=1:2|fonts-liberation2' fonts-comic-neue fonts-lato fonts-roboto-unhinted qt6-translations-l10n \
  qt6-wayland
# What the tests, the benchmarks and the package need besides.
DEV_PACKAGES := libgtest-dev libbenchmark-dev libxcb-damage0-dev
TEST_PACKAGES := xvfb weston xauth xdotool x11-xserver-utils x11-utils pulseaudio imagemagick util-linux mount \
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0 \
  openbox orca speech-dispatcher locales socat qt6-gtk-platformtheme gnome-themes-extra qt6ct mutter \
  kwin-wayland kwin-style-breeze
PACKAGE_PACKAGES := debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils
# What the check on a freshly bootstrapped Debian needs on this machine.
FRESH_PACKAGES := debootstrap git xvfb xauth xdotool util-linux mount

.PHONY: run test test-package test-fresh build-game build-all deps-build deps-run deps-dev deps-test deps-package \
  bench deb install uninstall clean

# Installs what is missing: as root, through sudo, or says what to install.
define install_missing
	@tools/need $(1)
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))
deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-dev:
	$(call install_missing,$(DEV_PACKAGES))
deps-test:
	$(call install_missing,$(TEST_PACKAGES))
deps-package:
	$(call install_missing,$(PACKAGE_PACKAGES))

# The game alone: a newcomer plays sooner.
build-game: deps-build deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNIFO_WERROR=$(WERROR) -DNIFO_BUILD_TESTS=OFF -DNIFO_BUILD_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target nifo

build-all: deps-build deps-run deps-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNIFO_WERROR=$(WERROR) -DNIFO_BUILD_TESTS=ON -DNIFO_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build-game
	$(BUILD)/app/nifo

# Changes nothing outside the clone and the temporary folder, needs no root
# beyond installing the packages, and leaves no process behind (checked).
test: build-all deps-test deps-package
	tools/test-run.sh $(BUILD)

# Installs the package into this system with apt-get, plays it and purges it:
# for throw-away machines, as root.
test-package: build-all deps-test deps-package
	@[ "$$(id -u)" = 0 ] || { echo "make test-package installs into the system: run it as root."; exit 1; }
	@! dpkg-query -W -f='$${db:Status-Status}\n' nifo 2>/dev/null | grep -qx installed || \
	  { echo "nifo is installed on this system; make test-package would purge it. Remove it first."; exit 1; }
	ctest --test-dir $(BUILD) --output-on-failure --label-regex system

# The README's commands followed on a freshly bootstrapped Debian, as root:
# DEBIAN=bookworm (Debian 12, the default) or DEBIAN=trixie (Debian 13).
DEBIAN ?= bookworm
test-fresh:
	$(call install_missing,$(FRESH_PACKAGES))
	tools/fresh-debian.sh $(DEBIAN)

bench: build-all
	$(call install_missing,hyperfine xvfb xauth valgrind xdotool imagemagick dbus-daemon)
	bench/run.sh $(BUILD)

# A Debian package built by the distribution's own tools, in ../; the tree
# is left as it was. NIFO_WEB_ADDRESS=www.ejemplo.org sets the home page.
DEB_FILES = $(addprefix ../nifo_$(shell dpkg-parsechangelog -S Version 2>/dev/null)_$(shell dpkg --print-architecture \
  2>/dev/null).,deb buildinfo changes)
deb: deps-build deps-run deps-package
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $$DEB_BUILD_OPTIONS" $(if $(NIFO_WEB_ADDRESS),NIFO_WEB_ADDRESS='$(NIFO_WEB_ADDRESS)') \
	  dpkg-buildpackage -b -us -uc
	debian/rules clean

install: build-all
	cmake --install $(BUILD)

uninstall:
	cmake --build $(BUILD) --target uninstall

# Every build's output, the package's included.
clean:
	rm -rf $(BUILD)
	[ ! -d obj-$$(dpkg-architecture -qDEB_HOST_GNU_TYPE 2>/dev/null) ] || debian/rules clean
	rm -f $(DEB_FILES)
