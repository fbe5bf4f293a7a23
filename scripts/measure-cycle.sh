#!/bin/bash
# Measures one level cycle of a thousand objects whose "process" handler is
# set(x, x + 1) (the object_functions_set_cycle benchmark) in a Release build:
# the time per cycle from a plain run, then instructions per cycle under
# callgrind (repeatable on a shared machine).
# Usage: scripts/measure-cycle.sh [build-dir] [cycles of the timed pass]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
timed=${2:-10000}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${JOBS:-6}" --target quillby_selftests >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
name=object_functions_set_cycle

cd sample
# The runner grows its passes tenfold up to the cap; the last pass is reported.
QUILLBY_BENCHMARK_ITERATIONS=$timed SDL_AUDIODRIVER=dummy "../$build/quillby_selftests" "--benchmarks=$name" 2>&1 |
	grep '^BENCH'

# Instructions inside level::process only (the benchmark's own loop and the
# level's set-up stay out), over every cycle run: the warm-up cycle and the
# passes of 10 and 100.
SDL_AUDIODRIVER=dummy QUILLBY_BENCHMARK_ITERATIONS=100 valgrind --tool=callgrind \
	--callgrind-out-file="$out/cycle.cg" --collect-atstart=no --toggle-collect='level::process()' \
	"../$build/quillby_selftests" "--benchmarks=$name" >"$out/cycle.log" 2>&1
last=$(sed -n 's/^BENCH .*: \([0-9]*\) iterations.*/\1/p' "$out/cycle.log")
cycles=$(awk -v last="$last" 'BEGIN { t = 1; for (n = 10; n <= last; n *= 10) t += n; print t }')
ir=$(sed -n 's/^summary: //p' "$out/cycle.cg")
awk -v ir="$ir" -v c="$cycles" 'BEGIN { printf "callgrind %s: %.0f instructions per cycle (%d cycles)\n", "'"$name"'", ir / c, c }'
if [ -n "${SHOW_PROFILE:-}" ]; then
	callgrind_annotate --inclusive=yes "$out/cycle.cg" 2>/dev/null | sed -n '/file:function/,$p' | head -"$SHOW_PROFILE"
fi
