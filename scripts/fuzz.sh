#!/bin/sh
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer, UBSan) and fuzzes
# each one, as many at a time as there are processors. Any finding fails the run; its input is
# printed in hex and kept in build/fuzz/findings/.
#   scripts/fuzz.sh               the gate (part of scripts/test.sh): from the seed corpus and the
#                                 kept findings only, a fixed number of runs from a fixed seed, so
#                                 that two runs of one tree try the same inputs
#   scripts/fuzz.sh SECONDS       the long run, e.g. 1200 for twenty minutes a target: from the
#                                 corpus that earlier long runs grew in build/fuzz/corpus/, which it
#                                 grows further, with a seed of libFuzzer's choosing
# FUZZ_RUNS and FUZZ_SEED change the gate's number of runs and seed.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-}
runs=${FUZZ_RUNS:-100000}
seed=${FUZZ_SEED:-20261214}

# One target, its report in build/fuzz/findings/TARGET.report: the script runs itself this way
# once per target, several side by side.
if [ -n "${TESSIVAR_FUZZ_TARGET:-}" ]; then
  target=$TESSIVAR_FUZZ_TARGET
  log=build/fuzz/findings/$target.log
  rm -f build/fuzz/findings/"$target"-*
  exec > build/fuzz/findings/"$target".report 2>&1
  # libFuzzer writes what it finds new into the first corpus folder: the gate's goes to a scratch
  # folder thrown away afterwards, so the gate's inputs never depend on an earlier run.
  if [ -n "$seconds" ]; then
    corpus=build/fuzz/corpus/$target
    mkdir -p "$corpus"
    budget="-max_total_time=$seconds"
    echo "fuzzing $target for $seconds s"
  else
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    budget="-runs=$runs -seed=$seed"
    echo "fuzzing $target: $runs runs from seed $seed"
  fi
  regressions=tests/fuzz/regressions/$target
  [ -d "$regressions" ] || regressions=""
  # shellcheck disable=SC2086
  if build/fuzz/${target}_fuzz $budget -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
       -dict=tests/fuzz/dw.dict -print_final_stats=1 -artifact_prefix=build/fuzz/findings/"$target"- \
       "$corpus" tests/fuzz/corpus/"$target" $regressions > "$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
    exit 0
  fi
  echo "FINDING in $target:"
  grep -E -A3 '^finding:|^==[0-9]+==ERROR|runtime error|SUMMARY' "$log" | head -40 || true
  for finding in build/fuzz/findings/"$target"-*; do
    [ -f "$finding" ] || continue
    echo "input $finding:"
    xxd "$finding" | head -64
  done
  echo "(whole log: $log)"
  exit 1
fi

scripts/install-deps.sh
. scripts/build-cache.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/findings
# The slowest first, so that the last to start are short.
targets="line_writers dw_round_trip text_decode dw_list dw_decode table_lines options"
status=0
printf '%s\n' $targets |
  xargs -P "$(nproc)" -I {} env TESSIVAR_FUZZ_TARGET={} scripts/fuzz.sh $seconds || status=1
for target in $targets; do
  cat build/fuzz/findings/"$target".report 2>/dev/null || { echo "$target: no report"; status=1; }
done
[ $status -eq 0 ] && echo "fuzzing found nothing" || echo "FUZZING FOUND FAULTS"
exit $status
