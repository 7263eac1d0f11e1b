#!/usr/bin/env bash
# Installs the system packages the build and the tests need, when they are missing (Debian 12).
set -euo pipefail

# clang and libclang-rt-14-dev (libFuzzer and the sanitizers' runtimes) build the fuzz targets.
# libsqlite3-dev is the database library that KivoTarsel::SQLite links; libpq-dev the one that
# KivoTarsel::PostgreSQL links, and postgresql the server that scripts/pg.sh starts for the tests.
# libpugixml-dev is the XML parser through which the tool reads Qt Designer forms.
# qt6-base-dev is what the Qt bridge links (its GUI library ships the offscreen platform that the
# tests and the example run on); fonts-dejavu-core gives offscreen text a font to render with.
# strace lets a test see the order in which the tool flushes and renames its output.
# zlib1g-dev writes the PNG pictures of the palette page; chromium shows that page in the browser
# test, and libpng-dev decodes its screenshot.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy
          gettext libgettextpo-dev strace clang libclang-rt-14-dev libsqlite3-dev libpq-dev postgresql
          zlib1g-dev chromium libpng-dev
          libpugixml-dev qt6-base-dev fonts-dejavu-core)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
