// SPDX-License-Identifier: GPL-3.0-or-later
#include <wayland-client.h>

#include <cstring>

#include "widgets/titlebar.h"

namespace widgets {

// Asked once, on a connection of our own: the toolkit keeps its connection's
// globals to itself.
bool compositor_draws_frames() {
    static const bool draws = [] {
        wl_display *display = wl_display_connect(nullptr);
        if (!display) return false;
        bool offered = false;
        static constexpr wl_registry_listener kListener = {
            [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
                if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool *>(data) = true;
            },
            [](void *, wl_registry *, uint32_t) {}};
        wl_registry *registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kListener, &offered);
        const bool answered = wl_display_roundtrip(display) >= 0;
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return answered && offered;
    }();
    return draws;
}

}  // namespace widgets
