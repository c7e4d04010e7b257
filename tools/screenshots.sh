#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots of the real program under Xvfb:
#   docs/inicio.png   the window right after start
#   docs/partida.png  a game in progress with some pairs found
#   docs/pausa.png    the same game paused
#   docs/ranking.png, docs/acerca.png  the ranking and about windows
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
out=docs
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$out"
# The server picks its display number and tells it.
exec 3> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 >/dev/null 2>&1 &
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")

"$build/app/nifo" &
win=$(xdotool search --sync --onlyvisible --name '^Nifo$' | head -1)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
# Cell index to the centre of its place on the screen, as the game lays it out.
declare -A cx cy
while read -r i x y; do
  if [ "$i" = client_height ]; then top=$((Y + HEIGHT - x)); continue; fi
  cx[$i]=$((X + x)); cy[$i]=$((top + y))
done < <("$build/tests/board_places")
click() { xdotool mousemove "${cx[$1]}" "${cy[$1]}" click 1; }
face() { import -window root -crop "40x40+$((cx[$1] - 20))+$((cy[$1] - 20))" -depth 8 rgb:- | md5sum | cut -c1-32; }

import -window "$win" "$out/inicio.png"
xdotool key F2
sleep 0.3
declare -A seen
for k in $(seq 0 19); do
  a=$((2 * k)); b=$((2 * k + 1))
  click $a; click $b; sleep 0.15
  fa=$(face $a); fb=$(face $b)
  seen[$fa]="${seen[$fa]:-} $a"; seen[$fb]="${seen[$fb]:-} $b"
done
sleep 1.6
# Find seven pairs, then turn one more card face up.
n=0
for f in "${!seen[@]}"; do
  read -r p q <<<"${seen[$f]}"
  [ -n "${q:-}" ] || continue
  click "$p"; click "$q"; sleep 0.1
  n=$((n + 1)); [ $n -lt 7 ] || break
done
sleep 2.2
import -window "$win" "$out/partida.png"
xdotool key F10
sleep 0.2
import -window "$win" "$out/pausa.png"
xdotool key F10

# The ranking window, from the menu.
xdotool mousemove $((X + 20)) $((Y + (HEIGHT - 494) / 2)) click 1; sleep 0.3; xdotool key Down Down Return
rank=$(xdotool search --sync --onlyvisible --name '^Ranking$' | head -1); sleep 0.3
import -window "$rank" "$out/ranking.png"
xdotool key Return; sleep 0.3
# The about window.
xdotool mousemove $((X + 75)) $((Y + (HEIGHT - 494) / 2)) click 1; sleep 0.3; xdotool key Down Return
about=$(xdotool search --sync --onlyvisible --name '^Acerca de Nifo$' | head -1); sleep 0.3
import -window "$about" "$out/acerca.png"
echo "screenshots written to $out/"
