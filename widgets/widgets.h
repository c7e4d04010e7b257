// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;

namespace widgets {

// The program's application object. It differs from Qt's in one moment:
// under Wayland, the arrow key that moves from one menu of a bar to the next
// closes the old menu, whose surface had the keyboard. KWin 5.27 hands the
// keyboard to the new menu only with the next key, and Qt 6.4 reads the gap
// as the whole program losing the focus: it closes every menu, the new one
// too. That one deactivation is not the player leaving, and closes nothing.
// (Checked with Qt 6.4.2 and KWin 5.27.5; Qt 6.8.2 under KWin 6.3 and mutter
// keep the new menu open by themselves.)
class Application : public QApplication {
public:
    Application(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *e) override;

private:
    QElapsedTimer menu_switch_;  // since the arrow key that left a bar's menu
};

// A window with a menu bar above one client area, in a plain column: what a
// fixed main window needs of QMainWindow, without the docks, toolbars and
// status bar behind it, whose code alone is half a megabyte of memory at
// start. Screen readers see it as a window.
class MenuWindow : public QWidget {
public:
    explicit MenuWindow(QWidget *parent = nullptr);
    QMenuBar *menuBar() const { return menu_bar_; }
    // A menu of the bar. Escape in it goes back to the window's contents at
    // once (not to the bar, as Qt has it), and a screen reader is told where
    // the focus is then.
    QMenu *addMenu(const QString &title);
    // The client area; the window takes its size, menu bar added, and keeps it.
    void setCentralWidget(QWidget *client);
    QWidget *centralWidget() const { return client_; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QMenuBar *menu_bar_;
    QWidget *client_ = nullptr;
};

// A picture control that draws the picture it refers to, filling itself. It
// holds a reference only: giving it a picture copies and decodes nothing.
// Screen readers see it as a button.
class PictureCell : public QWidget {
public:
    explicit PictureCell(QWidget *parent = nullptr);
    void set_picture(const QPixmap *picture);
    const QPixmap *picture() const { return picture_; }
    // Runs on a click: a press and a release over the cell, or a screen
    // reader's press.
    std::function<void()> on_click;
    void click();
    // The keyboard's focus frame, drawn over the picture's edge in black and
    // white, so that one of the two stands out on any picture.
    void set_framed(bool on);
    bool framed() const { return framed_; }
    static constexpr int kFrameWidth = 2;  // each of the two rings
    // What a screen reader reads as the cell's name. A change is told to it
    // at once, but for the cell that has the focus: the window says what
    // happened there itself, and from Qt 6.8 on Orca would read the focused
    // cell's new name too, so every turned card would be heard twice. That
    // cell's change is told once the focus has left it, when the screen
    // reader no longer reads it aloud but forgets the name it had kept.
    void set_name(const QString &name);
    const QString &name() const { return name_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void tell_name();
    const QPixmap *picture_ = nullptr;
    bool pressed_ = false;
    bool framed_ = false;
    QString name_;
    bool name_untold_ = false;
};

// A strip docked along the bottom of a window that text is printed into, line
// after line from the top left corner; it keeps its text and repaints itself.
class StatusStrip : public QWidget {
public:
    explicit StatusStrip(QWidget *parent = nullptr);
    void clear();
    void print(const QString &text);  // also what a screen reader reads
    const QStringList &printed() const { return lines_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList lines_;
};

// Opens web addresses; tests put a recorder in its place.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const QString &address) = 0;
};

// The user's default browser, without waiting for it.
class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const QString &address) override;
};

// The web link: underlined while the mouse has last moved over it, plain again
// once it moves over its window's bare surface; a click opens "http://" and the
// label's text.
class LinkLabel : public QLabel {
public:
    LinkLabel(LinkOpener &opener, QWidget *parent = nullptr);
    bool underlined() const { return font().underline(); }
    // Called by the window when the mouse moves over its bare surface.
    void mouse_over_window();
    // Opens "http://" and the label's text, as a click does.
    void open();
    // Reached by Tab, and opened by Enter or Space, with a focus ring.
    void set_keyboard_reachable();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void set_underlined(bool on);
    LinkOpener &opener_;
    bool pressed_ = false;
};

// The bare surface of a window: reports mouse moves that no control took.
class Surface : public QWidget {
public:
    explicit Surface(QWidget *parent = nullptr);
    std::function<void()> on_mouse_move;
    std::function<void()> on_mouse_press;

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
};

// The board: a surface whose picture cells stand in a grid of rows and
// columns. Screen readers see it as a group of cells, in reading order.
class Board : public Surface {
public:
    Board(int rows, int columns, QWidget *parent = nullptr);
    // Puts a cell, a child of the board, at its place in the grid.
    void place(int row, int column, PictureCell *cell);
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    PictureCell *cell(int row, int column) const;
    // The cell's place in reading order (row by row), or -1.
    int index_of(const QObject *cell) const;

private:
    int rows_, columns_;
    std::vector<PictureCell *> cells_;
};

// Gives screen readers the roles of the widgets above: the cells are buttons,
// or cells on a board, the status strip a status bar that reads its text, the web links links.
// Costs nothing until an assistive technology asks.
void install_accessibility();

// The status to end the program with, once its own objects are gone and
// only the application object is left. Under Wayland the program ends here,
// without taking the platform apart: Qt 6.8.2's Wayland client can hang
// there (~QWaylandDisplay waits for its event thread, which waits in
// wl_display_read_events for a read that never comes), seen about once in
// five exits under mutter 48 on a loaded machine. The compositor drops a
// client that ends. Checked on Qt 6.4.2 and 6.8.2.
int finish(int status);

// Sets one colour of a widget's palette.
void set_colour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);

// A label of a fixed window: its text, place and font, and optionally its text
// colour. It keeps its mouse moves to itself, as the controls of these windows do.
QLabel *make_label(QWidget *parent, const QString &text, QRect where, const QFont &font,
                   const QColor *colour = nullptr);

// Keeps a control's mouse moves to itself, as a control of its own would,
// instead of passing them on to the surface below it.
void keep_mouse_moves(QWidget *control);

}  // namespace widgets
