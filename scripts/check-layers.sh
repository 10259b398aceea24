#!/usr/bin/env bash
# The layers of src/: common < catalog < imaging < catalog/pictures < features < app. A file
# includes its own layer or a lower one; a feature folder (import, browse, annotate, view, search,
# export, transfer) includes no other feature; nothing outside a ui/ folder includes a window
# header, ours or Qt's. catalog/pictures reads samples and thumbnails out of the store and makes
# thumbnails anew, so it stands on the imaging below it; its ui/ folder paints a thumbnail for
# any feature that shows one.
# Features meet through the seams: the headers below may be included by any feature.
# Breaks that are known and still to be mended are listed in scripts/layers-known.txt; the check
# fails on any other, and on a listed one that is gone, so the list only ever shrinks.
# Usage: check-layers.sh [REPO]   (prints the breaks it finds with --list)
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
LIST=0
[ "${2:-}" = "--list" ] && LIST=1
KNOWN="$ROOT/scripts/layers-known.txt"
SEAMS=" browse/browsestate.h browse/sectiontreemodel.h "

# Qt's widget headers: the class headers of the QtWidgets module.
widgets_dir=$(find /usr/include -maxdepth 4 -type d -path '*qt6/QtWidgets' 2>/dev/null | head -n1 || true)
if [ -z "$widgets_dir" ]; then
  echo "check-layers: the QtWidgets headers are not installed" >&2
  exit 2
fi
widget_headers=$(ls "$widgets_dir" | grep -E '^Q[A-Za-z]+$' | sort -u)

# area of a path below src/: its layer rank, its feature name and whether it is a window file.
area() {
  local p=$1 top
  case "$p" in
    imaging/*) echo "2 imaging" ; return ;;
    catalog/pictures/*) echo "3 pictures" ; return ;;
    # The thumbnail rebuild runs the thumbnail cache: maintenance stands beside the pictures.
    catalog/maintenance/*) echo "3 pictures" ; return ;;
  esac
  top=${p%%/*}
  case "$top" in
    common) echo "0 common" ;;
    catalog) echo "1 catalog" ;;
    import|browse|annotate|view|search|export|transfer) echo "4 $top" ;;
    app) echo "5 app" ;;
    *) echo "9 $top" ;;
  esac
}
# The program's entry point builds the windows too: it belongs with them.
is_ui() { [[ "/$1" == */ui/* || "$1" == app/main.cpp ]]; }

found=$(mktemp)
trap 'rm -f "$found"' EXIT
cd "$ROOT/src"
while IFS= read -r file; do
  read -r rank feature <<<"$(area "$file")"
  while IFS= read -r line; do
    if [[ $line =~ ^#include\ \"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      [ -e "$inc" ] || continue  # a file beside it, or generated
      read -r irank ifeature <<<"$(area "$inc")"
      why=""
      if ! is_ui "$file" && is_ui "$inc"; then why="core includes a window header"
      elif (( irank > rank )); then why="includes a higher layer"
      elif (( irank == 4 && rank == 4 )) && [ "$ifeature" != "$feature" ] && [[ $SEAMS != *" $inc "* ]]; then
        why="feature includes another feature"
      fi
      [ -n "$why" ] && echo "src/$file -> src/$inc" >>"$found"
    elif [[ $line =~ ^#include\ \<(Qt[A-Za-z]*/)?(Q[A-Za-z]+)\> ]] && ! is_ui "$file"; then
      hdr=${BASH_REMATCH[2]}
      if [ "${BASH_REMATCH[1]}" = "QtWidgets/" ] || grep -qx "$hdr" <<<"$widget_headers"; then
        echo "src/$file -> <$hdr>" >>"$found"
      fi
    fi
  done <"$file"
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

sort -u -o "$found" "$found"
if (( LIST )); then cat "$found"; exit 0; fi
known=$(grep -v '^#' "$KNOWN" 2>/dev/null | sed '/^$/d' | sort -u || true)
new=$(comm -23 "$found" <(echo "$known" | sed '/^$/d'))
gone=$(comm -13 "$found" <(echo "$known" | sed '/^$/d'))
status=0
if [ -n "$new" ]; then
  echo "Includes against the layers (common < catalog < imaging < catalog/pictures < features < app; no window headers outside ui/):"
  echo "$new" | sed 's/^/  /'
  status=1
fi
if [ -n "$gone" ]; then
  echo "Mended, so take them off scripts/layers-known.txt:"
  echo "$gone" | sed 's/^/  /'
  status=1
fi
[ $status -eq 0 ] && echo "layers: $(wc -l <"$found") known breaks left, no new ones"
exit $status
