// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's windows have fixed sizes. Under X11 the window manager frames
// them and honours that. On a Wayland desktop the toolkit draws the frame
// itself, and its frame always has a maximise button: a fixed window can't
// take the size that the compositor then orders, and a strict compositor ends
// the program for it. There the windows go without the toolkit's frame and
// carry this title bar instead: the caption, a minimise button where the
// window has one, a close button, and a drag that the compositor turns into a
// move. Nothing on it maximises or resizes; what a compositor's own maximise
// does to such a window is in compositor_size.h.
#include <QAbstractButton>
#include <QWidget>

namespace widgets {

class TitleBar : public QWidget {
public:
    static constexpr int kHeight = 30;
    static constexpr int kBorder = 1;

    explicit TitleBar(QWidget *window);
    QString caption() const;
    QAbstractButton *minimise_button() const { return minimise_; }  // null where the window has none
    QAbstractButton *close_button() const { return close_; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void paint_border();
    QWidget *window_;
    QAbstractButton *minimise_ = nullptr;
    QAbstractButton *close_ = nullptr;
};

// Whether the Wayland compositor frames windows itself (it offers server-side
// decorations, as KWin does). There the windows take its frame, with its
// shadow and its window menu, like every other program: a fixed window gets
// no maximise button from it.
bool compositor_draws_frames();

// Lets a compositor that centres only dialogs over their parent (mutter
// before 46) know that the window, when shown modal over a parent, is one.
void place_as_dialog(QWidget *window);

// Asks the Wayland compositor for its window menu at a point of the window,
// for the press being handled; false where it could not be asked.
bool show_window_menu(QWindow *window, QPoint at);

// An activation token asked of the Wayland compositor for the program named,
// with nothing behind it: activating a window by it asks for the player's
// attention. Empty where the compositor offers no activation.
QByteArray activation_token(const QString &app_id);

// Shows the program's icon in the title bar and the task switcher of every
// top-level window and dialog, on a Wayland compositor that takes icons from
// the program (xdg_toplevel_icon_v1; KWin from 6.1): there a copy run from
// its build folder, with no desktop entry installed, shows it too. A dialog
// shows its parent's icon. Elsewhere does nothing. Needs the application
// object.
void show_icon_in_every_window();

// Gives every top-level window and dialog of the program a title bar of its
// own, where the toolkit would frame it, on a Wayland compositor that draws
// no frames (mutter, weston; see above); elsewhere does nothing. Each window
// is framed once, when it is first polished (before it is first shown or
// sized): no window has to ask for it. Needs the application object.
void frame_every_window();

// The same, whatever the platform. The window loses the toolkit's frame; its
// contents move down and in by the bar and the border, and a fixed size grows
// by as much. A window without a layout should paint from contentsRect().
TitleBar *add_title_bar(QWidget *window);

}  // namespace widgets
