#!/usr/bin/env bash
# Builds the library and the kivo tool, then runs the tool's main job on the shipped examples:
# translates the example form into German, French, Spanish and Italian, showing its texts before
# and after and checking the translated forms, and checks the warning of a run without code
# page; translates a form written by another application in lenient mode, with the warnings
# about what it keeps, and shows that strict mode refuses it; and briefly describes, queries
# (also by exit status) and converts the example dictionaries, comparing each result with the
# shipped file byte for byte; checks the shipped dictionaries, extracts the form's texts to a
# gettext template and converts a dictionary to a PO file and back; and translates the example Qt
# application while it runs, with a screenshot of each language.
# Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kivo shop-table -j2
kivo=./build/default/tools/kivo/kivo
forms=examples/forms
examples=examples/dictionaries
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints a message on standard error and fails the run.
fail() {
  echo "main.sh: $*" >&2
  exit 1
}

"$kivo" --version

echo "== kivo translate $forms/MainForm.dfm"
printf '"DDKey","CodePage","SeqNo","DisplayValue",\r\n' >"$work/empty.ktc"
# Translated with a dictionary that changes nothing, a form is written back as it was, byte for
# byte; and the shipped form is in the writer's layout, so --normalize gives it back too.
# (--quiet: the tool would warn that the dictionary has no records.)
"$kivo" translate "$forms/MainForm.dfm" --dict "$work/empty.ktc" -o "$work/MainForm.dfm" --quiet
cmp "$forms/MainForm.dfm" "$work/MainForm.dfm"
"$kivo" translate "$forms/MainForm.dfm" --dict "$work/empty.ktc" --normalize --quiet |
  cmp - "$forms/MainForm.dfm"
[[ -z $("$kivo" translate "$forms/MainForm.dfm" --dict "$work/empty.ktc" --list --quiet) ]] ||
  fail "an empty dictionary changed texts"
# Without --codepage nothing is translated, and the tool says why.
"$kivo" translate "$forms/MainForm.dfm" --dict "$forms/French.ktf" 2>&1 >/dev/null |
  tee "$work/warning.txt"
grep -qF 'has no record for code page "" (it has 65001); give --codepage' "$work/warning.txt" ||
  fail "no warning about the missing --codepage"

# Translates the form into one language: the changed texts (all of them for the first language,
# the first ones for the others), then the translated form in $work/MainForm.<language>.dfm,
# checked for its caption, for the number of texts that changed, for a stable layout and for
# lines that differ from the original only in their strings.
texts=""
translate() {
  local language=$1 caption=$2 shown=$3
  shift 3
  echo "-- $language: kivo translate $forms/MainForm.dfm $* --codepage 65001"
  "$kivo" translate "$forms/MainForm.dfm" "$@" --codepage 65001 --list >"$work/$language.list"
  local count
  count=$(wc -l <"$work/$language.list")
  head -n "$shown" "$work/$language.list"
  ((count > shown)) && echo "   … $((count - shown)) more"
  [[ -z $texts ]] && texts=$count
  ((count == texts)) || fail "$language changed $count texts, the first language $texts"
  "$kivo" translate "$forms/MainForm.dfm" "$@" --codepage 65001 -o "$work/MainForm.$language.dfm"
  grep -qF "  Caption = '$caption'" "$work/MainForm.$language.dfm" ||
    fail "the $language form's caption is not '$caption'"
  "$kivo" translate "$work/MainForm.$language.dfm" --dict "$work/empty.ktc" --quiet |
    cmp - "$work/MainForm.$language.dfm"
  check_diff "$language"
}

