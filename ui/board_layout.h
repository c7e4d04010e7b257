// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the board's cells stand, in pixels of the main window's client area
// (below its menu bar): the one description that the window, its tests and
// the tools share. Plain C++, so that anything can include it.

namespace ui::board {

inline constexpr int kRows = 5, kColumns = 8;
inline constexpr int kLeft = 16, kTop = 32;    // the top left of the first cell
inline constexpr int kPitch = 80, kSide = 56;  // from a cell to the next one; a cell's side
inline constexpr int kClientWidth = 649, kClientHeight = 494;

struct Place {
    int row, column;
    friend constexpr bool operator==(Place, Place) = default;
};

// Where cell i stands: the first 25 in rows of five, left to right; then down
// the sixth column, up the seventh and up the eighth.
constexpr Place place_of(int i) {
    if (i < 25) return {i / 5, i % 5};
    if (i < 30) return {i - 25, 5};
    if (i < 35) return {34 - i, 6};
    return {39 - i, 7};
}

// The cell at a place, or -1 off the board.
constexpr int cell_at(int row, int column) {
    for (int i = 0; i < kRows * kColumns; ++i)
        if (place_of(i) == Place{row, column}) return i;
    return -1;
}

constexpr int left_of(int column) { return kLeft + kPitch * column; }
constexpr int top_of(int row) { return kTop + kPitch * row; }
// The middle of cell i, from the client area's top left.
constexpr int centre_x(int i) { return left_of(place_of(i).column) + kSide / 2; }
constexpr int centre_y(int i) { return top_of(place_of(i).row) + kSide / 2; }

}  // namespace ui::board
