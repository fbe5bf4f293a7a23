#!/bin/bash
# Measures one level cycle of scripted objects whose "process" handler is
# set(x, x + 1) (the object_functions_set_cycle benchmark) in a Release build,
# for several object counts: instructions per object per cycle under callgrind
# (repeatable on a shared machine) and time per object per cycle, the median of
# several plain runs. With CYCLE_BENCHMARK=level_crowd_cycle (what
# measure-crowd.sh runs) it measures the crowded meadow instead, per active
# object: the benchmark reports how many objects were active in its cycles;
# with level_particles_cycle the meadow of objects that each hold a particle
# system, the same way.
#
# Usage: scripts/measure-cycle.sh [build-dir] [object count...]
#   build-dir   relative to the current directory or absolute (default: build-release
#               in the repository); configured as a Release build and built when needed
#   counts      default: 250 1000 4000 16000 (the crowd: 250 1000 2000 5000)
# Environment: RUNS (timed rounds: one run of each count in turn; default 5), JOBS (build jobs, default 5),
#   NO_CALLGRIND=1 (times only), NO_TIMING=1 (instructions only),
#   SHOW_PROFILE=n (the first n lines of the inclusive profile of each count),
#   CYCLE_BENCHMARK (object_functions_set_cycle, level_crowd_cycle or level_particles_cycle).
set -uo pipefail

fail() {
	echo "measure-cycle: $*" >&2
	exit 1
}

