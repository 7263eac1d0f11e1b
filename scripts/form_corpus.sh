#!/usr/bin/env bash
# Measures the kivo tool on a folder of real form files (text .dfm, any depth):
#
#   bash scripts/form_corpus.sh DIR [KIVO]
#
# KIVO defaults to build/default/tools/kivo/kivo of this repository; the measuring helper
# (tools/formcorpus, target form-corpus) is taken from the same build, beside KIVO's folder, or
# from $FORM_CORPUS_HELPER. For every form it reports:
#   read       whether `kivo translate` reads it (lenient mode) and writes it, with the first error
#   identical  whether the output with an empty dictionary is the input byte for byte
#   visible    the texts a user sees, as tools/formcorpus/FormCorpus.cpp defines them (Caption, Hint, TextHint, Title, Filter descriptions, Items.Strings, collection
#              items' Caption/Text/Title; not Lines.Strings, not Text; no empty, letterless or
#              '-' strings), found from the form's syntax tree, independent of the tool's rules
#   translated how many of them `kivo translate --list` shows changed, with a dictionary
#              (code page 65001) that maps every visible text of DIR to a marked one (« … »)
# then per application (the first two folders below DIR, as OWNER/REPO, else the one folder, or
# . for the forms directly in DIR) and in total, and the (class, property) pairs most often left
# untranslated in the forms it read (FORM_CORPUS_TOP of them, 25 by default).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ]; then
  echo "usage: bash scripts/form_corpus.sh DIR [KIVO]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$1" && pwd)
kivo=${2:-$root/build/default/tools/kivo/kivo}
helper=${FORM_CORPUS_HELPER:-$(dirname "$kivo")/../formcorpus/form-corpus}
for program in "$kivo" "$helper"; do
  if [ ! -x "$program" ]; then
    echo "form_corpus: no program $program (build it, or set FORM_CORPUS_HELPER)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -d '' forms < <(find "$dir" -type f -iname '*.dfm' -print0 | LC_ALL=C sort -z)
if [ ${#forms[@]} -eq 0 ]; then
  echo "form_corpus: no .dfm file under $dir" >&2
  exit 1
fi

printf '"DDKey","CodePage","SeqNo","DisplayValue",\r\n' > "$work/empty.ktc"
"$helper" dict "$work/marked.ktc" "${forms[@]}" 2> "$work/dict.log" || {
  cat "$work/dict.log" >&2
  exit 1
}

: > "$work/forms.tsv"
: > "$work/misses.tsv"
for form in "${forms[@]}"; do
  rel=${form#"$dir"/}
  IFS=/ read -r -a parts <<< "$rel"
  case ${#parts[@]} in
    1) app=. ;;
    2) app=${parts[0]} ;;
    *) app="${parts[0]}/${parts[1]}" ;;
  esac
  if [ "$(head -c 4 "$form")" = "TPF0" ]; then
    printf '%s\t%s\tbinary\t-\t0\t0\t%s\n' "$app" "$rel" "binary form (TPF0), not measured" \
      >> "$work/forms.tsv"
    continue
  fi

  read=ok identical=no error=""
  rm -f "$work/out.dfm"
  if "$kivo" translate "$form" -o "$work/out.dfm" --dict "$work/empty.ktc" --codepage 65001 \
    --quiet 2> "$work/err"; then
    if cmp -s "$form" "$work/out.dfm"; then identical=yes; fi
  else
    read=FAIL
    error=$(grep -m 1 -v '^kivo: warning:' "$work/err" | sed 's/^kivo: //' || true)
  fi

  : > "$work/list"
  if [ "$read" = ok ]; then
    "$kivo" translate "$form" --dict "$work/marked.ktc" --codepage 65001 --list --quiet \
      > "$work/list" 2> /dev/null || true
  fi
  if "$helper" match "$form" "$work/list" > "$work/match" 2> "$work/err"; then
    visible=$(wc -l < "$work/match")
    translated=$(grep -c '^yes' "$work/match" || true)
    if [ "$read" = ok ]; then
      # A form's root object is named by its own class; its misses are counted together.
      awk -F'\t' '$1 == "no" { print (index($4, ".") ? $2 : "(root form)") "\t" $3 }' \
        "$work/match" >> "$work/misses.tsv"
    fi
  else
    visible=0 translated=0
    error=${error:-$(sed 's/^form-corpus: //' "$work/err" | head -n 1)}
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$app" "$rel" "$read" "$identical" "$visible" \
    "$translated" "$error" >> "$work/forms.tsv"
done

echo "Forms under $dir (kivo: $kivo)"
awk -F'\t' '{ printf "  %-4s %-9s %4d/%-4d %s%s\n", $3, "ident=" $4, $6, $5, $2,
              ($7 == "" ? "" : "\n         " $7) }' "$work/forms.tsv"
echo
echo "Applications"
awk -F'\t' '
  function row(name, f, fail, same, vis, tr) {
    printf "  %-32s %6d %8d %10d %8d %11d %6.1f%%\n", name, f, fail, same, vis, tr,
           vis ? 100 * tr / vis : 0
  }
  { forms[$1]++; if ($3 != "ok") fails[$1]++; if ($4 == "yes") same[$1]++
    vis[$1] += $5; tr[$1] += $6; if (!($1 in seen)) { seen[$1] = 1; names[++n] = $1 } }
  END {
    printf "  %-32s %6s %8s %10s %8s %11s %7s\n", "application", "forms", "failed", "identical",
           "visible", "translated", "share"
    for (i = 1; i <= n; i++) {
      a = names[i]; row(a, forms[a], fails[a], same[a], vis[a], tr[a])
      F += forms[a]; X += fails[a]; S += same[a]; V += vis[a]; T += tr[a]
    }
    row("total", F, X, S, V, T)
  }' "$work/forms.tsv"
echo
echo "Most often untranslated (class, property), in the forms the tool read"
sort "$work/misses.tsv" | uniq -c | sort -k1,1nr -k2 | head -n "${FORM_CORPUS_TOP:-25}" |
  awk '{ count = $1; $1 = ""; sub(/^ /, ""); sub(/\t/, "  "); printf "  %6d  %s\n", count, $0 }'
