// SPDX-License-Identifier: GPL-3.0-or-later
//
// The one place that depends on the insides of Qt's Wayland plugin, and on
// one field of QtGui's private QWindowPrivate. Checked against Qt 6.4.2
// (Debian 12) and 6.8.2 (Debian 13).
//
// A compositor may maximise a window by a key of its own, whatever its fixed
// size, and a strict one (weston) then ends the program unless the next frame
// has exactly the size it gave. The toolkit applies a compositor's configure
// in one queued call on its own window object: it bounds the new size by the
// window's size limits, acknowledges the configure and exposes the window,
// which paints and commits at once; only then does any public event (the state
// change) arrive, too late. So while the toolkit runs queued calls on its
// Wayland window objects, known by their class name, the limits of the windows
// here are lifted, and a window whose size the call left unchanged takes them
// back at once. A window that took the compositor's size asks, once that frame
// is out, to be a plain window again, and then takes its limits back.
//
// The lift changes only the toolkit's own record of the upper limit, which is
// what it bounds a configure by; the compositor is not told. Through the public
// setter, every queued call (a frame callback on every frame, a configure on
// every change of focus) would bracket a picture with two size-limit requests
// and two commits.
//
// If a Qt update renames the class, the hook never runs; a compositor's
// maximise then says so once on standard error.
#include "widgets/compositor_size.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qwindow_p.h>
#include <cstdio>
#include <vector>

namespace widgets {

namespace {

constexpr Qt::WindowStates kTaken = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr char kToolkitWindowClass[] = "QtWaylandClient::QWaylandWindow";

class CompositorSize : public QObject {
public:
    explicit CompositorSize(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

    // Holds the window to its fixed size again, as the platform applies it,
    // after the compositor's size was taken. The change is committed at once,
    // so a window that has not shown its first frame yet is left alone: a
    // commit with no picture would carry the window's geometry, and mutter
    // counts that as an invalid request.
    void hold_size_limits() {
        QWindow *handle = window_->windowHandle();
        if (!handle || !handle->isExposed() || window_->minimumSize() != window_->maximumSize()) return;
        handle->setMaximumSize(window_->maximumSize());
        if (handle->size() != window_->maximumSize()) window_->resize(window_->maximumSize());
    }
    // The upper limit lifted for a queued call of the toolkit, in the toolkit's
    // record alone. Only the upper limit: what a compositor imposes is larger.
    void lift_quietly() {
        QWindow *handle = window_->windowHandle();
        if (!handle || !handle->isExposed() || window_->minimumSize() != window_->maximumSize()) return;
        QWindowPrivate::get(handle)->maximumSize = QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX);
        lifted_quietly_ = true;
    }
    // After the call: a window that kept its size takes its limit back as
    // quietly; one that took the compositor's size keeps it lifted, and the
    // compositor hears of it when the window goes back to its own size.
    void settle_size_limits() {
        QWindow *handle = window_->windowHandle();
        if (!handle || !std::exchange(lifted_quietly_, false)) return;
        if (handle->size() == window_->maximumSize())
            QWindowPrivate::get(handle)->maximumSize = window_->maximumSize();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *window_;
    bool leaving_ = false;  // a maximised or full-screen state, left after the next frame
    bool lifted_quietly_ = false;
};

// Runs the toolkit's queued calls on its Wayland windows with the limits of
// the windows here lifted.
class QueuedCallHook : public QObject {
public:
    static QueuedCallHook &instance() {
        static auto *hook = [] {
            auto *h = new QueuedCallHook(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(h);
            return h;
        }();
        return *hook;
    }
    void add(CompositorSize *window) { windows_.emplace_back(window); }
    bool ever_ran() const { return ever_ran_; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::MetaCall || running_ ||
            qstrcmp(watched->metaObject()->className(), kToolkitWindowClass) != 0)
            return false;
        running_ = ever_ran_ = true;
        std::erase_if(windows_, [](const QPointer<CompositorSize> &w) { return w.isNull(); });
        for (auto &w : windows_) w->lift_quietly();
        watched->event(e);
        for (auto &w : windows_)
            if (w) w->settle_size_limits();
        running_ = false;
        return true;
    }

private:
    using QObject::QObject;
    std::vector<QPointer<CompositorSize>> windows_;
    bool running_ = false;
    bool ever_ran_ = false;
};

bool CompositorSize::eventFilter(QObject *watched, QEvent *e) {
    if (watched != window_) return false;
    switch (e->type()) {
        case QEvent::Resize:
            // A plain window that took a compositor's size goes back to its own.
            if (!(window_->windowState() & kTaken)) hold_size_limits();
            break;
        case QEvent::WindowStateChange:
            // As the compositor reports it, not as asked from here.
            if (!e->spontaneous()) break;
            if (!(window_->windowState() & kTaken)) {
                hold_size_limits();
                break;
            }
            if (!QueuedCallHook::instance().ever_ran()) {
                static bool said = false;
                if (!std::exchange(said, true))
                    std::fprintf(stderr,
                                 "nifo: the compositor maximised a fixed window, and this Qt (%s) has no %s "
                                 "to let it take that size; a strict compositor may end the program.\n",
                                 qVersion(), kToolkitWindowClass);
            }
            // Asked once the frame at the given size is out: before that, the
            // compositor would count the window as plain already, and keep it
            // maximised.
            leaving_ = true;
            window_->update();
            break;
        case QEvent::Paint:
            if (std::exchange(leaving_, false))
                QTimer::singleShot(0, window_, [w = window_] { w->setWindowState(w->windowState() & ~kTaken); });
            break;
        default:
            break;
    }
    return false;
}

}  // namespace

void follow_compositor_size(QWidget *window) { QueuedCallHook::instance().add(new CompositorSize(window)); }

}  // namespace widgets
