// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWindow>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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
    decltype(&wl_display_create_queue) create_queue =
        find<decltype(wl_display_create_queue)>("wl_display_create_queue");
    decltype(&wl_proxy_create_wrapper) create_wrapper =
        find<decltype(wl_proxy_create_wrapper)>("wl_proxy_create_wrapper");
    decltype(&wl_proxy_wrapper_destroy) wrapper_destroy =
        find<decltype(wl_proxy_wrapper_destroy)>("wl_proxy_wrapper_destroy");
    decltype(&wl_proxy_set_queue) set_queue = find<decltype(wl_proxy_set_queue)>("wl_proxy_set_queue");
    decltype(&wl_display_roundtrip_queue) roundtrip_queue =
        find<decltype(wl_display_roundtrip_queue)>("wl_display_roundtrip_queue");
    decltype(&wl_display_dispatch_queue_pending) dispatch_queue_pending =
        find<decltype(wl_display_dispatch_queue_pending)>("wl_display_dispatch_queue_pending");
    const wl_interface *registry_interface = find<const wl_interface>("wl_registry_interface");
    const wl_interface *surface_interface = find<const wl_interface>("wl_surface_interface");
    const wl_interface *shm_interface = find<const wl_interface>("wl_shm_interface");
    const wl_interface *shm_pool_interface = find<const wl_interface>("wl_shm_pool_interface");
    const wl_interface *buffer_interface = find<const wl_interface>("wl_buffer_interface");
    bool usable() const {
        return connect && roundtrip && disconnect && marshal && add_listener && destroy && version &&
               registry_interface;
    }
    // For objects of our own on the toolkit's connection, on a queue of ours.
    bool shares() const {
        return usable() && create_queue && create_wrapper && wrapper_destroy && set_queue && roundtrip_queue &&
               dispatch_queue_pending && surface_interface;
    }
};

// The registry's events: a global offered, a global gone.
struct RegistryListener {
    void (*global)(void *data, wl_proxy *registry, uint32_t name, const char *interface, uint32_t version);
    void (*global_remove)(void *data, wl_proxy *registry, uint32_t name);
};

// The globals a compositor offers, by interface: the name to bind each by,
// and its version.
struct Global {
    uint32_t name = 0, version = 0;
};
using Globals = std::map<std::string, Global, std::less<>>;

// Lists the globals through a registry made on `factory` (a connection of our
// own, or a wrapper of the toolkit's on a queue of ours, given as `queue`),
// after one round trip. The registry, for binding, is the caller's to
// destroy; none where the compositor did not answer.
wl_proxy *list_globals(const WaylandClient &wl, wl_display *display, wl_proxy *factory, wl_event_queue *queue,
                       Globals &globals) {
    static constexpr RegistryListener kListener = {
        [](void *data, wl_proxy *, uint32_t name, const char *interface, uint32_t version) {
            (*static_cast<Globals *>(data))[interface] = {name, version};
        },
        [](void *, wl_proxy *, uint32_t) {}};
    // wl_display.get_registry, as the protocol header's inline function sends it.
    constexpr uint32_t kGetRegistry = 1;
    wl_proxy *registry = wl.marshal(factory, kGetRegistry, wl.registry_interface, wl.version(factory), 0, nullptr);
    if (!registry) return nullptr;
    if (wl.add_listener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener *>(&kListener)),
                        &globals) != 0 ||
        (queue ? wl.roundtrip_queue(display, queue) : wl.roundtrip(display)) < 0) {
        wl.destroy(registry);
        return nullptr;
    }
    return registry;
}

// wl_registry.bind of a global listed there, at the version given.
wl_proxy *bind(const WaylandClient &wl, wl_proxy *registry, const Global &global, const wl_interface *interface,
               uint32_t version) {
    constexpr uint32_t kBind = 0;
    return wl.marshal(registry, kBind, interface, version, 0, global.name, interface->name, version, nullptr);
}

// xdg_activation_v1 and its token, as their protocol file describes them:
// the requests in order (those not sent here without argument types) and the
// token's one event.
const wl_interface *kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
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

// GNOME's gtk_shell1 and its surfaces, as their protocol file describes them
// up to version 5: the requests in order (those not sent here without
// argument types), and every event, which must be known to be read.
const wl_message kGtkSurfaceRequests[] = {{"set_dbus_properties", "?s?s?s?s?s?s", kNoTypes},
                                          {"set_modal", "", kNoTypes},
                                          {"unset_modal", "", kNoTypes},
                                          {"present", "u", kNoTypes},
                                          {"request_focus", "?s", kNoTypes},
                                          {"release", "", kNoTypes},
                                          {"titlebar_gesture", "uou", kNoTypes}};
