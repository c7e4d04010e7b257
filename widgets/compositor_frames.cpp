// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstring>
#include <string>

#include "widgets/look.h"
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

// xdg_activation_v1 and its token, as their protocol file describes them:
// the requests in order (those not sent here without argument types) and the
// token's one event.
const wl_interface *kNoTypes[] = {nullptr, nullptr};
const wl_message kTokenRequests[] = {{"set_serial", "uo", kNoTypes},
                                     {"set_app_id", "s", kNoTypes},
                                     {"set_surface", "o", kNoTypes},
                                     {"commit", "", kNoTypes},
                                     {"destroy", "", kNoTypes}};
const wl_message kTokenEvents[] = {{"done", "s", kNoTypes}};
const wl_interface kTokenInterface = {"xdg_activation_token_v1", 1, 5, kTokenRequests, 1, kTokenEvents};
const wl_interface *kNewToken[] = {&kTokenInterface};
const wl_message kActivationRequests[] = {
    {"destroy", "", kNoTypes}, {"get_activation_token", "n", kNewToken}, {"activate", "so", kNoTypes}};
const wl_interface kActivationInterface = {"xdg_activation_v1", 1, 3, kActivationRequests, 0, nullptr};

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

// Qt 6.4 has no public way to the window menu: the toolkit's own resources
// for the window (its xdg_toplevel) and for the last input (the seat and the
// serial of the press being handled), through its native interface, which Qt
// 6.4.2 and 6.8.2 both answer for these names.
bool show_window_menu(QWindow *window, QPoint at) {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native || !window || !on_wayland()) return false;
    auto *toplevel = static_cast<wl_proxy *>(native->nativeResourceForWindow("xdg_toplevel", window));
    void *seat = native->nativeResourceForIntegration("wl_seat");
    if (!toplevel || !seat) return false;
    const auto serial =
        static_cast<uint32_t>(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    const WaylandClient wl;
    if (!wl.usable()) return false;
    // xdg_toplevel.show_window_menu, as the protocol header's inline function sends it.
    constexpr uint32_t kShowWindowMenu = 4;
    wl.marshal(toplevel, kShowWindowMenu, nullptr, wl.version(toplevel), 0, seat, serial, at.x(), at.y());
    return true;
}

// A token of our own, asked on a connection of our own: with no serial and
// no surface behind it, the compositor takes an activation by it as a request
// for the player's attention (GNOME says the program is ready, KDE marks its
// task), and a token is good from any client.
QByteArray activation_token(const QString &app_id) {
    const WaylandClient wl;
    if (!wl.usable()) return {};
    wl_display *display = wl.connect(nullptr);
    if (!display) return {};
    struct Found {
        uint32_t name = 0;
        std::string token;
        bool done = false;
    } found;
    static constexpr RegistryListener kListener = {
        [](void *data, wl_proxy *, uint32_t name, const char *interface, uint32_t) {
            if (std::strcmp(interface, kActivationInterface.name) == 0) static_cast<Found *>(data)->name = name;
        },
        [](void *, wl_proxy *, uint32_t) {}};
    // The messages' numbers in their interfaces, as the protocol headers' inline
    // functions send them.
    constexpr uint32_t kGetRegistry = 1, kBind = 0, kDestroy = 0, kGetToken = 1, kSetAppId = 1, kCommit = 3,
                       kDestroyToken = 4;
    auto *as_proxy = reinterpret_cast<wl_proxy *>(display);
    wl_proxy *registry = wl.marshal(as_proxy, kGetRegistry, wl.registry_interface, wl.version(as_proxy), 0, nullptr);
    if (registry &&
        wl.add_listener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener *>(&kListener)),
                        &found) == 0 &&
        wl.roundtrip(display) >= 0 && found.name != 0) {
        wl_proxy *activation = wl.marshal(registry, kBind, &kActivationInterface, 1, 0, found.name,
                                          kActivationInterface.name, 1u, nullptr);
        wl_proxy *token = activation ? wl.marshal(activation, kGetToken, &kTokenInterface, 1, 0, nullptr) : nullptr;
        struct TokenListener {
            void (*done)(void *data, wl_proxy *token, const char *text);
        };
        static constexpr TokenListener kDone = {[](void *data, wl_proxy *, const char *text) {
            static_cast<Found *>(data)->token = text;
            static_cast<Found *>(data)->done = true;
        }};
        if (token &&
            wl.add_listener(token, reinterpret_cast<void (**)(void)>(const_cast<TokenListener *>(&kDone)), &found) ==
                0) {
            const QByteArray id = app_id.toUtf8();
            wl.marshal(token, kSetAppId, nullptr, 1, 0, id.constData());
            wl.marshal(token, kCommit, nullptr, 1, 0);
            for (int tries = 0; tries < 3 && !found.done && wl.roundtrip(display) >= 0; ++tries) {
            }
        }
        if (token) wl.marshal(token, kDestroyToken, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        if (activation) wl.marshal(activation, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        wl.roundtrip(display);
    }
    if (registry) wl.destroy(registry);
    wl.disconnect(display);
    return QByteArray::fromStdString(found.token);
}

}  // namespace widgets
