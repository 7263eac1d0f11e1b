#!/usr/bin/env bash
# Builds everything and runs every test, the PostgreSQL ones against a throwaway server
# (scripts/pg.sh), where they fail rather than skip when it does not answer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default
# The browser test must run here, never be skipped; the PostgreSQL tests run against a throwaway
# server (scripts/pg.sh), never skipped either.
KIVO_REQUIRE_CHROMIUM=1 bash scripts/pg.sh run ctest --preset default
