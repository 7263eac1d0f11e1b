#!/usr/bin/env bash
# The fuzz targets of fuzz/: builds them (preset "fuzz": clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer, LeakSanitizer), replays every target's seed corpus and regression
# files once, and, asked to, fuzzes each target for a bounded time.
#
#   bash scripts/fuzz.sh                          build and replay (seconds)
#   bash scripts/fuzz.sh run [SECONDS] [TARGET…]  build, replay, then fuzz each target (or the
#                                                 ones named) for SECONDS (default 30)
#
# Seeds: the shipped examples (examples/) and fuzz/seeds/. Regression files: fuzz/regressions/
# <target>/, every input that ever failed. A run grows a working corpus in build/fuzz/corpus/
# <target> (kept between runs, not committed), writes libFuzzer's output to build/fuzz/logs/
# <target>.log and a failing input to build/fuzz/artifacts/<target>/. FUZZ_JOBS (default 1) runs
# that many fuzzing processes per target.
#
# Exit status: 0 when every target replays and fuzzes cleanly; 1 when the build fails or any
# target crashes, leaks, breaks a property, times out (10 s for one input) or runs out of memory
# (2 GiB).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(dd_readers dd_registry_file writer_roundtrip form_syntax form_reader form_into db_tables
             ui_file)
mode=${1:-replay}
seconds=30
targets=("${all_targets[@]}")
if [ "$mode" = run ]; then
  shift
  if [ $# -gt 0 ]; then seconds=$1; shift; fi
  if [ $# -gt 0 ]; then targets=("$@"); fi
elif [ "$mode" != replay ]; then
  echo "usage: scripts/fuzz.sh [run [SECONDS] [TARGET...]]" >&2
  exit 2
fi

bash scripts/deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The seed corpus of a target, gathered in one folder.
seeds() {
  local t=$1 dir=$build/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  case $t in
    form_*)
      cp examples/forms/*.dfm fuzz/seeds/forms/* "$dir"/
      ;;
    db_*)
      cp fuzz/seeds/tables/* "$dir"/
      ;;
    ui_*)
      cp examples/qt/*.ui fuzz/seeds/ui/* "$dir"/
      ;;
    *)
      cp examples/dictionaries/* examples/forms/*.kt? examples/forms/*.kbf \
        fuzz/seeds/dictionaries/* "$dir"/
      ;;
  esac
  echo "$dir"
}

dict() {
  case $1 in
    form_*) echo fuzz/dicts/form.dict ;;
    ui_*) echo fuzz/dicts/ui.dict ;;
    *) echo fuzz/dicts/dictionary.dict ;;
  esac
}

failed=()
for t in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$t
  [ -x "$bin" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  mkdir -p "$build/logs" "$build/artifacts/$t" "$build/corpus/$t"
  log=$build/logs/$t.log
  seed_dir=$(seeds "$t")
  printf '==== %s: replay\n' "$t"
  if ! "$bin" "${limits[@]}" -runs=0 -artifact_prefix="$build/artifacts/$t/" "$seed_dir" \
      >"$log" 2>&1; then
    tail -n 40 "$log"
    failed+=("$t (seeds)")
    continue
  fi
  regressions=()
  if [ -d "fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do regressions+=("$f"); done \
      < <(find "fuzz/regressions/$t" -type f -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ] &&
      ! "$bin" "${limits[@]}" -artifact_prefix="$build/artifacts/$t/" "${regressions[@]}" \
      >>"$log" 2>&1; then
    tail -n 40 "$log"
    failed+=("$t (regressions)")
    continue
  fi
  echo "seeds and ${#regressions[@]} regression files pass"
  [ "$mode" = run ] || continue

  printf '==== %s: fuzzing for %s s\n' "$t" "$seconds"
  jobs=${FUZZ_JOBS:-1}
  run=(-max_total_time="$seconds" -max_len=8192 -dict="$(dict "$t")" -print_final_stats=1
       -artifact_prefix="$build/artifacts/$t/")
  if [ "$jobs" -gt 1 ]; then run+=(-fork="$jobs" -ignore_crashes=0); fi
  if ! "$bin" "${limits[@]}" "${run[@]}" "$build/corpus/$t" "$seed_dir" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $t failed; the input is in $build/artifacts/$t/" >&2
    failed+=("$t")
    continue
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  grep -E '^stat::number_of_executed_units' "$log" || true
  echo "files in $build/corpus/$t: $(find "$build/corpus/$t" -type f | wc -l)"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets passed"