# A line of a form with its string (quoted pieces and #nnn codes, as a property's value or a
# list's item) replaced by S; a line without a string stays as it is.
string_shape() {
  sed -E -e "s/^( *[A-Za-z_][A-Za-z0-9_.]* = )(('([^']|'')*'|#[0-9]+)+)$/\1S/" \
    -e "s/^( *)(('([^']|'')*'|#[0-9]+)+)(\)?)$/\1S\5/"
}
# The translated form differs from the original only in strings: the lines diff removes and adds
# are the same lines but for their strings, and each of them holds a string.
check_diff() {
  local language=$1
  { diff "$forms/MainForm.dfm" "$work/MainForm.$language.dfm" || true; } >"$work/$language.diff"
  sed -n 's/^< //p' "$work/$language.diff" | string_shape >"$work/$language.removed"
  sed -n 's/^> //p' "$work/$language.diff" | string_shape >"$work/$language.added"
  cmp -s "$work/$language.removed" "$work/$language.added" ||
    fail "the $language form differs from the original in more than strings: $work/$language.diff"
  ! grep -qv -e ' = S$' -e '^ *S)\?$' "$work/$language.added" ||
    fail "a line of the $language form that differs holds no string: $work/$language.diff"
}
# German: the form's own file dictionary, FileName 'German.ktc' beside the form.
translate German "Dokumentverwaltung" 100 --use German
echo "-- the German form against the original: only translated strings differ"
grep -c '^>' "$work/German.diff" | sed 's/$/ lines differ, each in its string only; the first ones:/'
# (sed reads to the end: grep would die of SIGPIPE when head stops reading, failing the pipeline.)
grep '^[<>]' "$work/German.diff" | sed -n '1,12p'
# French and Spanish: dictionary files given to the tool, in the DFM flavour and in binary.
translate French "Gestionnaire de documents" 6 --dict "$forms/French.ktf"
translate Spanish "Gestor de documentos" 6 --dict "$forms/Spanish.kbf"
# Italian: the dictionary stored in the form, the one its replacer names.
translate Italian "Gestione documenti" 6 --use Italian
echo "translated the form into 4 languages, $texts texts each"

echo "-- the form's replacer with AutoReplace on translates it while it is read"
grep -v '^    AutoReplace = False$' "$forms/MainForm.dfm" >"$work/Auto.dfm"
"$kivo" translate "$work/Auto.dfm" -o "$work/Auto.Italian.dfm"
grep -v '^    AutoReplace = False$' "$work/MainForm.Italian.dfm" | cmp - "$work/Auto.Italian.dfm"
echo "same as --use Italian"

echo "== kivo translate $forms/Foreign.dfm (written by another application)"
# The warnings tell what is kept as read: each unknown class, and how many unknown properties.
"$kivo" translate "$forms/Foreign.dfm" --dict "$forms/Foreign.ktc" --codepage 65001 --list
"$kivo" translate "$forms/Foreign.dfm" --dict "$forms/Foreign.ktc" --codepage 65001 \
  -o "$work/Foreign.German.dfm" --quiet
for kept in "Vendor.Options = [voGradient, voRoundCorners]" "object CustomerGrid: TVendorGrid" \
  "OldCreateOrder = False" "Glyph.Data = {"; do
  grep -qF "$kept" "$work/Foreign.German.dfm" || fail "the foreign form lost \"$kept\""
done
echo "unknown classes and properties kept"
if "$kivo" translate "$forms/Foreign.dfm" --dict "$forms/Foreign.ktc" --strict \
  2>"$work/strict.err"; then
  fail "--strict accepted the foreign form"
fi
echo "--strict: $(cat "$work/strict.err")"

echo "== the dictionaries"
"$kivo" info "$forms/Spanish.kbf"

# Runs kivo lookup with the given arguments and checks that it prints `expected`.
lookup() {
  local expected=$1
  shift
  local actual
  actual=$("$kivo" lookup "$@")
  printf '%s\n' "kivo lookup $* -> $actual"
  [[ "$actual" == "$expected" ]] || fail "lookup gave \"$actual\", expected \"$expected\""
}
lookup "&Speichern" "$forms/German.ktc" "&Save" --codepage 65001
lookup "Ö&ffnen..." "$examples/demo.ktc" "&Open..." --codepage 1252
lookup "找不到文件 %s" "$examples/demo.ktc" "File %s not found" --codepage 936
lookup "Untranslated" "$examples/demo.ktc" "Untranslated" --codepage 1252
# --exit-status tells a missing record (1) from one that is there (0).
"$kivo" lookup "$examples/demo.ktc" "OK" --codepage 1252 --exit-status >/dev/null ||
  fail "lookup --exit-status did not find \"OK\""
status=0
"$kivo" lookup "$examples/demo.ktc" "Untranslated" --codepage 1252 --exit-status >/dev/null ||
  status=$?
((status == 1)) || fail "lookup --exit-status gave $status for a missing record, expected 1"
echo "lookup --exit-status: 0 for \"OK\" (translated as itself), 1 for \"Untranslated\""

