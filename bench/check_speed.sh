#!/usr/bin/env bash
# Times `kivo check` against `kivo info` on the same dictionary of N records (default 1,000,000)
# in each format: the CSV flavour written here, the DFM flavour and binary converted from it.
# Every record is checked: keys and translations carry Format and printf placeholders,
# accelerators, final punctuation, quotes and line breaks; one in ten is untranslated. Each
# command runs RUNS times (default 5); the median wall time is shown, and the ratio
# check / info. Needs the default build: `cmake --build --preset default --target kivo`.
#
#   bash bench/check_speed.sh [N] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
runs=${2:-5}
kivo=./build/default/tools/kivo/kivo
[ -x "$kivo" ] || { echo "check_speed: build $kivo first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$records" 'BEGIN {
  split("File Open Save Close Document Manager Settings Print Preview Report Letter Window", w, " ")
  split("1252 936 65001", pages, " ")
  printf "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
  for (i = 0; i < n; i++) {
    a = w[i % 12 + 1]; b = w[int(i / 12) % 12 + 1]
    key = "&" a " " b " %%s of %%d \"\"" i "\"\"..."
    value = a "-" b " %%1:d von %%0:s (&" substr(a, 1, 1) ") \"\"" i "\"\"%c%n..."
    if (i % 10 == 9) value = ""
    printf "\"%s\",\"%s\",,\"%s\",\r\n", key, pages[i % 3 + 1], value
  }
}' >"$work/big.ktc"
"$kivo" convert "$work/big.ktc" "$work/big.ktf"
"$kivo" convert "$work/big.ktc" "$work/big.kbf"

# The median of RUNS wall times of the command, in seconds.
median() {
  local times=()
  for ((r = 0; r < runs; r++)); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || true
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

printf '%-10s %10s %10s %10s %7s\n' format bytes info check ratio
for format in ktc ktf kbf; do
  file="$work/big.$format"
  "$kivo" check "$file" | tail -n 4 >&2 || true
  info=$(median "$kivo" info "$file")
  check=$(median "$kivo" check "$file")
  printf '%-10s %10s %9.2fs %9.2fs %6.2fx\n' "$format" "$(stat -c %s "$file")" "$info" "$check" \
    "$(echo "$check / $info" | bc -l)"
done
