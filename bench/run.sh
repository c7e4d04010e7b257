#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Side-by-side measurements of the game against the bare Qt reference window,
# in one run on one X server: start-up to the first shown window, peak memory,
# CPU and wake-ups while idle, and the game core's own costs.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
display=:$((200 + $$ % 300))
Xvfb "$display" -nolisten tcp -noreset -screen 0 1024x768x24 >/dev/null 2>&1 &
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

fw=$build/bench/first_window
game=$build/app/nifo
ref=$build/bench/reference

echo "== start-up to the first shown window"
echo "-- whole runs of first_window (start, wait for the first painted window, kill), hyperfine"
hyperfine -N -w 3 -r 30 --prepare "rm -f $XDG_RUNTIME_DIR/nifo.lock" --export-markdown "$work/startup.md" \
  "$fw $ref" "$fw $game" >/dev/null
cat "$work/startup.md"

echo
echo "-- paired runs, medians of 31: window mapped, window painted (ms); peak memory 500 ms later (KiB)"
for _ in $(seq 31); do
  rm -f "$XDG_RUNTIME_DIR/nifo.lock"; r=$("$fw" --linger 500 "$ref")
  rm -f "$XDG_RUNTIME_DIR/nifo.lock"; g=$("$fw" --linger 500 "$game")
  echo "$r $g"
done | awk '{print $1, $3, $5, $7, $9, $11}' > "$work/pairs"
median() { awk -v c="$1" '{print $c}' "$work/pairs" | sort -n | sed -n 16p; }
printf "%-10s %10s %10s %12s\n" "" mapped painted "peak KiB"
printf "%-10s %10s %10s %12s\n" reference "$(median 1)" "$(median 2)" "$(median 3)"
printf "%-10s %10s %10s %12s\n" game "$(median 4)" "$(median 5)" "$(median 6)"
printf "%-10s %10s %10s %12s\n" ratio \
  "$(awk -v a="$(median 4)" -v b="$(median 1)" 'BEGIN{printf "%.2f", a/b}')" \
  "$(awk -v a="$(median 5)" -v b="$(median 2)" 'BEGIN{printf "%.2f", a/b}')" \
  "$(awk -v a="$(median 6)" -v b="$(median 3)" 'BEGIN{printf "%.2f", a/b}')"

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