# The dictionaries in the DFM flavour and in binary convert to the CSV flavour and back
# unchanged; example.ktc converts to the shipped example.ktf and example.kbf.
for dictionary in "$forms/French.ktf" "$forms/Spanish.kbf" "$examples/example.ktf" \
  "$examples/example.kbf"; do
  name=$(basename "$dictionary")
  "$kivo" convert "$dictionary" "$work/$name.ktc"
  "$kivo" convert "$work/$name.ktc" "$work/$name"
  cmp "$dictionary" "$work/$name"
done
"$kivo" convert "$examples/example.ktc" "$work/example.ktf"
"$kivo" convert "$examples/example.ktc" "$work/example.kbf"
cmp "$work/example.ktf" "$examples/example.ktf"
cmp "$work/example.kbf" "$examples/example.kbf"
echo "converted the dictionaries between the formats and back: identical"

# The translators' workflow: every shipped dictionary checks clean; the texts of the form go to a
# gettext template that msgfmt accepts and that holds every text translate changes; German.ktc
# becomes a PO file and back, unchanged; and the German dictionary answers what the form asks.
echo "== kivo check, extract and PO files"
"$kivo" check --strict "$forms"/*.ktc "$forms"/*.ktf "$forms"/*.kbf "$examples"/*.kt? \
  "$examples"/*.kbf >"$work/check.txt" || { cat "$work/check.txt"; fail "kivo check failed"; }
grep -c "0 errors, 0 warnings" "$work/check.txt" | sed 's/$/ dictionaries: no errors, no warnings/'
"$kivo" extract "$forms/MainForm.dfm" -o "$work/MainForm.pot"
# (msgfmt warns that a template's header fields have their initial values, as they should.)
msgfmt_check() {
  msgfmt --check "$@" -o /dev/null >"$work/msgfmt.txt" 2>&1 || {
    cat "$work/msgfmt.txt"
    fail "msgfmt --check refused ${*: -1}"
  }
  grep -v "still has the initial default" "$work/msgfmt.txt" || true
}
msgfmt_check "$work/MainForm.pot"
echo "msgfmt --check accepts MainForm.pot: $(grep -c '^msgid "[^"]' "$work/MainForm.pot") texts"
"$kivo" translate "$forms/MainForm.dfm" --use German --codepage 65001 --list |
  # The old text of each line; a tree node's text without its level, a list row cell by cell.
  sed -E -e 's/^[^:]*(Nodes\[[0-9]+\]): "[0-9]+:/\1: "/' -e 's/^[^:]*: "(.*)" -> ".*"$/\1/' |
  sed 's/\\t/\n/g' | sort -u >"$work/changed.txt"
while IFS= read -r text; do
  grep -qxF "msgid \"$text\"" "$work/MainForm.pot" || fail "\"$text\" is missing in MainForm.pot"
done <"$work/changed.txt"
echo "every text translate changes is in MainForm.pot ($(wc -l <"$work/changed.txt") texts)"
"$kivo" convert "$forms/German.ktc" "$work/German.po" --codepage 65001
msgfmt_check --statistics "$work/German.po"
"$kivo" convert "$work/German.po" "$work/German.ktc" --codepage 65001
cmp "$forms/German.ktc" "$work/German.ktc"
echo "German.ktc -> German.po -> German.ktc: identical"
"$kivo" check "$forms/German.ktc" --form "$forms/MainForm.dfm" --codepage 65001
# Dictionaries in a database: the example dictionary goes into a SQLite table and comes back
# unchanged; the shop's dictionary becomes the table "dict" of shop.db, shop-table translates the
# contents of the shop's product table with it in place, and the shop's form, whose dictionary
# is a query over that table, is translated from the database, the titles of its grid included.
echo "== dictionaries in a SQLite database"
"$kivo" convert "$examples/example.ktc" "sqlite:$work/example.db"
"$kivo" convert "sqlite:$work/example.db" "$work/example.db.ktc"
cmp "$examples/example.ktc" "$work/example.db.ktc"
echo "example.ktc -> sqlite:example.db (table \"dictionary\") -> example.ktc: identical"
[[ $("$kivo" lookup "sqlite:$work/example.db" File --codepage 936) == Datei ]] ||
  fail "the database dictionary does not answer File"
echo "kivo lookup sqlite:example.db File --codepage 936: Datei"
shop=$work/shop
mkdir "$shop"
cp examples/database/Shop.dfm "$shop/"
"$kivo" convert examples/database/Shop.ktc "sqlite:$shop/shop.db" --table dict
./build/default/examples/database/shop-table "$shop/shop.db" 65001 | tee "$work/shop.txt"
grep -qx '  Walnüsse | 7.9 | 12 | Nach Gewicht verkauft' "$work/shop.txt" ||
  fail "shop-table did not translate the products"
echo "-- kivo translate Shop.dfm --use Shop --codepage 65001 (its dictionary: table dict of shop.db)"
"$kivo" translate "$shop/Shop.dfm" --use Shop --codepage 65001 -o "$work/Shop.de.dfm"
"$kivo" translate "$shop/Shop.dfm" --use Shop --codepage 65001 --list | tee "$work/Shop.list"
for title in Bezeichnung Stückpreis Menge; do
  grep -q "Title.Caption: .* -> \"$title\"" "$work/Shop.list" ||
    fail "the grid title $title is missing in the translated form"
done
# The grid as the form file stores it: the first and the third title come from the field names
# until they are translated.
grid() { sed -n '/object Grid: TDBGrid/,/end>/p' "$1"; }
echo "the grid before:"
grid "$shop/Shop.dfm"
echo "the grid after:"
grid "$work/Shop.de.dfm"
# A Qt application translated at run time: the example window in German, then French, then back
# in English, on Qt's offscreen platform, with a screenshot after each step in the build folder.
# The example fails when a step changes nothing or when the English window differs from the
# original by a pixel; the three screenshots differ from one another.
echo "== the Qt example (examples/qt), translated while it runs"
cmake --build --preset default --target kivo-qt-example -j2
shots=build/default/examples/qt/screenshots
mkdir -p "$shots"
QT_QPA_PLATFORM=offscreen ./build/default/examples/qt/kivo-qt-example examples/qt "$shots" |
  tee "$work/qt.txt"
grep -qx '  menuFile.text: "&File" -> "&Datei"' "$work/qt.txt" || fail "the Qt menu File is not German"
grep -qx '  menuFile.text: "&Datei" -> "&Fichier"' "$work/qt.txt" || fail "the Qt menu File is not French"
for a in de fr en; do
  for b in de fr en; do
    [[ $a < $b ]] || continue
    ! cmp -s "$shots/main-$a.png" "$shots/main-$b.png" || fail "main-$a.png and main-$b.png are the same"
  done
done
echo "screenshots: $shots/main-de.png, main-fr.png, main-en.png"
# The same window's Designer form through the tool: with a dictionary that changes nothing it is
# written back byte for byte; in German only its strings change; and the texts kivo extract
# lists are those the bridge looked up in the running window.
echo "-- kivo translate examples/qt/MainWindow.ui"
printf '"DDKey","CodePage","SeqNo","DisplayValue",\r\n' >"$work/none.ktc"
"$kivo" translate examples/qt/MainWindow.ui --dict "$work/none.ktc" --codepage 65001 --quiet \
  -o "$work/MainWindow.none.ui"
cmp examples/qt/MainWindow.ui "$work/MainWindow.none.ui"
echo "with an empty dictionary: identical"
"$kivo" translate examples/qt/MainWindow.ui --dict examples/qt/German.ktc --codepage 65001 \
  -o "$work/MainWindow.de.ui"
# Every changed line holds one string, and differs from its original in that string alone.
{ diff examples/qt/MainWindow.ui "$work/MainWindow.de.ui" || true; } | sed -n 's/^[<>] //p' |
  sed 's|<string>.*</string>|<string/>|' | sort | uniq -c | awk '$1 % 2 { exit 1 }' ||
  fail "the German MainWindow.ui differs outside its strings"
changed=$({ diff examples/qt/MainWindow.ui "$work/MainWindow.de.ui" || true; } | grep -c '^>')
echo "in German: $changed lines changed, each in its string alone"
sh tests/qt/same_texts.sh "$kivo" ./build/default/examples/qt/kivo-qt-example \
  examples/qt/MainWindow.ui "$work/ui"
echo "main.sh: done"