here=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd) || fail "cannot find the repository from $0"
build=${1:-$repo/build-release}
[ $# -gt 0 ] && shift
case "$build" in
/*) ;;
*) build="$here/$build" ;;
esac
name=${CYCLE_BENCHMARK:-object_functions_set_cycle}
case "$name" in
object_functions_set_cycle) default_counts=(250 1000 4000 16000) ;;
level_crowd_cycle) default_counts=(250 1000 2000 5000) ;;
level_particles_cycle) default_counts=(100 400 1600) ;;
*) fail "CYCLE_BENCHMARK must be object_functions_set_cycle, level_crowd_cycle or level_particles_cycle, not '$name'" ;;
esac
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=("${default_counts[@]}")
for n in "${counts[@]}"; do
	[[ "$n" =~ ^[1-9][0-9]*$ ]] || fail "an object count must be a whole number above 0, not '$n'"
done
runs=${RUNS:-5}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a whole number above 0, not '$runs'"

out=$(mktemp -d) || fail "cannot make a temporary folder"
trap 'rm -rf "$out"' EXIT

if ! cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$out/configure.log" 2>&1; then
	tail -20 "$out/configure.log" >&2
	fail "configuring $build as a Release build failed (the lines above are the end of cmake's output)"
fi
if ! cmake --build "$build" -j"${JOBS:-5}" --target quillby_selftests >"$out/build.log" 2>&1; then
	grep -m 20 -E 'error|Error' "$out/build.log" >&2 || tail -20 "$out/build.log" >&2
	fail "building quillby_selftests in $build failed"
fi
program="$build/quillby_selftests"
[ -x "$program" ] || fail "the build left no program $program"
if [ -z "${NO_CALLGRIND:-}" ] && ! command -v valgrind >/dev/null; then
	fail "valgrind is not installed (NO_CALLGRIND=1 measures time only)"
fi

cd "$repo/sample" || fail "no sample game at $repo/sample"

# Runs the benchmark with a cap on its timed pass; the output goes to $out/run.log.
run() {
	local cap=$1
	shift
	if ! SDL_AUDIODRIVER=dummy QUILLBY_BENCHMARK_ITERATIONS=$cap "$@" >"$out/run.log" 2>&1; then
		tail -20 "$out/run.log" >&2
		fail "the benchmark run failed: $*"
	fi
}

# The median of the numbers on standard input.
median() {
	sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The active object cycles of the benchmark's passes so far, one line per pass
# ("ACTIVE a over c cycles"); none from a benchmark whose objects are all active.
active_totals() {
	sed -n 's/^ACTIVE \([0-9]*\) over [0-9]* cycles$/\1/p' "$out/run.log"
}

# Nanoseconds from the runner's figure ("616us", "5123ms", "12s").
to_ns() {
	awk -v t="$1" 'BEGIN {
		n = t + 0; u = t; sub(/^[0-9]+/, "", u)
		f["ns"] = 1; f["us"] = 1e3; f["ms"] = 1e6; f["s"] = 1e9
		if (!(u in f)) exit 1
		printf "%.0f\n", n * f[u] }'
}

declare -A ipo=() ipc=() npo=() apc=()
for n in "${counts[@]}"; do
	ipo[$n]=-
	ipc[$n]=-
	apc[$n]=-
	if [ -z "${NO_CALLGRIND:-}" ]; then
		# Instructions inside level::process only (the benchmark's own loop and
		# the level's set-up stay out), over every cycle run: the warm-up cycle
		# and the passes of 10 and 100.
		run 100 valgrind --tool=callgrind --callgrind-out-file="$out/cycle.cg" --collect-atstart=no \
			--toggle-collect='level::process()' "$program" "--benchmarks=$name:$n"
		last=$(sed -n 's/^BENCH .*: \([0-9]*\) iterations.*/\1/p' "$out/run.log")
		if [ -z "$last" ]; then
			tail -20 "$out/run.log" >&2
			fail "no BENCH line from the callgrind run of $n objects (the lines above are the end of its output)"
		fi
		cycles=$(awk -v last="$last" 'BEGIN { t = 1; for (c = 10; c <= last; c *= 10) t += c; print t }')
		ir=$(sed -n 's/^summary: //p' "$out/cycle.cg")
		[ -n "$ir" ] || fail "callgrind wrote no instruction count for $n objects"
		ipc[$n]=$(awk -v ir="$ir" -v c="$cycles" 'BEGIN { printf "%.0f", ir / c }')
		active=$(active_totals | tail -1)
		if [ -n "$active" ]; then
			apc[$n]=$(awk -v a="$active" -v c="$cycles" 'BEGIN { printf "%.0f", a / c }')
			ipo[$n]=$(awk -v ir="$ir" -v a="$active" 'BEGIN { printf "%.0f", ir / a }')
		else
			ipo[$n]=$(awk -v ir="$ir" -v c="$cycles" -v n="$n" 'BEGIN { printf "%.0f", ir / c / n }')
		fi
		if [ -n "${SHOW_PROFILE:-}" ]; then
			callgrind_annotate --inclusive=yes "$out/cycle.cg" 2>/dev/null | sed -n '/file:function/,$p' |
				head -"$SHOW_PROFILE" >"$out/profile.$n"
		fi
	fi
done

# The timed runs go round the counts, a run of each count in turn, so that a
# change in the machine's load falls on every count alike rather than on the
# counts timed last. The cores of this shared machine are not equally loaded
# (a busy neighbour on one slows its cache), so each round runs all its counts
# on the one core the round started on.
if [ -z "${NO_TIMING:-}" ]; then
	pin=()
	command -v taskset >/dev/null && pin=(taskset -c)
	for ((r = 0; r < runs; ++r)); do
		core=$(awk '{ print $39 }' /proc/self/stat 2>/dev/null)
		for n in "${counts[@]}"; do
			# A timed pass of a million object cycles or more: a power of ten of
			# cycles. Kept under ten seconds, the runner gives its total in
			# milliseconds rather than whole seconds.
			cap=10
			while [ $((cap * n)) -lt 1000000 ]; do cap=$((cap * 10)); done
			if [ ${#pin[@]} -gt 0 ] && [ -n "$core" ]; then
				run "$cap" "${pin[@]}" "$core" "$program" "--benchmarks=$name:$n"
			else
				run "$cap" "$program" "--benchmarks=$name:$n"
			fi
			line=$(grep "^BENCH $name: " "$out/run.log") || fail "no BENCH line from the timed run of $n objects"
			iterations=$(sed -n 's/^BENCH .*: \([0-9]*\) iterations.*/\1/p' <<<"$line")
			total=$(sed -n 's/.*; total, \([0-9]*[a-z]*\)$/\1/p' <<<"$line")
			total_ns=$(to_ns "$total") || fail "cannot read the time '$total' of: $line"
			# Per active object: those of the timed pass, the last one.
			objects=$(active_totals | tail -2 | awk '{ d = $1 - p; p = $1 } END { if (NR) print (NR == 1 ? $1 : d) }')
			if [ -n "$objects" ]; then
				awk -v t="$total_ns" -v a="$objects" 'BEGIN { printf "%.2f\n", t / a }' >>"$out/times.$n"
			else
				awk -v t="$total_ns" -v i="$iterations" -v n="$n" 'BEGIN { printf "%.2f\n", t / i / n }' >>"$out/times.$n"
			fi
		done
	done
	for n in "${counts[@]}"; do
		npo[$n]=$(median <"$out/times.$n")
	done
fi

per_active=
[ "$name" = object_functions_set_cycle ] || per_active=1
if [ -n "$per_active" ]; then
	printf '%8s %8s %16s %16s %14s\n' objects active "instr./cycle" "instr./active" "ns/active"
else
	printf '%8s %16s %16s %14s\n' objects "instr./cycle" "instr./object" "ns/object"
fi
for n in "${counts[@]}"; do
	if [ -n "$per_active" ]; then
		printf '%8s %8s %16s %16s %14s\n' "$n" "${apc[$n]}" "${ipc[$n]}" "${ipo[$n]}" "${npo[$n]:--}"
	else
		printf '%8s %16s %16s %14s\n' "$n" "${ipc[$n]}" "${ipo[$n]}" "${npo[$n]:--}"
	fi
	if [ -s "$out/profile.$n" ]; then
		cat "$out/profile.$n"
	fi
done

# How flat the cost is over the counts.
if [ -z "${NO_CALLGRIND:-}" ] && [ ${#ipo[@]} -gt 1 ]; then
	printf '%s\n' "${ipo[@]}" | awk 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
		END { printf "instructions per object: largest %.1f %% above the smallest\n", (hi / lo - 1) * 100 }'
	if [ "$name" = level_crowd_cycle ] && [ "${ipo[5000]:--}" != - ] && [ "${ipo[250]:--}" != - ]; then
		awk -v a="${ipo[250]}" -v b="${ipo[5000]}" \
			'BEGIN { printf "instructions per active object at 5000 objects: %.2f times that at 250\n", b / a }'
	fi
fi
if [ -n "${npo[1000]:-}" ] && [ -n "${npo[16000]:-}" ]; then
	awk -v a="${npo[1000]}" -v b="${npo[16000]}" \
		'BEGIN { printf "time per object at 16000 objects: %.2f times that at 1000 (medians of %d runs)\n", b / a, '"$runs"' }'
fi
