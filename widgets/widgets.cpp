// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/widgets.h"

#include <unistd.h>

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "runtime/error.h"
#include "widgets/announce.h"
#include "widgets/look.h"
#include "widgets/titlebar.h"

namespace widgets {

// ---- MenuWindow ----

MenuWindow::MenuWindow(QWidget *parent) : QWidget(parent), menu_bar_(new QMenuBar(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setMenuBar(menu_bar_);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

bool Application::notify(QObject *receiver, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        // The menu hands its arrow key on to the bar: the same key twice.
        const int key = static_cast<QKeyEvent *>(e)->key();
        const auto *menu = qobject_cast<QMenu *>(receiver);
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            menu_switch_.invalidate();
        else if (menu && qobject_cast<QMenuBar *>(menu->parentWidget()) && on_wayland())
            menu_switch_.start();
    } else if (e->type() == QEvent::ApplicationDeactivate && menu_switch_.isValid()) {
        // The compositor's answer comes within a round trip; a second later
        // it is the player's own doing.
        const bool in_the_gap = menu_switch_.elapsed() < 1000 && activePopupWidget();
        menu_switch_.invalidate();
        if (in_the_gap) return QCoreApplication::notify(receiver, e);  // told, but closes no menu
    }
    return QApplication::notify(receiver, e);
}

QMenu *MenuWindow::addMenu(const QString &title) {
    QMenu *menu = menu_bar_->addMenu(title);
    menu->installEventFilter(this);
    return menu;
}

bool MenuWindow::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        if (menu_bar_->hasFocus()) {
            // Opened from the keyboard: the bar, left with the focus once the
            // menu closes, gives it back to the control that had it.
            QTimer::singleShot(0, menu_bar_, [bar = menu_bar_] {
                if (!bar->hasFocus()) return;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(bar, &escape);
            });
        } else {
            // Opened by the mouse: the focus never moved, and only a screen
            // reader needs telling.
            retell_focus_after_menu(this);
        }
    }
    return QWidget::eventFilter(watched, e);
}

void MenuWindow::setCentralWidget(QWidget *client) {
    client_ = client;
    layout()->addWidget(client);
}

// ---- PictureCell ----

PictureCell::PictureCell(QWidget *parent) : QWidget(parent) { keep_mouse_moves(this); }

void PictureCell::set_picture(const QPixmap *picture) {
    if (picture == picture_) return;
    picture_ = picture;
    update();
}

void PictureCell::set_name(const QString &name) {
    if (name == name_) return;
    name_ = name;
    if (!QAccessible::isActive()) return;
    if (hasFocus()) {
        name_untold_ = true;
        return;
    }
    tell_name();
}

void PictureCell::tell_name() {
    name_untold_ = false;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void PictureCell::focusOutEvent(QFocusEvent *e) {
    QWidget::focusOutEvent(e);
    if (!name_untold_) return;
    // After the focus has reached its new place: the screen reader then
    // takes the change for one of a cell it is not reading.
    QTimer::singleShot(0, this, [this] {
        if (name_untold_ && !hasFocus()) tell_name();
    });
}

void PictureCell::set_framed(bool on) {
    if (on == framed_) return;
    framed_ = on;
    update();
}

void PictureCell::click() {
    if (on_click) rt::guarded(on_click);
}

void PictureCell::paintEvent(QPaintEvent *) {
    if (!picture_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), *picture_);
    if (framed_) {
        const int w = kFrameWidth;
        painter.setPen(Qt::NoPen);
        const QRect outer = rect(), inner = rect().adjusted(w, w, -w, -w);
        for (const auto &[ring, colour] : {std::pair{outer, QColor(Qt::black)}, std::pair{inner, QColor(Qt::white)}}) {
            painter.setBrush(colour);
            const QRect hole = ring.adjusted(w, w, -w, -w);
            painter.drawRect(QRect(ring.left(), ring.top(), ring.width(), w));
            painter.drawRect(QRect(ring.left(), hole.bottom() + 1, ring.width(), w));
            painter.drawRect(QRect(ring.left(), hole.top(), w, hole.height()));
            painter.drawRect(QRect(hole.right() + 1, hole.top(), w, hole.height()));
        }
    }
}

void PictureCell::mousePressEvent(QMouseEvent *e) { pressed_ = e->button() == Qt::LeftButton; }

void PictureCell::mouseReleaseEvent(QMouseEvent *e) {
    const bool clicked = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (clicked) click();
}

// ---- StatusStrip ----

StatusStrip::StatusStrip(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    set_colour(this, QPalette::Window, QColor(192, 64, 0));
    set_colour(this, QPalette::WindowText, QColor(255, 255, 0));
    setFont(font_of("MS Sans Serif", 9.75, true));
    keep_mouse_moves(this);
}

void StatusStrip::clear() {
    lines_.clear();
    setAccessibleName(QString());
    update();
}

void StatusStrip::print(const QString &text) {
    lines_.append(text);
    setAccessibleName(lines_.join(QLatin1Char('\n')));
    update();
}

void StatusStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    int y = fm.ascent();
    for (const QString &line : lines_) {
        painter.drawText(0, y, line);
        y += fm.height();
    }
}

// ---- links ----

void DesktopLinkOpener::open(const QString &address) { QDesktopServices::openUrl(QUrl(address)); }

