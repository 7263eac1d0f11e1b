#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default
# The browser test must run here, never be skipped.
KIVO_REQUIRE_CHROMIUM=1 ctest --preset default
