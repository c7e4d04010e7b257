// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

#include "runtime/error.h"
#include "ui/keyboard.h"

namespace ui {

// A message of the game: captioned "Nifo", with one "Aceptar" button, framed
// for the desktop, and modal to the whole program over the parent it has.
std::unique_ptr<QMessageBox> game_message(QMessageBox::Icon icon, const QString &text, QWidget *parent = nullptr);

// The message box that tells of a run-time error, captioned "Nifo".
std::unique_ptr<QMessageBox> error_box(const rt::RuntimeError &error);

// Shows a run-time error in a message box captioned "Nifo", writes it to
// stderr and ends the program with status 1.
[[noreturn]] void report_and_end(const rt::RuntimeError &error);

// Makes report_and_end what every guarded entry point calls on a run-time
// error. Needs the application object.
void install_error_report();

// The language for the desktop's settings, as every desktop program reads
// them: LANGUAGE (a list, first choice first) and then the locale of
// messages, the first set of LC_ALL, LC_MESSAGES and LANG. As gettext does,
// LANGUAGE counts only where that locale is not C or POSIX. The first
// language with a translation (translations/nifo_<code>.ts, built in), by
// its two-letter code; "es", the game's own Spanish, for es*, C, POSIX, no
// locale at all, or no language with a translation.
bool has_translation(const QString &code);
QString desktop_language(const QByteArray &language, const QByteArray &lc_all, const QByteArray &lc_messages,
                         const QByteArray &lang,
                         const std::function<bool(const QString &code)> &translated = has_translation);
// Every text of the game, and Qt's own (standard buttons, the text field's
// menu), in that language; the game's own Spanish needs no translation of its
// texts. Needs the application object.
void use_language(const QString &code);
// The same, for the desktop's language.
void install_translations();

// What the program sets up on its application object before its first
// window, in the one place that the program, its window tests and its probes
// all use, so that every one of them shows the game as the player sees it:
// the error report, the language (the desktop's, or the one named),
// accessibility, the keyboard, the program's names, the fonts, the style and
// the palette. The keyboard's filter lives as long as what it returns.
struct ProgramSetup {
    std::unique_ptr<HeldKeyFilter> keyboard;
};
[[nodiscard]] ProgramSetup set_up_program(const QString &language = {});

}  // namespace ui
