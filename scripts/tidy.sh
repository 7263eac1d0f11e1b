#!/usr/bin/env bash
# Runs clang-tidy with the repository's configuration (.clang-tidy) over the library sources and
# their headers and over the kivo tool's sources; any finding fails. Needs a configured build (compile_commands.json), by default
# build/default: `bash scripts/tidy.sh [BUILD_DIR]`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json; configure the build first" >&2
  exit 1
fi
mapfile -t files < <(git ls-files 'kivo/*.cpp' 'tools/*.cpp')
echo "tidy: ${#files[@]} library and tool sources"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\n' "${files[@]}" |
  xargs -P 2 -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' > "$log" 2>&1 || status=$?
# clang-tidy counts the warnings it suppressed in headers outside the filter; only findings matter.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy: clang-tidy reported findings (above)" >&2
  exit 1
fi
echo "tidy: no findings"
