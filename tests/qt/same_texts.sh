#!/bin/sh
# Passes when `kivo extract FORM.ui` lists exactly the texts that the Qt bridge looks up in the
# window the example builds from that form (kivo-qt-example --keys).
#   same_texts.sh KIVO EXAMPLE FORM WORK_DIR
set -eu
kivo=$1 example=$2 form=$3 work=$4
mkdir -p "$work"
"$kivo" extract "$form" -o "$work/ui-texts.ktc" --codepage 65001
# The records' keys: "KEY","65001",,, with '"' doubled inside KEY.
sed -n '2,$s/^"\(.*\)","65001",,,\r\{0,1\}$/\1/p' "$work/ui-texts.ktc" | sed 's/""/"/g' |
  LC_ALL=C sort -u >"$work/ui-texts.tool"
QT_QPA_PLATFORM=offscreen "$example" --keys | LC_ALL=C sort -u >"$work/ui-texts.bridge"
diff -u "$work/ui-texts.tool" "$work/ui-texts.bridge"
echo "the same $(wc -l <"$work/ui-texts.tool") texts"
