// SPDX-License-Identifier: GPL-3.0-or-later
//
// The one place that depends on the insides of Qt's Wayland plugin.
// Checked against Qt 6.4.2 (Debian 12).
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
// If a Qt update renames the class, the hook never runs; a compositor's
// maximise then says so once on standard error.
#include "widgets/compositor_size.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <vector>

namespace widgets {

namespace {

constexpr Qt::WindowStates kTaken = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr char kToolkitWindowClass[] = "QtWaylandClient::QWaylandWindow";

class CompositorSize : public QObject {
public:
    explicit CompositorSize(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

    // The window's size limits as the platform applies them: held to the
    // window's fixed size, or lifted. Only the upper limit is lifted: what a
    // compositor imposes is larger. Each change is committed at once, so a
    // window that has not shown its first frame yet is left alone: a commit
    // with no picture would carry the window's geometry, and mutter counts
    // that as an invalid request.
    void hold_size_limits(bool on) {
        QWindow *handle = window_->windowHandle();
        if (!handle || !handle->isExposed() || window_->minimumSize() != window_->maximumSize()) return;
        handle->setMaximumSize(on ? window_->maximumSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        if (on && handle->size() != window_->maximumSize()) window_->resize(window_->maximumSize());
    }
    void settle_size_limits() {
        QWindow *handle = window_->windowHandle();
        if (handle && handle->size() == window_->maximumSize()) hold_size_limits(true);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *window_;
    bool leaving_ = false;  // a maximised or full-screen state, left after the next frame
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
        for (auto &w : windows_) w->hold_size_limits(false);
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
            if (!(window_->windowState() & kTaken)) hold_size_limits(true);
            break;
        case QEvent::WindowStateChange:
            // As the compositor reports it, not as asked from here.
            if (!e->spontaneous()) break;
            if (!(window_->windowState() & kTaken)) {
                hold_size_limits(true);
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