const wl_message kGtkSurfaceEvents[] = {{"configure", "a", kNoTypes}, {"configure_edges", "a", kNoTypes}};
const wl_interface kGtkSurfaceInterface = {"gtk_surface1", 5, 7, kGtkSurfaceRequests, 2, kGtkSurfaceEvents};
const wl_interface *kGetGtkSurfaceTypes[] = {&kGtkSurfaceInterface, nullptr};  // the wl_surface's, when known
const wl_message kGtkShellRequests[] = {{"get_gtk_surface", "no", kGetGtkSurfaceTypes},
                                        {"set_startup_id", "?s", kNoTypes},
                                        {"system_bell", "?o", kNoTypes},
                                        {"notify_launch", "s", kNoTypes}};
const wl_message kGtkShellEvents[] = {{"capabilities", "u", kNoTypes}};
const wl_interface kGtkShellInterface = {"gtk_shell1", 5, 4, kGtkShellRequests, 1, kGtkShellEvents};

// xdg_toplevel_icon_v1 and its manager, as their protocol file describes them.
const wl_message kIconRequests[] = {{"destroy", "", kNoTypes}, {"set_name", "s", kNoTypes}, {"add_buffer", "oi", kNoTypes}};
const wl_interface kIconInterface = {"xdg_toplevel_icon_v1", 1, 3, kIconRequests, 0, nullptr};
const wl_interface *kNewIcon[] = {&kIconInterface};
const wl_message kIconManagerRequests[] = {
    {"destroy", "", kNoTypes}, {"create_icon", "n", kNewIcon}, {"set_icon", "o?o", kNoTypes}};
const wl_message kIconManagerEvents[] = {{"icon_size", "i", kNoTypes}, {"done", "", kNoTypes}};
const wl_interface kIconManagerInterface = {"xdg_toplevel_icon_manager_v1", 1, 3, kIconManagerRequests, 2,
                                            kIconManagerEvents};

}  // namespace

// Asked once, on a connection of our own: the toolkit keeps its connection's
// globals to itself.
bool compositor_draws_frames() {
    static const bool draws = [] {
        const WaylandClient wl;
        if (!wl.usable()) return false;
        wl_display *display = wl.connect(nullptr);
        if (!display) return false;
        Globals globals;
        wl_proxy *registry = list_globals(wl, display, reinterpret_cast<wl_proxy *>(display), nullptr, globals);
        if (registry) wl.destroy(registry);
        wl.disconnect(display);
        return globals.contains("zxdg_decoration_manager_v1");
    }();
    return draws;
}

namespace {

// The toolkit's own connection, for objects of ours on it: its globals,
// listed once on a queue of our own, and the registry to bind them by (none
// where there is no such connection or it could not be shared).
struct Toolkit {
    WaylandClient wl;
    wl_display *display = nullptr;
    wl_event_queue *queue = nullptr;
    wl_proxy *registry = nullptr;
    Globals globals;
};
Toolkit &toolkit() {
    static Toolkit t = [] {
        Toolkit t;
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (!native || !on_wayland() || !t.wl.shares()) return t;
        t.display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
        if (!t.display) return t;
        t.queue = t.wl.create_queue(t.display);
        auto *wrapper = static_cast<wl_proxy *>(t.wl.create_wrapper(t.display));
        if (t.queue && wrapper) {
            t.wl.set_queue(wrapper, t.queue);
            t.registry = list_globals(t.wl, t.display, wrapper, t.queue, t.globals);
        }
        if (wrapper) t.wl.wrapper_destroy(wrapper);
        return t;
    }();
    return t;
}

// mutter before 46 centres a window over its parent only when it is a dialog,
// and a Wayland client says so only through GNOME's own gtk_shell1 (GTK's
// dialogs do it so); later, through xdg_dialog_v1, which Qt 6.8 speaks
// itself. So where the compositor offers gtk_shell1 and no xdg_wm_dialog_v1,
// a modal window over a parent is marked modal there, between its role and
// its first picture: mutter places a window when it first shows it.
class DialogPlacement : public QObject {
public:
    // The toolkit's connection's gtk_shell1, or none where it is not wanted.
    struct Shell {
        wl_proxy *shell = nullptr;
        uint32_t version = 0;
    };
    static Shell &shell() {
        static Shell found = [] {
            Shell s;
            Toolkit &t = toolkit();
            if (!t.registry) return s;
            const auto gtk = t.globals.find(kGtkShellInterface.name);
            if (gtk != t.globals.end() && gtk->second.version >= 2 && !t.globals.contains("xdg_wm_dialog_v1")) {
                kGetGtkSurfaceTypes[1] = t.wl.surface_interface;
                s.version = std::min<uint32_t>(gtk->second.version, 4);  // set_modal from 2, release from 4
                s.shell = bind(t.wl, t.registry, gtk->second, &kGtkShellInterface, s.version);
            }
            return s;
        }();
        return found;
    }

