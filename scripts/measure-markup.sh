#!/bin/bash
# Measures the markup parser, writer and tree (scripts/measure_markup.cpp) and
# the formula benchmarks in a Release build: counts and times in one plain run,
# then instructions under callgrind (repeatable on a shared machine).
# Usage: scripts/measure-markup.sh [build-dir] [markup|formula|all]
# The build folder may be given relative to the current directory or absolute;
# by default it is build-release at the top of the tree.
set -euo pipefail
me=$(basename "$0")
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
what=${2:-all}
case $what in
markup | formula | all) ;;
*)
	echo "$me: unknown measurement '$what' (markup, formula or all)" >&2
	exit 2
	;;
esac
if ! mkdir -p "$build" 2>/dev/null || ! build=$(cd "$build" 2>/dev/null && pwd); then
	echo "$me: cannot use '$build' as the build folder" >&2
	exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs a command with its output in a log; when it fails, says which step it
# was and shows the end of that log, then stops.
step() {
	local what=$1
	shift
	local status=0
	"$@" >"$out/step.log" 2>&1 || status=$?
	if [ "$status" != 0 ]; then
		echo "$me: $what failed (exit status $status): $*" >&2
		tail -n 30 "$out/step.log" >&2
		exit 1
	fi
}

step "configuring $build" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
step "building measure_markup and quillby_selftests in $build" \
	cmake --build "$build" -j"${JOBS:-6}" --target measure_markup quillby_selftests

if [ "$what" != formula ]; then
	# The generated level twice: as the writer writes it, every value quoted,
	# and with bare numbers and names, as levels are written by hand.
	for doc in quoted unquoted; do
		step "the plain run of measure_markup ($doc)" "$build/measure_markup" 20000 5 $doc
		cat "$out/step.log"
		cp "$out/step.log" "$out/plain"
		bytes=$(sed -n 's/^document: \([0-9]*\) bytes.*/\1/p' "$out/plain")
		[ -n "$bytes" ] || { echo "$me: measure_markup printed no document size" >&2; exit 1; }
		step "the callgrind run of measure_markup ($doc)" valgrind --tool=callgrind --callgrind-out-file="$out/markup.cg" \
			--collect-atstart=no --toggle-collect='*measured_parse*' --toggle-collect='*measured_write*' \
			--toggle-collect='*measured_free*' "$build/measure_markup" 20000 0 $doc
		callgrind_annotate --inclusive=yes "$out/markup.cg" 2>/dev/null | grep -E 'measured_(parse|write|free)' |
			sed -E 's/^ *([0-9,]+).*measured_([a-z]+).*/\2 \1/' | tr -d , |
			awk -v bytes="$bytes" -v doc="$doc" '{ printf "callgrind %s (%s): %d instructions, %.1f per input byte\n", $1, doc, $2, $2 / bytes }' \
				>"$out/phases"
		[ -s "$out/phases" ] || { echo "$me: callgrind counted none of the measured phases" >&2; exit 1; }
		cat "$out/phases"
	done
fi

if [ "$what" != markup ]; then
	# Instructions inside formula::execute (every evaluation, warm-up and
	# every pass, without the benchmark's own loop) over the evaluations it
	# made: 1 + 10 + ... + the last pass's count. The benchmark runner itself
	# is not a usable toggle: its calls are not seen as entries in a Release build.
	# (None of these formulas runs another, which would toggle the count off.)
	cd "$root/sample"
	for name in "formula integer" "formula where" "formula add" "formula arithmetic" "formula read_input" \
		"formula read_input_sub" "formula array" "formula array_str" "formula string" \
		"formula null_function" "formula if_function" formula_add formula_if; do
		step "the callgrind run of the benchmark '$name'" env SDL_AUDIODRIVER=dummy valgrind --tool=callgrind \
			--callgrind-out-file="$out/f.cg" --collect-atstart=no \
			--toggle-collect='game_logic::formula::execute(game_logic::formula_callable const&) const' \
			"$build/quillby_selftests" "--benchmarks=$name"
		last=$(sed -n 's/^BENCH .*: \([0-9]*\) iterations.*/\1/p' "$out/step.log")
		ir=$(sed -n 's/^summary: //p' "$out/f.cg")
		if [ -z "$last" ] || [ -z "$ir" ]; then
			echo "$me: the benchmark '$name' reported no pass or callgrind no count; its output:" >&2
			tail -n 30 "$out/step.log" >&2
			exit 1
		fi
		total=$(awk -v last="$last" 'BEGIN { t = 1; for (n = 10; n <= last; n *= 10) t += n; print t }')
		awk -v name="$name" -v ir="$ir" -v t="$total" 'BEGIN { printf "callgrind %-24s %.0f instructions per evaluation (%d evaluations)\n", name ":", ir / t, t }'
	done
fi