LinkLabel::LinkLabel(LinkOpener &opener, QWidget *parent) : QLabel(parent), opener_(opener) {
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
}

void LinkLabel::set_underlined(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::mouse_over_window() {
    if (underlined()) set_underlined(false);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *) {
    if (!underlined()) set_underlined(true);
}

void LinkLabel::mousePressEvent(QMouseEvent *e) { pressed_ = e->button() == Qt::LeftButton; }

void LinkLabel::mouseReleaseEvent(QMouseEvent *e) {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) open();
}

void LinkLabel::set_keyboard_reachable() { setFocusPolicy(Qt::StrongFocus); }

void LinkLabel::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!e->isAutoRepeat()) open();
            return;
        default:
            QLabel::keyPressEvent(e);
    }
}

void LinkLabel::paintEvent(QPaintEvent *e) {
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect ring;
    ring.initFrom(this);
    ring.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &ring, &painter, this);
}

void LinkLabel::open() {
    rt::guarded([this] { opener_.open(QStringLiteral("http://") + text()); });
}

Surface::Surface(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

void Surface::mouseMoveEvent(QMouseEvent *) {
    if (on_mouse_move) on_mouse_move();
}

void Surface::mousePressEvent(QMouseEvent *) {
    if (on_mouse_press) on_mouse_press();
}

Board::Board(int rows, int columns, QWidget *parent)
    : Surface(parent), rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), nullptr) {}

void Board::place(int row, int column, PictureCell *cell) {
    cells_[static_cast<std::size_t>(row * columns_ + column)] = cell;
}

PictureCell *Board::cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

int Board::index_of(const QObject *cell) const {
    const auto at = std::find(cells_.begin(), cells_.end(), cell);
    return at == cells_.end() ? -1 : static_cast<int>(at - cells_.begin());
}

// ---- accessibility ----

namespace {

// A widget with the role that a screen reader should announce, and a press.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget *w, QAccessible::Role role, std::function<void()> press)
        : QAccessibleWidget(w, role), press_(std::move(press)) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            if (auto *cell = dynamic_cast<PictureCell *>(widget())) return cell->name();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (auto *label = qobject_cast<QLabel *>(widget())) return label->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Done once the call has been answered, as Qt's own buttons do it: a
    // press that opens a modal window (the last pair's end-of-game message)
    // would otherwise keep the screen reader waiting for the answer until
    // the window closes.
    void doAction(const QString &name) override {
        if (name == pressAction()) QTimer::singleShot(0, widget(), press_);
    }

private:
    std::function<void()> press_;
};

// The board: a group of cells, in reading order, row by row. Not a table to
// assistive technology: Orca (43 and 48 alike) reads a whole row of a table,
// all eight cells, each time the focus enters a new row, and Orca 48 does so
// as soon as the cells say that they belong to one. Each cell names its row
// and column itself instead.
class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(Board *board) : QAccessibleWidget(board, QAccessible::Grouping) {}
    Board *board() const { return static_cast<Board *>(widget()); }
    int childCount() const override { return board()->rows() * board()->columns(); }
    QAccessibleInterface *child(int i) const override {
        if (i < 0 || i >= childCount()) return nullptr;
        return QAccessible::queryAccessibleInterface(board()->cell(i / board()->columns(), i % board()->columns()));
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? board()->index_of(child->object()) : -1;
    }
};

QAccessibleInterface *game_widgets(const QString &, QObject *object) {
    if (auto *cell = dynamic_cast<PictureCell *>(object)) {
        // A cell of the board is a cell to a screen reader, not a push button.
        const auto *board = dynamic_cast<Board *>(cell->parentWidget());
        const bool on_board = board && board->index_of(cell) >= 0;
        return new PressableAccessible(cell, on_board ? QAccessible::Cell : QAccessible::Button,
                                       [cell] { cell->click(); });
    }
    if (auto *board = dynamic_cast<Board *>(object)) return new BoardAccessible(board);
    if (auto *link = dynamic_cast<LinkLabel *>(object))
        return new PressableAccessible(link, QAccessible::Link, [link] { link->open(); });
    if (auto *strip = dynamic_cast<StatusStrip *>(object)) return new QAccessibleWidget(strip, QAccessible::StatusBar);
    if (auto *bar = dynamic_cast<TitleBar *>(object)) return new QAccessibleWidget(bar, QAccessible::TitleBar);
    if (auto *window = dynamic_cast<MenuWindow *>(object)) return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

}  // namespace

void install_accessibility() { QAccessible::installFactory(game_widgets); }

int finish(int status) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return status;
    std::fflush(nullptr);
    ::_exit(status);
}

void keep_mouse_moves(QWidget *control) { control->setAttribute(Qt::WA_NoMousePropagation); }

void set_colour(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
    QPalette pal = widget->palette();
    pal.setColor(role, colour);
    widget->setPalette(pal);
}

QLabel *make_label(QWidget *parent, const QString &text, QRect where, const QFont &font, const QColor *colour) {
    auto *label = new QLabel(parent);
    // Labels show their text as it is, never as markup: some come from the
    // store or from the player.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(where);
    label->setFont(font);
    if (colour) set_colour(label, QPalette::WindowText, *colour);
    keep_mouse_moves(label);
    return label;
}

}  // namespace widgets
