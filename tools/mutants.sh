#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Applies one-line faults to a scratch copy of the tree, one at a time, and
# reports which tests catch each and how soon. A fault that no test catches,
# or that a test catches only by timing out, is a hole in the suite; the
# script then exits with status 1.
#   tools/mutants.sh [NAME...]     (every fault when none is named)
#   tools/mutants.sh --check       (only whether every fault still applies to
#                                   today's source; `make test` runs this)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --check ]; then
  # Each fault's original text must stand once in its file, or the fault
  # tests nothing any more: named, and the check fails.
  status=0
  fault() {
    if ! OLD=$3 perl -0777 -ne '$n += () = /\Q$ENV{OLD}\E/g; END { exit($n == 1 ? 0 : 1) }' "$top/$2"; then
      printf 'fault "%s": its text no longer stands once in %s\n' "$1" "$2"
      status=1
    fi
  }
  selected=()
  # shellcheck source=/dev/null
  . <(sed -n '/^selected=("\$@")$/,$p' "$0" | sed '1d; /^exit \$status$/d')
  [ $status = 0 ] && echo "every fault applies"
  exit $status
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git -C "$top" ls-files -z | (cd "$top" && xargs -0 cp --parents -t "$scratch")
cd "$scratch"
echo "building a scratch copy in $scratch ..." >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNIFO_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

status=0
printf '| fault | caught by | first failure after |\n|---|---|---|\n'

# The tests that fail on the build as it stands, of those the ctest options
# pick, one a line: name, seconds, and "time-out" for a test that ran out of
# time. The fault list's own check would fail on every fault applied here,
# and the package is built from a git clone, which the scratch copy is not.
failing() {
  # Lines like " 3/12 Test  #3: ui_tests ........***Failed    0.51 sec"
  ctest --test-dir build "$@" -E '^(fault_list|e2e_package)$' 2>&1 | awk '/Test +#[0-9]+:/ && !/Passed/ {
      for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9]+:$/) n = $(i + 1);
      print n, $(NF - 1), (/Timeout/ ? "time-out" : "") }' || true
}

