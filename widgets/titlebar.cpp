// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/titlebar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include "widgets/look.h"

namespace widgets {

namespace {

struct BarColours {
    QColor top, bottom, border, caption, glyph;
};

// The deep blue of the cards' backs while the window is active; a quiet
// slate while another one is. The caption reads at 4.5:1 or better on both.
BarColours colours(bool active) {
    if (active) return {{44, 82, 160}, {29, 58, 117}, {20, 41, 86}, {255, 255, 255}, {255, 255, 255}};
    return {{96, 105, 122}, {84, 93, 110}, {70, 78, 94}, {236, 239, 244}, {236, 239, 244}};
}

class BarButton : public QAbstractButton {
public:
    enum class Kind { Minimise, Close };
    BarButton(Kind kind, QWidget *bar) : QAbstractButton(bar), kind_(kind) {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(24, 24);
        const QString name = kind == Kind::Close ? QStringLiteral("Cerrar") : QStringLiteral("Minimizar");
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    void enterEvent(QEnterEvent *e) override {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent *e) override {
        QAbstractButton::leaveEvent(e);
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool active = window()->isActiveWindow();
        if (underMouse() || isDown()) {
            QColor disc = kind_ == Kind::Close ? QColor(200, 40, 40) : QColor(255, 255, 255, 60);
            if (isDown()) disc = kind_ == Kind::Close ? QColor(160, 25, 25) : QColor(255, 255, 255, 100);
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        QPen pen(colours(active).glyph, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        if (kind_ == Kind::Close) {
            p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
            p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
        } else {
            p.drawLine(c + QPointF(-4.5, 3.5), c + QPointF(4.5, 3.5));
        }
    }

private:
    Kind kind_;
};

}  // namespace

TitleBar::TitleBar(QWidget *window) : QWidget(window), window_(window) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(window->windowTitle());
    if (window->windowFlags() & Qt::WindowMinimizeButtonHint) {
        minimise_ = new BarButton(BarButton::Kind::Minimise, this);
        connect(minimise_, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    }
    close_ = new BarButton(BarButton::Kind::Close, this);
    // Closing asks the window, as a window manager's close button does: the
    // window's own rules for closing apply.
    connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
    window->installEventFilter(this);
    setGeometry(0, 0, window->width(), kHeight);
}

QString TitleBar::caption() const { return window_->windowTitle(); }

bool TitleBar::eventFilter(QObject *watched, QEvent *e) {
    if (watched != window_) return false;
    switch (e->type()) {
        case QEvent::WindowTitleChange:
            setAccessibleName(caption());
            update();
            break;
        case QEvent::ActivationChange:
            window_->update();  // the bar, its buttons and the border
            break;
        case QEvent::Resize:
            setGeometry(0, 0, window_->width(), kHeight);
            // A plain window that took a compositor's size goes back to its own.
            if (!(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) hold_size_limits(true);
            break;
        case QEvent::WindowStateChange:
            // As the compositor reports it, not as asked from here.
            if (e->spontaneous()) keep_normal_state();
            break;
        case QEvent::Paint:
            // The window's own painting comes after this and stays within its
            // contents, inside the border.
            paint_border();
            leave_taken_state();
            break;
        default:
            break;
    }
    return false;
}

// A compositor may maximise a window by a key of its own, whatever its fixed
// size, and a strict one then ends the program unless the next frame has
// exactly the size it gave. The toolkit holds a fixed window to its size when
// it applies a compositor's request, so while it does, the size limits are
// off (see SizeLimits). A window that has so taken another size asks straight
// away to be a plain window again, and takes its limits back once it is one.
void TitleBar::keep_normal_state() {
    constexpr Qt::WindowStates kTaken = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (window_->windowState() & kTaken) {
        // Asked once the frame at the given size is out: before that, the
        // compositor would count the window as plain already, and keep it
        // maximised.
        leaving_ = true;
        window_->update();
    } else {
        hold_size_limits(true);
    }
}

void TitleBar::leave_taken_state() {
    if (!leaving_) return;
    leaving_ = false;
    QTimer::singleShot(0, window_, [w = window_] {
        w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    });
}

bool TitleBar::fixed() const { return window_->minimumSize() == window_->maximumSize(); }

// Only the upper limit is lifted: what a compositor imposes is larger.
void TitleBar::hold_size_limits(bool on) {
    QWindow *handle = window_->windowHandle();
    if (!handle || !handle->isVisible() || !fixed()) return;
    handle->setMaximumSize(on ? window_->maximumSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    if (on && handle->size() != window_->maximumSize()) window_->resize(window_->maximumSize());
}

void TitleBar::settle_size_limits() {
    QWindow *handle = window_->windowHandle();
    if (handle && handle->size() == window_->maximumSize()) hold_size_limits(true);
}

namespace {

// Runs the toolkit's queued work on its Wayland windows (among it, applying a
// compositor's configure) with the framed windows' size limits off; a window
// whose size it left unchanged takes its limits back at once.
class SizeLimits : public QObject {
public:
    static SizeLimits &instance() {
        static SizeLimits *keeper = [] {
            auto *k = new SizeLimits(qApp);
            qApp->installEventFilter(k);
            return k;
        }();
        return *keeper;
    }
    void add(TitleBar *bar) {
        bars_.push_back(bar);
        connect(bar, &QObject::destroyed, this, [this, bar] { std::erase(bars_, bar); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::MetaCall || running_ ||
            qstrcmp(watched->metaObject()->className(), "QtWaylandClient::QWaylandWindow") != 0)
            return false;
        running_ = true;
        for (TitleBar *bar : bars_) bar->hold_size_limits(false);
        watched->event(e);
        for (TitleBar *bar : bars_) bar->settle_size_limits();
        running_ = false;
        return true;
    }

private:
    using QObject::QObject;
    std::vector<TitleBar *> bars_;
    bool running_ = false;
};

}  // namespace

void TitleBar::paint_border() {
    QPainter p(window_);
    p.setPen(colours(window_->isActiveWindow()).border);
    const QRect r = window_->rect();
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
}

void TitleBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const BarColours c = colours(window_->isActiveWindow());
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, c.top);
    fill.setColorAt(1, c.bottom);
    p.fillRect(rect(), fill);
    p.setPen(c.border);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);

    // The caption, centred on the window where the buttons leave room for it.
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(c.caption);
    const int reserved = width() - (minimise_ ? minimise_->x() : close_->x()) + 6;
    const QRect text_room = rect().adjusted(reserved, 0, -reserved, 0);
    p.drawText(text_room, Qt::AlignCenter,
               QFontMetrics(f).elidedText(caption(), Qt::ElideRight, std::max(0, text_room.width())));
}

void TitleBar::resizeEvent(QResizeEvent *) {
    int right = width() - 4;
    for (QAbstractButton *b : {close_, minimise_}) {
        if (!b) continue;
        right -= b->width();
        b->move(right, (height() - b->height()) / 2);
        right -= 2;
    }
}

void TitleBar::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    QWindow *handle = window_->windowHandle();
    if (handle && handle->startSystemMove()) return;  // the compositor moves it
    dragging_ = true;
    drag_start_ = e->globalPosition().toPoint();
    window_start_ = window_->pos();
}

void TitleBar::mouseMoveEvent(QMouseEvent *e) {
    if (dragging_) window_->move(window_start_ + e->globalPosition().toPoint() - drag_start_);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *) { dragging_ = false; }

// A double click on a title bar maximises elsewhere; a fixed window has
// nothing to do with it.
void TitleBar::mouseDoubleClickEvent(QMouseEvent *e) { e->accept(); }

void frame_window(QWidget *window) {
    if (!on_wayland()) return;
    SizeLimits::instance().add(add_title_bar(window));
}

TitleBar *add_title_bar(QWidget *window) {
    auto *bar = new TitleBar(window);  // reads which buttons the window's frame would have
    // The frame hints go with the frame: given any of them, the toolkit frames
    // the window after all.
    window->setWindowFlags(window->windowType() | Qt::FramelessWindowHint);
    const QMargins frame(TitleBar::kBorder, TitleBar::kHeight, TitleBar::kBorder, TitleBar::kBorder);
    if (!window->layout()) {
        // Placed by hand: every child moves with the contents.
        for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child != bar) child->move(child->pos() + QPoint(frame.left(), frame.top()));
        // A size given by hand grows; one the window works out when shown
        // (a dialog's, from its layout) takes the margins into account.
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(window->size().grownBy(frame));
        else if (window->testAttribute(Qt::WA_Resized))
            window->resize(window->size().grownBy(frame));
    }
    window->setContentsMargins(frame);
    bar->setGeometry(0, 0, window->width(), TitleBar::kHeight);
    bar->raise();
    return bar;
}

}  // namespace widgets
