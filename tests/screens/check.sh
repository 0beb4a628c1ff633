#!/bin/sh
# check.sh TOOL FRAME LANGUAGE SOURCE_DIR WORK_DIR
# Plays every state of the scenes on one frame in one language. Fails when the layout check
# finds what layout_findings.txt does not list for them, or no longer finds what it lists, and,
# where snapshots/FRAME_LANGUAGE/ exists, when a state's snapshot differs (the diff is shown).
tool=$1 frame=$2 language=$3 source=$4 work=$5
name=${frame}_${language}
status=0
rm -rf "$work/$name" "$work/$name.store"
mkdir -p "$work"
if [ -d "$source/snapshots/$name" ]; then
  "$tool" --frame "$frame" --lang "$language" --data-dir "$work/$name.store" \
    --expected-findings "$source/layout_findings.txt" --snapshots "$work" || status=1
  if ! diff -ru "$source/snapshots/$name" "$work/$name"; then
    echo "The snapshots of $name differ from tests/screens/snapshots/$name (above: - kept, + now)."
    echo "Mend what changed, or after an intended change run \`make snapshots\` and read its diff."
    status=1
  fi
else
  "$tool" --frame "$frame" --lang "$language" --data-dir "$work/$name.store" \
    --expected-findings "$source/layout_findings.txt" || status=1
fi
exit $status
