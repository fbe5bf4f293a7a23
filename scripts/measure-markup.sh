#!/bin/bash
# Measures the markup parser, writer and tree (scripts/measure_markup.cpp) and
# the formula benchmarks in a Release build: counts and times in one plain run,
# then instructions under callgrind (repeatable on a shared machine).
# Usage: scripts/measure-markup.sh [build-dir] [markup|formula|all]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
what=${2:-all}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${JOBS:-6}" --target measure_markup quillby_selftests >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if [ "$what" != formula ]; then
	"$build/measure_markup" 20000 5 | tee "$out/plain"
	bytes=$(sed -n 's/^document: \([0-9]*\) bytes.*/\1/p' "$out/plain")
	valgrind --tool=callgrind --callgrind-out-file="$out/markup.cg" --collect-atstart=no \
		--toggle-collect='*measured_parse*' --toggle-collect='*measured_write*' \
		--toggle-collect='*measured_free*' "$build/measure_markup" 20000 0 >/dev/null 2>&1
	callgrind_annotate --inclusive=yes "$out/markup.cg" 2>/dev/null | grep -E 'measured_(parse|write|free)' |
		sed -E 's/^ *([0-9,]+).*measured_([a-z]+).*/\2 \1/' | tr -d , |
		awk -v bytes="$bytes" '{ printf "callgrind %s: %d instructions, %.1f per input byte\n", $1, $2, $2 / bytes }'
fi

if [ "$what" != markup ]; then
	# Instructions inside formula::execute (every evaluation, warm-up and
	# every pass, without the benchmark's own loop) over the evaluations it
	# made: 1 + 10 + ... + the last pass's count. The benchmark runner itself
	# is not a usable toggle: its calls are not seen as entries in a Release build.
	# (None of these formulas runs another, which would toggle the count off.)
	cd sample
	for name in "formula integer" "formula where" "formula add" "formula arithmetic" "formula read_input" \
		"formula read_input_sub" "formula array" "formula array_str" "formula string" \
		"formula null_function" "formula if_function" formula_add formula_if; do
		SDL_AUDIODRIVER=dummy valgrind --tool=callgrind --callgrind-out-file="$out/f.cg" --collect-atstart=no \
			--toggle-collect='game_logic::formula::execute(game_logic::formula_callable const&) const' \
			"../$build/quillby_selftests" "--benchmarks=$name" >"$out/f.log" 2>&1
		last=$(sed -n 's/^BENCH .*: \([0-9]*\) iterations.*/\1/p' "$out/f.log")
		total=$(awk -v last="$last" 'BEGIN { t = 1; for (n = 10; n <= last; n *= 10) t += n; print t }')
		ir=$(sed -n 's/^summary: //p' "$out/f.cg")
		awk -v name="$name" -v ir="$ir" -v t="$total" 'BEGIN { printf "callgrind %-24s %.0f instructions per evaluation (%d evaluations)\n", name ":", ir / t, t }'
	done
fi
