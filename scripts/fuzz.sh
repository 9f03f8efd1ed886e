#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan in their own build folder and runs each
# for a number of seconds (all targets side by side). Seeds come from the project's own movies
# (the writer-built set, the sample course when built, the kept regression inputs) and from the
# compatibility corpus beside the project; what a run finds stays in the build folder's corpus
# for the next run.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]     default 60 seconds, every target
#
# Environment: SONAVEL_FUZZ_BUILD (build folder, default build-fuzz), SONAVEL_CORPUS (the SWF
# corpus, default ../shared/corpus). Exits 1 when a target crashed, hung or ran out of memory;
# the input is in $SONAVEL_FUZZ_BUILD/fuzz-artifacts/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONAVEL_FUZZ_BUILD:-$root/build-fuzz}
corpus_src=${SONAVEL_CORPUS:-$root/../shared/corpus}
seconds=${1:-60}
shift || true
all_targets=(swf_container swf_tag shape_paths avm1_actions player_frames)
targets=("$@")

start=$(date +%s)
CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONAVEL_FUZZ=ON -DSONAVEL_SANITIZE=ON -DSONAVEL_BUILD_TESTS=OFF >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  for t in "${all_targets[@]}"; do
    [ -f "$root/fuzz/$t.cpp" ] && targets+=("$t")
  done
fi
cmake --build "$build" -j 8 --target fuzz_make_seeds $(printf 'fuzz_%s ' "${targets[@]}")
echo "fuzz.sh: built in $(( $(date +%s) - start )) s"

seeds=$build/fuzz-seeds
rm -rf "$seeds"
movies=()
if [ -d "$corpus_src" ]; then
  while IFS= read -r -d '' f; do movies+=("$f"); done < <(find "$corpus_src" -name '*.swf' -print0)
fi
for dir in "$root/build/program/tavo" "$build/program/tavo"; do
  [ -d "$dir" ] && while IFS= read -r -d '' f; do movies+=("$f"); done < <(find "$dir" -name '*.swf' -print0)
done
"$build/fuzz/fuzz_make_seeds" "$seeds" "${movies[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Instrumented frames are many times larger: give deep (but bounded) script recursion room.
ulimit -s 262144 2>/dev/null || true
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-artifacts/$t" "$seeds/$t"
  rm -f "$build/fuzz-artifacts/$t/"*
  regress=()
  [ -d "$root/tests/fuzz_regressions/$t" ] && regress=("$root/tests/fuzz_regressions/$t")
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t/" \
    "$build/fuzz-corpus/$t" "$seeds/$t" "${regress[@]}" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz.sh: $t clean, $runs runs in $seconds s"
  else
    failed=1
    echo "fuzz.sh: $t FOUND A PROBLEM (log: $build/fuzz-$t.log, input in $build/fuzz-artifacts/$t/):"
    grep -E 'ERROR: |SUMMARY: |runtime error' "$build/fuzz-$t.log" | head -5 || true
  fi
done
echo "fuzz.sh: finished in $(( $(date +%s) - start )) s"
exit $failed
