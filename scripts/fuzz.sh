#!/bin/sh
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer, UBSan) and runs each
# from its corpus for SECONDS (45 by default). Any finding fails the run; its input is printed in
# hex and kept in build/fuzz/findings/. What the runs find new grows build/fuzz/corpus/, which the
# next run starts from; the seed corpus in tests/fuzz/corpus/ is only read.
#   scripts/fuzz.sh [SECONDS]     e.g. scripts/fuzz.sh 1200 for twenty minutes a target
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-45}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/findings
status=0
for target in dw_decode text_decode line_writers options; do
  corpus=build/fuzz/corpus/$target
  log=build/fuzz/findings/$target.log
  mkdir -p "$corpus"
  rm -f build/fuzz/findings/"$target"-*
  echo "fuzzing $target for $seconds s"
  if build/fuzz/${target}_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
       -dict=tests/fuzz/dw.dict -print_final_stats=1 -artifact_prefix=build/fuzz/findings/"$target"- \
       "$corpus" tests/fuzz/corpus/"$target" > "$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
  else
    status=1
    echo "FINDING in $target:"
    grep -E -A3 '^finding:|^==[0-9]+==ERROR|runtime error|SUMMARY' "$log" | head -40 || true
    for finding in build/fuzz/findings/"$target"-*; do
      [ -f "$finding" ] || continue
      echo "input $finding:"
      xxd "$finding" | head -64
    done
    echo "(whole log: $log)"
  fi
done
[ $status -eq 0 ] && echo "fuzzing found nothing" || echo "FUZZING FOUND FAULTS"
exit $status
