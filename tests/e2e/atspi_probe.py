#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the running game through the accessibility tree, as a screen reader
does, and plays it with the keyboard alone.

    atspi_probe.py cells         the 40 cells' names, one a line
    atspi_probe.py status        the status strip's text
    atspi_probe.py reveal R C    frames cell (R, C) by arrows, presses Space,
                                 and prints the cell's name once it changes
    atspi_probe.py windows       the application's windows' names, one a line
    atspi_probe.py active        the name of its active window, if any
    atspi_probe.py texts TITLE   every text shown in its window captioned
                                 TITLE: "x y width height<TAB>text" a line,
                                 on the screen (the cells' names excepted)
    atspi_probe.py play          a whole game, learning the faces from the
                                 names; prints the total that the end-of-game
                                 message shows and the total the rules give
    atspi_probe.py play actions  the same by the controls' own actions, as a
                                 screen reader's commands do, with no key
    atspi_probe.py press TITLE NAME [opens-modal]
                                 does the action of the control NAME in the
                                 window captioned TITLE (a button, a menu item;
                                 one that opens a modal window is not waited for)
    atspi_probe.py type TITLE TEXT
                                 puts TEXT in the text field of that window
    atspi_probe.py menus         each menu open on the screen: its items'
                                 names joined by "|", one menu a line
"""
import os
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

ROLE = Atspi.Role


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    fail("timed out waiting for " + what)


def application():
    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            # GTK, loaded by a platform theme, can register a second "nifo"
            if app is not None and app.get_name() == "nifo" and app.get_toolkit_name() == "Qt":
                return app
        return None

    return wait_for("the application nifo on the accessibility bus", find, 20)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def fresh_name(node):
    node.clear_cache()
    return node.get_name() or ""


# A cell's name, in Spanish or in English.
CELL = re.compile(r"^(?:Fila|Row) (\d), (?:columna|column) (\d): (.*)$")


# The board's cells: table cells, in a group named for the board.
def cells(app):
    found = {}
    for node in descendants(app):
        if node.get_role() == ROLE.TABLE_CELL:
            m = CELL.match(fresh_name(node))
            if m:
                found[(int(m.group(1)), int(m.group(2)))] = node
    return found


def state(node):
    m = CELL.match(fresh_name(node))
    return m.group(3) if m else ""


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "20", *names], check=True)


def focus_game():
    own = os.environ.get("NIFO_FOCUS_WINDOW")  # a compositor's window, under Wayland
    if own:
        subprocess.run(["xdotool", "windowfocus", "--sync", own], check=True)
        return
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Nifo$"],
                         capture_output=True, text=True, timeout=20).stdout.split()
    if not out:
        fail("no window captioned Nifo")
    subprocess.run(["xdotool", "windowfocus", "--sync", out[0]], check=True)


def has_actions(node):
    try:
        return Atspi.Action.get_n_actions(node) > 0
    except Exception:  # not an action at all
        return False


def act(node, what, opens_modal=False):
    if node is None or not has_actions(node):
        fail("nothing to do with " + what)
    if opens_modal:
        # Qt's menu items answer once the command is done, and a command that
        # opens a modal window is done when it closes: no answer is awaited.
        Atspi.set_timeout(500, -1)
    try:
        Atspi.Action.do_action(node, 0)
    except GLib.Error:
        if not opens_modal:
            raise


def windows_of(app, title):
    """The shown windows captioned TITLE (the main window and a message can
    share one)."""
    found = []
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and fresh_name(window) == title and \
                window.get_state_set().contains(Atspi.StateType.SHOWING):
            found.append(window)
    return found


def control(app, title, name):
    def find():
        for window in windows_of(app, title):
            for node in descendants(window):
                if fresh_name(node).replace("&", "") == name and has_actions(node):
                    return node
        return None

    return wait_for("%s in %s" % (name, title), find)


class Player:
    """Moves the focus frame by arrows and reveals cells with Space; or, by
    actions, presses the cells as a screen reader's command does."""

    def __init__(self, grid, by_actions=False):
        self.grid = grid
        self.at = None
        self.by_actions = by_actions

    def go(self, row, column):
        if self.at is None:
            keys("Right")  # the first arrow shows the frame on the top-left cell
            self.at = (1, 1)
        dr, dc = row - self.at[0], column - self.at[1]
        moves = (["Down"] * dr if dr > 0 else ["Up"] * -dr) + (["Right"] * dc if dc > 0 else ["Left"] * -dc)
        if moves:
            keys(*moves)
        self.at = (row, column)

    def reveal(self, row, column):
        node = self.grid[(row, column)]
        if self.by_actions:
            act(node, "cell %d, %d" % (row, column))
        else:
            self.go(row, column)
            keys("space")
        face = wait_for("cell %d, %d to show its face" % (row, column),
                        lambda: (lambda s: s if s and s != "tapada" else None)(state(node)))
        return face.split(",")[0]


def play(app, by_actions=False):
    grid = cells(app)
    if len(grid) != 40:
        fail("%d cells in the tree" % len(grid))
    if by_actions:
        act(control(app, "Nifo", "Nuevo Juego (F2)"), "the new game command")
    else:
        focus_game()
        keys("F2")
    player = Player(grid, by_actions)
    order = sorted(grid)
    multiplier = {cell: 4 for cell in order}
    total = 0
    failed = None  # the two cells of a failed turn, turned back at the next reveal

    def turn(a, b):
        nonlocal total, failed
        if failed:  # the next reveal settles it first, as a click does
            for cell in failed:
                multiplier[cell] = max(1, multiplier[cell] - 1)
            failed = None
        fa = player.reveal(*a)
        fb = player.reveal(*b)
        if fa == fb:
            total += 50 * (multiplier[a] + multiplier[b])
            for cell in (a, b):
                if not state(grid[cell]).endswith("par encontrado"):
                    fail("a found pair's name does not say so: " + fresh_name(grid[cell]))
            return fa, fb, True
        failed = (a, b)
        return fa, fb, False

    seen = {}
    found = set()
    for k in range(20):
        a, b = order[2 * k], order[2 * k + 1]
        fa, fb, pair = turn(a, b)
        seen.setdefault(fa, []).append(a)
        seen.setdefault(fb, []).append(b)
        if pair:
            found.add(fa)
    for face, places in seen.items():
        if face in found:
            continue
        if len(places) != 2:
            fail("face %s seen %d times" % (face, len(places)))
        turn(places[0], places[1])

    def message():
        for node in descendants(app):
            text = fresh_name(node)
            if text.startswith("Fin del Juego puntaje total: "):
                return text
        return None

    shown = wait_for("the end-of-game message", message)
    print("shown %s" % shown.split(": ")[1])
    print("rules %d" % total)


def texts(app, title):
    def window():  # the active one, where two share the caption
        shown = []
        for i in range(app.get_child_count()):
            w = app.get_child_at_index(i)
            if w is not None and fresh_name(w) == title and w.get_state_set().contains(Atspi.StateType.SHOWING):
                shown.append(w)
        active = [w for w in shown if w.get_state_set().contains(Atspi.StateType.ACTIVE)]
        return (active or shown or [None])[0]

    shown = wait_for("a window captioned " + title, window)
    for node in descendants(shown):
        if not node.get_state_set().contains(Atspi.StateType.SHOWING) or CELL.match(fresh_name(node)):
            continue
        text = fresh_name(node)
        if node.get_role() in (ROLE.TEXT, ROLE.ENTRY, ROLE.PASSWORD_TEXT):
            text = Atspi.Text.get_text(node, 0, -1) or ""
        if not text.strip():
            continue
        box = node.get_extents(Atspi.CoordType.SCREEN)
        if box.width > 0 and box.height > 0:
            print("%d %d %d %d\t%s" % (box.x, box.y, box.width, box.height, text.replace("\n", " ")))


def main():
    if len(sys.argv) < 2:
        fail(__doc__)
    app = application()
    command = sys.argv[1]
    if command == "cells":
        grid = cells(app)
        for place in sorted(grid):
            print(fresh_name(grid[place]))
    elif command == "status":
        bars = [n for n in descendants(app) if n.get_role() == ROLE.STATUS_BAR]
        if not bars:
            fail("no status bar in the tree")
        print(fresh_name(bars[0]))
    elif command == "reveal":
        grid = cells(app)
        focus_game()
        player = Player(grid)
        row, column = int(sys.argv[2]), int(sys.argv[3])
        player.reveal(row, column)
        print(fresh_name(grid[(row, column)]))
    elif command == "windows":
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is not None:
                print(fresh_name(window))
    elif command == "menus":
        # Qt lists its menus under the menu bar's items, not as windows.
        for menu in descendants(app):
            if menu.get_role() == ROLE.POPUP_MENU and menu.get_state_set().contains(Atspi.StateType.SHOWING):
                items = (menu.get_child_at_index(i) for i in range(menu.get_child_count()))
                print("|".join(fresh_name(item).replace("&", "") for item in items
                               if item is not None and item.get_role() != ROLE.SEPARATOR))
    elif command == "active":
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is not None and window.get_state_set().contains(Atspi.StateType.ACTIVE):
                print(fresh_name(window))
    elif command == "texts":
        texts(app, sys.argv[2])
    elif command == "play":
        play(app, sys.argv[2:] == ["actions"])
    elif command == "press":
        act(control(app, sys.argv[2], sys.argv[3]), sys.argv[3], sys.argv[4:] == ["opens-modal"])
    elif command == "type":
        def field():
            for window in windows_of(app, sys.argv[2]):
                for node in descendants(window):
                    if node.get_role() in (ROLE.ENTRY, ROLE.TEXT) and \
                            node.get_state_set().contains(Atspi.StateType.EDITABLE):
                        return node
            return None

        Atspi.EditableText.set_text_contents(wait_for("a text field in " + sys.argv[2], field), sys.argv[3])
    else:
        fail(__doc__)


main()
