#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR for SECONDS each (make fuzz), or only the targets
# named after them. Each starts from its seed corpus in fuzz/corpus/NAME and grows a working
# corpus in BUILD_DIR/corpus/NAME; an input that crashes, hangs or leaks is written to
# fuzz/crashes/NAME/, where the suite replays it (commit it with the fix). Prints one line a
# target: runs, corpus size and findings; exits 1 when any target found something.
set -uo pipefail

build_dir=${1:?usage: fuzz.sh BUILD_DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/sanitizers/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-suppressions=$root/scripts/sanitizers/ubsan.supp:halt_on_error=1:print_stacktrace=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

found=0
for name in "${targets[@]}"; do
  program="$build_dir/bin/fuzz_$name"
  if [ ! -x "$program" ]; then
    echo "fuzz: no program $program" >&2
    exit 2
  fi
  work="$build_dir/corpus/$name"
  crashes="$root/fuzz/crashes/$name"
  mkdir -p "$work" "$crashes"
  log="$build_dir/fuzz-$name.log"
  before=$(find "$crashes" -type f | wc -l)
  # Inputs above 64 KiB add time, not paths; a run over 10 s on one input is a hang.
  "$program" "$work" "$root/fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 \
    >"$log" 2>&1
  status=$?
  after=$(find "$crashes" -type f | wc -l)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  corpus=$(find "$work" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
    found=1
    echo "fuzz $name: ${runs:-?} runs, corpus $corpus, FOUND $((after - before)) input(s) in fuzz/crashes/$name (log $log)"
  else
    echo "fuzz $name: ${runs:-?} runs, corpus $corpus, nothing found"
  fi
done
exit $found
