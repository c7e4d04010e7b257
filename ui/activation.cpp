// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/activation.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstring>

#include "widgets/look.h"
#include "widgets/titlebar.h"

namespace ui {

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The startup notification's "remove" message, in 20-byte pieces to the root
// window, as launchers expect it.
void end_startup_feedback(QWidget *window, const QByteArray &id) {
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t *c = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN"), more = atom(c, "_NET_STARTUP_INFO");
    QByteArray message = "remove: ID=" + id;
    message.append('\0');
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 8;
        e.window = static_cast<xcb_window_t>(window->winId());
        e.type = at == 0 ? begin : more;
        std::memcpy(e.data.data8, message.constData() + at,
                    static_cast<std::size_t>(std::min<qsizetype>(20, message.size() - at)));
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&e));
    }
    xcb_flush(c);
}

}  // namespace

void bring_forward(QWidget *window, const QByteArray &token) {
    if (!token.isEmpty()) {
        if (widgets::on_wayland())
            qputenv("XDG_ACTIVATION_TOKEN", token);  // taken by the next activation request
        else
            end_startup_feedback(window, token);
    } else if (widgets::on_wayland()) {
        // A launch from a terminal brings no token, and without one the
        // compositor would never hear of it: a token of our own makes the
        // game ask for the player's attention instead.
        const QByteArray own = widgets::activation_token(QGuiApplication::desktopFileName());
        if (!own.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", own);
    }
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
    // A dialog that is open stays over the window.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace ui
