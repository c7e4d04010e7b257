// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace widgets {

// Tells a screen reader, as speech, something that has just happened (a card
// turned, a pair found, the pause), without renaming any control: the text
// comes as a passing description of the control that has the keyboard focus
// (or of the window, when no control has it), and the description is empty
// again at once. Costs nothing while no assistive technology listens.
void announce(QWidget *window, const QString &text);

// A window's caption, as a screen reader should hear it change.
void announce_caption(QWidget *window);

}  // namespace widgets
