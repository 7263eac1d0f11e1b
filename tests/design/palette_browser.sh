#!/usr/bin/env bash
# The palette page in a real browser: `kivo design palette --html`, a headless Chromium
# screenshot of it, and every pixel of the six icons checked against their bitmaps, transparent
# pixels against the page colour (palette-pixels).
#
#   palette_browser.sh KIVO PALETTE_PIXELS WORKDIR
#
# Without chromium the test is skipped (exit 77), unless KIVO_REQUIRE_CHROMIUM=1.
set -euo pipefail
kivo=$1
pixels=$2
work=$3

browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
  if [ "${KIVO_REQUIRE_CHROMIUM:-0}" = 1 ]; then
    echo "chromium is not installed (KIVO_REQUIRE_CHROMIUM=1)" >&2
    exit 1
  fi
  echo "chromium is not installed: skipped" >&2
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
listing=$("$kivo" design palette --html "$work/palette.html" --bmp "$work/bmp")
echo "$listing"
expected="Kivo Tarsel: TKivoMultiFileDD, TKivoMultiStreamDD, TKivoMultiReplacer, TKivoMsgBox, TKivoMultiScreenEye, TKivoMultiDBDD"
if [ "$listing" != "$expected" ]; then
  echo "unexpected palette: $listing" >&2
  exit 1
fi
names=$(echo "${listing#*: }" | tr -d ',' | tr '[:lower:]' '[:upper:]')

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --force-device-scale-factor=1 --user-data-dir="$profile" --screenshot="$work/shot.png" \
  --window-size=400,300 "file://$work/palette.html" >"$work/chromium.log" 2>&1 || {
  cat "$work/chromium.log" >&2
  exit 1
}
# shellcheck disable=SC2086  # one argument per name
"$pixels" "$work/shot.png" "$work/bmp" $names