    explicit DialogPlacement(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }
    ~DialogPlacement() override { release(); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == window_ && e->type() == QEvent::Show && window_->windowHandle() && !watching_) {
            window_->windowHandle()->installEventFilter(this);
            watching_ = true;
        }
        if (watched == window_ && e->type() == QEvent::Hide) release();
        if (watched == window_->windowHandle() && e->type() == QEvent::Expose && !surface_) mark();
        return false;
    }

private:
    void mark() {
        QWindow *handle = window_->windowHandle();
        if (!handle || !handle->isExposed() || handle->modality() == Qt::NonModal || !handle->transientParent())
            return;
        Shell &s = shell();
        auto *surface = static_cast<wl_proxy *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", handle));
        if (!s.shell || !surface) return;
        const WaylandClient &wl = toolkit().wl;
        constexpr uint32_t kGetGtkSurface = 0, kSetModal = 1;
        surface_ = wl.marshal(s.shell, kGetGtkSurface, &kGtkSurfaceInterface, s.version, 0, nullptr, surface);
        if (surface_) wl.marshal(surface_, kSetModal, nullptr, s.version, 0);
    }
    void release() {
        if (!surface_) return;
        Shell &s = shell();
        Toolkit &t = toolkit();
        constexpr uint32_t kRelease = 5;
        if (s.version >= 4)
            t.wl.marshal(surface_, kRelease, nullptr, s.version, WL_MARSHAL_FLAG_DESTROY);
        else
            t.wl.destroy(surface_);
        surface_ = nullptr;
        t.wl.dispatch_queue_pending(t.display, t.queue);  // what the compositor said of it, unheard
    }

    QWidget *window_;
    bool watching_ = false;
    wl_proxy *surface_ = nullptr;  // its gtk_surface1 while shown
};

}  // namespace

void place_as_dialog(QWidget *window) { new DialogPlacement(window); }

namespace {

// The icon's pictures, square, in one shared memory pool of the compositor's:
// the sizes the compositor asks for, else the usual ones of a title bar and
// a task switcher. Made once, from the first window's icon, and kept for the
// program's life (every window shows the same one, and the compositor reads
// the pictures as long as the icon lives).
wl_proxy *made_icon(Toolkit &t, wl_proxy *manager, const QIcon &picture) {
    const auto shm = t.globals.find("wl_shm");
    if (shm == t.globals.end() || !t.wl.shm_interface || !t.wl.shm_pool_interface || !t.wl.buffer_interface)
        return nullptr;
    // Asked once the manager is bound: zero or more sizes, then done.
    struct Sizes {
        void (*icon_size)(void *data, wl_proxy *, int32_t size);
        void (*done)(void *, wl_proxy *);
    };
    static constexpr Sizes kListener = {
        [](void *data, wl_proxy *, int32_t size) {
            if (size > 0 && size <= 512) static_cast<std::vector<int> *>(data)->push_back(size);
        },
        [](void *, wl_proxy *) {}};
    std::vector<int> sizes;
    t.wl.add_listener(manager, reinterpret_cast<void (**)(void)>(const_cast<Sizes *>(&kListener)), &sizes);
    t.wl.roundtrip_queue(t.display, t.queue);
    if (sizes.empty()) sizes = {16, 22, 32, 48, 64, 128};
    std::vector<QImage> images;
    size_t bytes = 0;
    for (int size : sizes) {
        QImage image = picture.pixmap(QSize(size, size), 1.0)
                           .toImage()
                           .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);  // wl_shm's ARGB8888
        if (image.isNull()) continue;
        bytes += size_t(image.sizeInBytes());
        images.push_back(std::move(image));
    }
    if (images.empty()) return nullptr;
    const int fd = memfd_create("nifo-icon", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void *memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0) memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // The messages' numbers in their interfaces, as the protocol headers'
    // inline functions send them.
    constexpr uint32_t kCreatePool = 0, kCreateBuffer = 0, kDestroyPool = 1, kCreateIcon = 1, kAddBuffer = 2;
    constexpr uint32_t kArgb8888 = 0;
    wl_proxy *shm_proxy = bind(t.wl, t.registry, shm->second, t.wl.shm_interface, 1);
    wl_proxy *pool = shm_proxy ? t.wl.marshal(shm_proxy, kCreatePool, t.wl.shm_pool_interface, 1, 0, nullptr, fd,
                                              int32_t(bytes))
                               : nullptr;
    wl_proxy *icon = pool ? t.wl.marshal(manager, kCreateIcon, &kIconInterface, 1, 0, nullptr) : nullptr;
    size_t offset = 0;
    for (const QImage &image : images) {
        if (!icon) break;
        std::copy_n(image.constBits(), image.sizeInBytes(), static_cast<uchar *>(memory) + offset);
        wl_proxy *buffer = t.wl.marshal(pool, kCreateBuffer, t.wl.buffer_interface, 1, 0, nullptr, int32_t(offset),
                                        image.width(), image.height(), int32_t(image.bytesPerLine()), kArgb8888);
        if (buffer) t.wl.marshal(icon, kAddBuffer, nullptr, 1, 0, buffer, int32_t{1});  // kept while the icon is
        offset += size_t(image.sizeInBytes());
    }
    munmap(memory, bytes);
    ::close(fd);  // the compositor has its own
    if (pool) t.wl.marshal(pool, kDestroyPool, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    return icon;
}

// Puts the program's icon on each top-level window of the toolkit, each time
// it is shown (a window shown again is a new toplevel to the compositor),
// before its first picture: the compositor takes it with that picture.
class IconForEveryWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (!watched->isWindowType() || (e->type() != QEvent::Expose && e->type() != QEvent::Hide)) return false;
        auto *window = static_cast<QWindow *>(watched);
        constexpr char kIconSet[] = "nifo-icon-set";
        if (e->type() == QEvent::Hide) {
            window->setProperty(kIconSet, false);
        } else if (window->isTopLevel() && window->isExposed() && !window->property(kIconSet).toBool() &&
                   (window->type() == Qt::Window || window->type() == Qt::Dialog)) {
            window->setProperty(kIconSet, true);
            set_icon(window);
        }
        return false;
    }

