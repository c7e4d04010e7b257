#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Side-by-side measurements of the game against the bare Qt reference window,
# in one run on one X server and one private session bus: start-up to the
# first painted window (wall clock, CPU time, instructions), peak memory, the
# first frame against the README's picture, CPU and wake-ups while idle, and
# the game core's own costs.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
# One session bus for both programs, so that neither starts one of its own.
if [ -z "${NIFO_BENCH_BUS:-}" ]; then exec env NIFO_BENCH_BUS=1 dbus-run-session -- "$0" "$@"; fi
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The server picks its display number and tells it.
exec 3> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 >/dev/null 2>&1 &
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb

fw=$build/bench/first_window
game=$build/app/nifo
ref=$build/bench/reference

echo "== start-up to the first shown window"
echo "-- whole runs of first_window (start, wait for the first painted window, kill), hyperfine"
hyperfine -N -w 3 -r 30 --export-markdown "$work/startup.md" "$fw $ref" "$fw $game" >/dev/null
cat "$work/startup.md"

echo
echo "-- paired runs, medians of 31: window mapped, window painted, CPU time by then (ms, all threads, ended ones"
echo "   included); resident memory then and peak memory 500 ms later (KiB); threads at the paint;"
echo "   the ratio row is the median of the 31 paired ratios"
for _ in $(seq 31); do
  r=$("$fw" --linger 500 "$ref")
  g=$("$fw" --linger 500 "$game")
  echo "$r $g"
done | awk '{print $1, $3, $7, $9, $5, $11, $13, $15, $19, $21, $17, $23}' > "$work/pairs"
median() { awk -v c="$1" '{print $c}' "$work/pairs" | sort -n | sed -n 16p; }
ratio() { awk -v g="$1" -v r="$2" '{printf "%.4f\n", $g / $r}' "$work/pairs" | sort -n | sed -n 16p | awk '{printf "%.2f", $1}'; }
printf "%-10s %10s %10s %10s %14s %12s %8s\n" "" mapped painted "CPU" "KiB at paint" "peak KiB" threads
printf "%-10s %10s %10s %10s %14s %12s %8s\n" reference "$(median 1)" "$(median 2)" "$(median 3)" "$(median 4)" "$(median 5)" "$(median 6)"
printf "%-10s %10s %10s %10s %14s %12s %8s\n" game "$(median 7)" "$(median 8)" "$(median 9)" "$(median 10)" "$(median 11)" "$(median 12)"
printf "%-10s %10s %10s %10s %14s %12s\n" ratio "$(ratio 7 1)" "$(ratio 8 2)" "$(ratio 9 3)" "$(ratio 10 4)" "$(ratio 11 5)"

echo
echo "== instructions to the first paint (callgrind; copies that end there), medians of 3 alternated runs"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$1" >/dev/null 2>&1 || true
  awk '/^(summary|totals):/ {print $2; exit}' "$work/cg"
}
for _ in 1 2 3; do
  echo "$(instructions "$build/bench/reference_first_paint") $(instructions "$build/app/nifo_first_paint")"
done > "$work/instructions"
ir_ref=$(awk '{print $1}' "$work/instructions" | sort -n | sed -n 2p)
ir_game=$(awk '{print $2}' "$work/instructions" | sort -n | sed -n 2p)
awk -v r="$ir_ref" -v g="$ir_game" 'BEGIN {
  printf "reference %.1f M, game %.1f M, ratio %.2f\n", r / 1e6, g / 1e6, g / r }'

echo
echo "== the first frame against the settled window, and against docs/inicio.png"
echo "   (the screenshot is made with Debian 12's Liberation fonts; other fonts differ there, not here)"
"$game" >/dev/null 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --name '^Nifo$' | head -1)
sleep 0.5
import -window "$win" "$work/first.png"
sleep 2
import -window "$win" "$work/settled.png"
kill $pid; wait $pid 2>/dev/null || true
settled=$(compare -metric AE "$work/first.png" "$work/settled.png" null: 2>&1 || true)
documented=$(compare -metric AE "$work/first.png" "$top/docs/inicio.png" null: 2>&1 || true)
echo "pixels that differ: from the settled window $settled, from docs/inicio.png $documented"

echo
echo "== idle for 10 s with no game running (all threads)"
idle() {
  "$1" >/dev/null 2>&1 & local pid=$!
  sleep 2
  local t0 c0 t1 c1
  t0=$(awk '{print $14+$15}' /proc/$pid/stat)
  c0=$(cat /proc/$pid/task/*/status | awk '/ctxt_switches/{s+=$2} END{print s}')
  sleep 10
  t1=$(awk '{print $14+$15}' /proc/$pid/stat)
  c1=$(cat /proc/$pid/task/*/status | awk '/ctxt_switches/{s+=$2} END{print s}')
  kill $pid; wait $pid 2>/dev/null || true
  echo "$(basename "$1"): CPU ticks $((t1 - t0)), context switches $((c1 - c0))"
}
idle "$ref"
idle "$game"

echo
echo "== the game core (Google Benchmark)"
"$build/bench/game_bench" --benchmark_min_time=0.5

echo
echo "== the ranking's store: load and save of 1 MiB stores of each shape (Google Benchmark)"
"$build/bench/store_bench" --benchmark_min_time=0.5
