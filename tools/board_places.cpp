// SPDX-License-Identifier: GPL-3.0-or-later
// Prints where the board's cells stand, for the tools that click them:
// "client_height H", then "i x y" a line, the middle of cell i from the top
// left of the main window's client area.
#include <cstdio>

#include "ui/board_layout.h"

int main() {
    std::printf("client_height %d\n", ui::board::kClientHeight);
    for (int i = 0; i < ui::board::kRows * ui::board::kColumns; ++i)
        std::printf("%d %d %d\n", i, ui::board::centre_x(i), ui::board::centre_y(i));
}