# fault NAME FILE ORIGINAL FAULTY: the original text must stand in FILE once.
fault() {
  local name=$1 file=$2 old=$3 new=$4
  if [ ${#selected[@]} -gt 0 ] && ! printf '%s\n' "${selected[@]}" | grep -qxF "$name"; then return; fi
  cp "$file" "$file.orig"
  if ! OLD=$old NEW=$new perl -0777 -pi -e '$n += s/\Q$ENV{OLD}\E/$ENV{NEW}/g; END { exit($n == 1 ? 0 : 1) }' "$file"; then
    printf '| %s | not applied: the text does not stand once in %s | |\n' "$name" "$file"
    mv "$file.orig" "$file"
    touch "$file"
    status=1
    return
  fi
  if ! cmake --build build -j "$(nproc)" >/dev/null 2>&1; then
    printf '| %s | the build | |\n' "$name"
  else
    local caught names first
    # The long tests (a whole game heard through the screen reader, every
    # theme) only for a fault that the others let through.
    caught=$(failing --label-exclude 'system|long')
    [ -n "$caught" ] || caught=$(failing --label-regex long --label-exclude system)
    if [ -z "$caught" ]; then
      printf '| %s | **nothing** | |\n' "$name"
      status=1
    else
      names=$(printf '%s\n' "$caught" | awk '{printf "%s%s%s", sep, $1, ($3 ? " (time-out)" : ""); sep = ", "}')
      first=$(printf '%s\n' "$caught" | awk '$3 == "" {print $2}' | sort -n | head -1)
      printf '| %s | %s | %s |\n' "$name" "$names" "${first:+$first s}"
      [ -n "$first" ] || status=1  # caught only by running out of time
    fi
  fi
  mv "$file.orig" "$file"
  touch "$file"  # newer than the faulty build, so that the next build undoes it
}

selected=("$@")
fault "multiplier floor" game/game.cpp \
  'if (multiplicador_[primera_] > 1)' 'if (multiplicador_[primera_] >= 1)'
fault "qualifying test" game/game.cpp \
  'if (puntos_ > screen_.fifth_score())' 'if (puntos_ >= screen_.fifth_score())'
fault "deal over 39 cells" game/game.cpp \
  'random_.next() * kCells' 'random_.next() * (kCells - 1)'
fault "unstable sort" ranking/ranking.cpp \
  'if (table_.puntajes[j] > table_.puntajes[j - 1])' 'if (table_.puntajes[j] >= table_.puntajes[j - 1])'
fault "whole name stored" ranking/ranking.cpp \
  'nombre_[i] = rt::left_part(table_.nombres[i], kShownNameLength);' 'nombre_[i] = table_.nombres[i];'
fault "timer stop does nothing" runtime/qt/timer.cpp \
  'void QtTimer::stop() { timer_.stop(); }' 'void QtTimer::stop() {}'
fault "halves away from zero" runtime/text.cpp \
  'std::nearbyint(value)' 'std::round(value)'
fault "array bound off by one" runtime/int16.h \
  'if (i < 0 || i >= N)' 'if (i < 0 || i > N)'
fault "click refused before the flip-back" game/game.cpp \
  $'    if (Timer1_) Timer1_Timer();\n    if (!habilitado_ || !tapada_[Index]) return;' \
  $'    if (!habilitado_ || !tapada_[Index]) return;\n    if (Timer1_) Timer1_Timer();'
fault "time text truncated, not rounded" runtime/datetime.cpp \
  'std::llround(day_part * kMsPerDay)' 'static_cast<long long>(day_part * kMsPerDay)'
fault "pause leaves a failed turn up" game/game.cpp \
  $'clock_.now() - inicio_;\n        if (Timer1_) Timer1_Timer();' 'clock_.now() - inicio_;'
fault "key release unguarded" ui/form1.cpp \
  $'    rt::guarded([&] {\n        if (e->key() == Qt::Key_F10) game_.toggle_pause();\n        if (e->key() == Qt::Key_F2) deal();\n    });' \
  $'    [&] {\n        if (e->key() == Qt::Key_F10) game_.toggle_pause();\n        if (e->key() == Qt::Key_F2) deal();\n    }();'
fault "a lost release keeps a key down" ui/keyboard.cpp \
  'down_.remove(static_cast<const xcb_key_release_event_t *>(message)->detail);' ';'
fault "framed contents not moved below the bar" widgets/titlebar.cpp \
  'child->move(child->pos() + QPoint(frame.left(), frame.top()));' 'child->move(child->pos());'
fault "size held during a compositor's maximise" widgets/titlebar.cpp \
  '    follow_compositor_size(window);' ''
fault "our own bar where the compositor frames windows" widgets/titlebar.cpp \
  '    if (!on_wayland() || compositor_draws_frames()) return;' '    if (!on_wayland()) return;'
fault "keypad Enter repeats" ui/keyboard.cpp \
  'if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) return false;' \
  'if (k != Qt::Key_Return && k != Qt::Key_Space) return false;'
fault "a repeated key's twin kept by a read" runtime/qt/ini.cpp \
  'lines[place].raw = raw;  // the last value counts' 'lines.push_back({section, key, raw});  // the last value counts'
fault "clock ticks once a second" game/game.cpp \
  'Timer2_.set_interval(500);' 'Timer2_.set_interval(1000);'
fault "a second launch's busy cursor left on" ui/activation.cpp \
  'end_startup_feedback(window, token);' '(void)token;'
fault "the lock inherited by started programs" runtime/qt/system.cpp \
  'O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC' 'O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK'
fault "a revealed face unspoken" ui/announcer.cpp \
  $'        case Turn::first_card:\n            return say(face);' $'        case Turn::first_card:\n            return;'
fault "a refused key unheard" ui/announcer.cpp \
  '            return say(tr("ya está dada vuelta"));' '            return (void)tr("ya está dada vuelta");'
fault "the status key silent" ui/form1.cpp \
  '            return announcer_.status(lblpuntos_->text(), lbltime_->text());' '            return;'
fault "a turn-back unheard" ui/announcer.cpp \
  '    if (!waiting_.contains(both)) say(both);' ''
fault "the ranking's rows unspoken" ranking/frmrank.cpp \
  'widgets::announce(this, spoken_rows());' '(void)this;'
fault "an untrusted lock folder used" runtime/qt/system.cpp \
  'return is_private_folder(path) ? folder : QString();' 'return is_private_folder(path) || true ? folder : QString();'
fault "a launch waits on a busy game without end" runtime/qt/system.cpp \
  'if ((error != EAGAIN && error != EINTR) || waited.hasExpired(deadline_ms)) {' \
  'if (error != EAGAIN && error != EINTR) {'
fault "a planted lock turns the lock off" runtime/qt/system.cpp \
  '        refused << QStringLiteral("%1 (%2)")' $'        break;\n        refused << QStringLiteral("%1 (%2)")'
fault "another user's launch let through" runtime/qt/system.cpp \
  'if (peer_user(fd) != static_cast<long long>(::getuid())) {' 'if (false) {'
fault "a launch turned away while the channel is busy" runtime/qt/system.cpp \
  $'    while (static_cast<int>(peers_.size()) < kMaxPeers) {\n        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);\n        if (fd < 0) return;  // none left (or an error: the next one is tried at the next wake)\n        // Only a copy of the same user may bring the game forward.\n        if (peer_user(fd) != static_cast<long long>(::getuid())) {' \
  $'    for (;;) {\n        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);\n        if (fd < 0) return;\n        if (peer_user(fd) != static_cast<long long>(::getuid()) || static_cast<int>(peers_.size()) >= kMaxPeers) {'
fault "a launch that was not answered told as done" runtime/qt/system.cpp \
  'if (answer.startsWith("ok\n")) return {};' 'return {};'
fault "a launch socket that can't be made is not looked for elsewhere" runtime/qt/system.cpp \
  '    if (choice > kPrivateFolderChoices) return std::nullopt;' '    if (choice > 0) return std::nullopt;'
fault "a save over the file as it was read" runtime/qt/settings.cpp \
  $'    reread();\n    change();' '    change();'
fault "a stale file taken for the one read" runtime/qt/settings.cpp \
  'if (file.bytes && same_as_ && *file.bytes == *same_as_) {' 'if (file.bytes && same_as_) {'
fault "a link to a device written through" runtime/qt/settings.cpp \
  '    if (linked.refused) return result.failed(SaveStep::Link, 0);' ''
fault "a failed flush of the folder told as saved" runtime/qt/settings.cpp \
  '        result.failed(SaveStep::SyncFolder, errno);' '        result.ok = true;'
fault "a rewrite past the size read back" runtime/qt/settings.cpp \
  '    if (bytes.size() > kMaxFileSize) {' '    if (false) {'
fault "control characters kept in names" ranking/ranking.cpp \
  'else if (c.category() == QChar::Other_Control ||' 'else if (false &&'
fault "a release the server dropped keeps a key dead" ui/keyboard.cpp \
  'if (!down_.isEmpty()) forget_released_keys();' ';'
fault "the theme's palette under the designed colours" widgets/look.cpp \
  '        QPalette p;' '        QPalette p = QGuiApplication::palette(); return p;'
fault "the desktop's font in the fixed windows" widgets/look.cpp \
  'QFont game_font() { return QFont(QStringLiteral("Sans Serif"), 9); }' 'QFont game_font() { return QGuiApplication::font(); }'
fault "the desktop's style in the fixed windows" widgets/look.cpp \
  'GameStyle::GameStyle() : QProxyStyle(QStringLiteral("Fusion")) {}' 'GameStyle::GameStyle() {}'
fault "a window larger than the screen placed off it" widgets/look.cpp \
  'QPoint(std::max(0, (avail.width() - outer.width()) / 2), std::max(0, (avail.height() - outer.height()) / 2))' \
  'QPoint((avail.width() - outer.width()) / 2, (avail.height() - outer.height()) / 2)'
fault "the main window announced as a plain client" widgets/widgets.cpp \
  'return new QAccessibleWidget(window, QAccessible::Window);' 'return new QAccessibleWidget(window);'
fault "faces named by the whole chain of substitutes" widgets/look.cpp \
  'if (installed != families.end()) names = QStringList{*installed};' ';'
fault "a sound thread from the start" ui/sound.cpp \
  ': make_backend_(make_backend), state_(std::make_shared<State>()) {}' \
  ': make_backend_(make_backend), state_(std::make_shared<State>()), worker_(run, state_, make_backend) {}'
fault "a picture built from the wrong size" widgets/pictures.cpp \
  'if (p.size == device && resource == QLatin1String(p.resource)) {' 'if (resource == QLatin1String(p.resource)) {'
fault "the board's cells out of reading order" widgets/widgets.cpp \
  'return child ? board()->index_of(child->object()) : -1;' 'return -1;'
fault "the board's cells said as push buttons" widgets/widgets.cpp \
  'on_board ? QAccessible::Cell : QAccessible::Button' 'QAccessible::Button'
fault "Escape leaves the menu bar with the focus" widgets/widgets.cpp \
  '        if (menu_bar_->hasFocus()) {' '        if (false) {'
fault "the about link out of the keyboard's reach" ui/form3.cpp \
  '    label2_->set_keyboard_reachable();' ''
fault "a launch from a terminal unheard under Wayland" ui/activation.cpp \
  'if (!own.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", own);' ';'
fault "the limits lifted for every queued call on the wire" widgets/compositor_size.cpp \
  'QWindowPrivate::get(handle)->maximumSize = QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX);' \
  'handle->setMaximumSize(QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX));'
fault "game timers that may fire early" runtime/qt/timer.cpp \
  '    timer_.setTimerType(Qt::PreciseTimer);' ''
fault "the title bar's right click ignored" widgets/titlebar.cpp \
  '        show_window_menu(window_->windowHandle(), mapTo(window_, e->position().toPoint()));' ''
fault "dialogs not marked as such for mutter" widgets/titlebar.cpp \
  $'        follow_compositor_size(window);\n        place_as_dialog(window);' '        follow_compositor_size(window);'
fault "a screen reader's press answered only once done" widgets/widgets.cpp \
  'if (name == pressAction()) QTimer::singleShot(0, widget(), press_);' 'if (name == pressAction()) press_();'
fault "the designed palette kept from Qt's own dialogs" ui/app.cpp \
  '    QApplication::setPalette(widgets::game_palette());' ''
fault "windows left without their frame under Wayland" ui/app.cpp \
  '    widgets::frame_every_window();' ''
fault "menus closed by an arrow key under KWin 5" widgets/widgets.cpp \
  '        const bool in_the_gap = menu_switch_.elapsed() < 1000 && activePopupWidget();' '        const bool in_the_gap = false;'
fault "a pair's points unreported" game/game.cpp \
  '    if (events_) events_->points_scored(puntos_);' ''
exit $status
