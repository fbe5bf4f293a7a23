#!/bin/bash
# Runs each fuzz target of a libFuzzer build for a while: run-fuzzers.sh BUILD SECONDS TARGET...
# New inputs go to BUILD/fuzz-corpus/<target>/, or FUZZ_CORPUS/<target>/ when that is set (the seeds
# in tests/fuzz/corpus/ are read, never written); a failing input lands in BUILD/fuzz-findings/<target>/ and ends the run with its report,
# and belongs in tests/fuzz/regressions/<target>/ once mended. FUZZ_FLAGS adds libFuzzer options.
# run-fuzzers.sh --check SECONDS only tells whether SECONDS is a time it takes, before anything is built.
set -u
# libFuzzer reads 0 as no limit and a word as 0: either would fuzz until stopped, and a fuzzer stopped
# by hand ends as it does on a finding.
check_seconds() {
	if ! [[ $1 =~ ^0*[1-9][0-9]{0,8}$ ]]; then
		echo "FUZZ_SECONDS must be a whole number of seconds above 0, not '$1'" >&2
		exit 2
	fi
}
if [ "${1:-}" = --check ]; then
	check_seconds "${2:-}"
	exit 0
fi
check_seconds "${2:-}"
build=$(cd "$1" && pwd)
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
status=0
for target in "$@"; do
	corpus=${FUZZ_CORPUS:-$build/fuzz-corpus}/$target
	findings=$build/fuzz-findings/$target
	mkdir -p "$corpus" "$findings"
	echo "fuzzing $target for $seconds s (log: $build/fuzz-$target.log)"
	# The engine writes every data error it meets to standard error: that goes to the log.
	if ! (cd "$root/sample" && SDL_AUDIODRIVER=dummy "$build/fuzz_$target" -max_total_time="$seconds" \
		-timeout=10 -rss_limit_mb=2560 -max_len=16384 -print_final_stats=1 \
		-artifact_prefix="$findings/" ${FUZZ_FLAGS:-} "$corpus" "$root/tests/fuzz/corpus/$target" \
		>"$build/fuzz-$target.log" 2>&1); then
		echo "$target: a finding, in $findings/; the end of $build/fuzz-$target.log:"
		tail -n 40 "$build/fuzz-$target.log"
		status=1
	fi
	grep -aE "^stat::number_of_executed_units|^Done [0-9]+ runs" "$build/fuzz-$target.log" | sed "s/^/$target: /"
done
exit $status
