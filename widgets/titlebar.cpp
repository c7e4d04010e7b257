// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/titlebar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "widgets/compositor_size.h"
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
    Q_DECLARE_TR_FUNCTIONS(TitleBar)

public:
    enum class Kind { Minimise, Close };
    BarButton(Kind kind, QWidget *bar) : QAbstractButton(bar), kind_(kind) {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(24, 24);
        const QString name = kind == Kind::Close ? tr("Cerrar") : tr("Minimizar");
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
            break;
        case QEvent::Paint:
            // The window's own painting comes after this and stays within its
            // contents, inside the border.
            paint_border();
            break;
        default:
            break;
    }
    return false;
}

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
    // The compositor's window menu, as on the title bars it draws itself.
    if (e->button() == Qt::RightButton) {
        show_window_menu(window_->windowHandle(), mapTo(window_, e->position().toPoint()));
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (QWindow *handle = window_->windowHandle()) handle->startSystemMove();  // the compositor moves it
}

// A double click on a title bar maximises elsewhere; a fixed window has
// nothing to do with it.
void TitleBar::mouseDoubleClickEvent(QMouseEvent *e) { e->accept(); }

namespace {

class FrameEveryWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        auto *window = static_cast<QWidget *>(watched);
        const Qt::WindowType type = window->windowType();
        // A widget is polished again for each class of its own it is built as.
        constexpr char kFramed[] = "nifo-framed";
        if (!window->isWindow() || (type != Qt::Window && type != Qt::Dialog) || window->property(kFramed).toBool())
            return false;
        window->setProperty(kFramed, true);
        add_title_bar(window);
        follow_compositor_size(window);
        place_as_dialog(window);
        return false;
    }
};

}  // namespace

void frame_every_window() {
    if (!on_wayland() || compositor_draws_frames()) return;
    QCoreApplication::instance()->installEventFilter(new FrameEveryWindow(QCoreApplication::instance()));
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
