# `make run` and `make test` each install what is missing (Debian packages),
# configure, build, and then run the game or its tests.

BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
WERROR := $(if $(CI),ON,OFF)

BUILD_PACKAGES := cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 \
  libgl-dev libxcb1-dev libxcb-damage0-dev libxcb-xkb-dev libcanberra-dev libgtest-dev libbenchmark-dev
RUN_PACKAGES := libcanberra0 libcanberra-pulse sound-theme-freedesktop fonts-liberation2 fonts-comic-neue \
  fonts-lato fonts-roboto-unhinted qt6-translations-l10n qt6-wayland
TEST_PACKAGES := xvfb xauth xdotool x11-xserver-utils pulseaudio imagemagick util-linux mount \
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0

.PHONY: run test build deps-build deps-run deps-test bench install clean

define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | grep -qx installed || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))
deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-test:
	$(call install_missing,$(TEST_PACKAGES))

build: deps-build deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNIFO_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/nifo

test: build deps-test
	ctest --test-dir $(BUILD) --output-on-failure

bench: build
	$(call install_missing,hyperfine xvfb xauth)
	bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
