#!/bin/sh
# update.sh TOOL SOURCE_DIR
# Writes the layout check's findings of every frame and language into layout_findings.txt and
# the text snapshots of the frames and languages kept into snapshots/, from what the game does
# now (`make snapshots`). Read the diff before committing it.
set -e
tool=$1 source=$2
frames="phone tall tablet notched"
languages="ja zh-TW zh-CN en"
# The snapshots kept: the phone and the tablet in Japanese and English, and the notched phone
# in Traditional Chinese (its insets, and the longest texts of the Chinese scripts).
kept="phone_ja phone_en tablet_ja tablet_en notched_zh-TW"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in $kept; do
  rm -rf "$source/snapshots/$name"
done
mkdir -p "$source/snapshots"
for frame in $frames; do
  for language in $languages; do
    echo "$frame $language"
  done
done | xargs -P "${JOBS:-4}" -L 1 sh -c '
  name=$0_$1
  case " '"$kept"' " in *" $name "*) snapshots="--snapshots '"$source"'/snapshots" ;; *) snapshots="" ;; esac
  "'"$tool"'" --frame "$0" --lang "$1" --data-dir "'"$work"'/$name.store" \
    --findings "'"$work"'/$name.findings" $snapshots'
{
  echo "# What the layout check finds today, one finding a line: FRAME_LANGUAGE STATE RULE NODE | OTHER."
  echo "# make test fails on a finding not listed here and on a line no longer found; the aim is an"
  echo "# empty list. Written by make snapshots."
  LC_ALL=C sort "$work"/*.findings
} > "$source/layout_findings.txt"
echo "$(grep -vc '^#' "$source/layout_findings.txt") layout findings in $source/layout_findings.txt"
