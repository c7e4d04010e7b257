// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <wayland-client-core.h>

#include <cstring>

#include "widgets/titlebar.h"

namespace widgets {

namespace {

// libwayland-client, opened only on Wayland: under X11 loading it would cost
// every start.
struct WaylandClient {
    void *handle = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    template <class F>
    F *find(const char *name) const {
        return handle ? reinterpret_cast<F *>(dlsym(handle, name)) : nullptr;
    }
    decltype(&wl_display_connect) connect = find<decltype(wl_display_connect)>("wl_display_connect");
    decltype(&wl_display_roundtrip) roundtrip = find<decltype(wl_display_roundtrip)>("wl_display_roundtrip");
    decltype(&wl_display_disconnect) disconnect = find<decltype(wl_display_disconnect)>("wl_display_disconnect");
    decltype(&wl_proxy_marshal_flags) marshal = find<decltype(wl_proxy_marshal_flags)>("wl_proxy_marshal_flags");
    decltype(&wl_proxy_add_listener) add_listener = find<decltype(wl_proxy_add_listener)>("wl_proxy_add_listener");
    decltype(&wl_proxy_destroy) destroy = find<decltype(wl_proxy_destroy)>("wl_proxy_destroy");
    decltype(&wl_proxy_get_version) version = find<decltype(wl_proxy_get_version)>("wl_proxy_get_version");
    const wl_interface *registry_interface = find<const wl_interface>("wl_registry_interface");
    bool usable() const {
        return connect && roundtrip && disconnect && marshal && add_listener && destroy && version &&
               registry_interface;
    }
};

// The registry's events: a global offered, a global gone.
struct RegistryListener {
    void (*global)(void *data, wl_proxy *registry, uint32_t name, const char *interface, uint32_t version);
    void (*global_remove)(void *data, wl_proxy *registry, uint32_t name);
};

}  // namespace

// Asked once, on a connection of our own: the toolkit keeps its connection's
// globals to itself.
bool compositor_draws_frames() {
    static const bool draws = [] {
        const WaylandClient wl;
        if (!wl.usable()) return false;
        wl_display *display = wl.connect(nullptr);
        if (!display) return false;
        bool offered = false;
        static constexpr RegistryListener kListener = {
            [](void *data, wl_proxy *, uint32_t, const char *interface, uint32_t) {
                if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool *>(data) = true;
            },
            [](void *, wl_proxy *, uint32_t) {}};
        // wl_display.get_registry, as the protocol header's inline function sends it.
        constexpr uint32_t kGetRegistry = 1;
        auto *as_proxy = reinterpret_cast<wl_proxy *>(display);
        wl_proxy *registry =
            wl.marshal(as_proxy, kGetRegistry, wl.registry_interface, wl.version(as_proxy), 0, nullptr);
        const bool answered =
            registry &&
            wl.add_listener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener *>(&kListener)),
                            &offered) == 0 &&
            wl.roundtrip(display) >= 0;
        if (registry) wl.destroy(registry);
        wl.disconnect(display);
        return answered && offered;
    }();
    return draws;
}

}  // namespace widgets