private:
    static void set_icon(QWindow *window) {
        Toolkit &t = toolkit();
        static wl_proxy *const manager = [&t]() -> wl_proxy * {
            const auto offered = t.registry ? t.globals.find(kIconManagerInterface.name) : t.globals.end();
            return offered == t.globals.end() ? nullptr
                                              : bind(t.wl, t.registry, offered->second, &kIconManagerInterface, 1);
        }();
        auto *toplevel = static_cast<wl_proxy *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("xdg_toplevel", window));
        if (!manager || !toplevel) return;
        // A dialog shows its parent's icon.
        QIcon picture = window->icon();
        for (QWindow *parent = window->transientParent(); picture.isNull() && parent; parent = parent->transientParent())
            picture = parent->icon();
        static wl_proxy *icon = nullptr;
        if (!icon && !picture.isNull()) icon = made_icon(t, manager, picture);
        if (!icon) return;
        constexpr uint32_t kSetIcon = 2;
        t.wl.marshal(manager, kSetIcon, nullptr, 1, 0, toplevel, icon);
    }
};

}  // namespace

void show_icon_in_every_window() {
    if (!on_wayland()) return;
    QCoreApplication::instance()->installEventFilter(new IconForEveryWindow(QCoreApplication::instance()));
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
    // The messages' numbers in their interfaces, as the protocol headers' inline
    // functions send them.
    constexpr uint32_t kDestroy = 0, kGetToken = 1, kSetAppId = 1, kCommit = 3, kDestroyToken = 4;
    struct Answer {
        std::string token;
        bool done = false;
    } answer;
    Globals globals;
    wl_proxy *registry = list_globals(wl, display, reinterpret_cast<wl_proxy *>(display), nullptr, globals);
    const auto offered = globals.find(kActivationInterface.name);
    if (registry && offered != globals.end()) {
        wl_proxy *activation = bind(wl, registry, offered->second, &kActivationInterface, 1);
        wl_proxy *token = activation ? wl.marshal(activation, kGetToken, &kTokenInterface, 1, 0, nullptr) : nullptr;
        struct TokenListener {
            void (*done)(void *data, wl_proxy *token, const char *text);
        };
        static constexpr TokenListener kDone = {[](void *data, wl_proxy *, const char *text) {
            static_cast<Answer *>(data)->token = text;
            static_cast<Answer *>(data)->done = true;
        }};
        if (token &&
            wl.add_listener(token, reinterpret_cast<void (**)(void)>(const_cast<TokenListener *>(&kDone)), &answer) ==
                0) {
            const QByteArray id = app_id.toUtf8();
            wl.marshal(token, kSetAppId, nullptr, 1, 0, id.constData());
            wl.marshal(token, kCommit, nullptr, 1, 0);
            for (int tries = 0; tries < 3 && !answer.done && wl.roundtrip(display) >= 0; ++tries) {
            }
        }
        if (token) wl.marshal(token, kDestroyToken, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        if (activation) wl.marshal(activation, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        wl.roundtrip(display);
    }
    if (registry) wl.destroy(registry);
    wl.disconnect(display);
    return QByteArray::fromStdString(answer.token);
}

}  // namespace widgets
