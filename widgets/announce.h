// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace widgets {

// Tells a screen reader, as speech, something that has just happened (a card
// turned, a pair found, the pause), without renaming any control. Qt 6.8 and
// later have an announcement event for it (read by Orca 48, Debian 13). Up to
// Qt 6.7 the text comes as a passing description of the control that has the
// keyboard focus (or of the window, when no control has it), and the
// description is empty again at once (read by Orca 43, Debian 12). Costs
// nothing while no assistive technology listens. Checked on Qt 6.4.2 and 6.8.2.
void announce(QWidget *window, const QString &text);

// Tells a screen reader again where the keyboard's focus is in the window,
// once no menu is open any more. Closing a menu that the mouse opened leaves
// the focus where it was, with no focus change that assistive technology
// sees, so Orca would still report the closed menu's item.
void retell_focus_after_menu(QWidget *window);

// Whether a screen reader hears the active window's new caption by itself.
// Qt 6.8 sends a caption change in the form that Orca reads (Orca 48 says
// "Nifo (En pausa)"); Qt 6.4 sends it in a form that Orca drops.
inline constexpr bool kCaptionChangesAreHeard = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

}  // namespace widgets
