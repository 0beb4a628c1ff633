#!/bin/bash
# Clicks and a wheel turn in a real window of another shape than the frame (1200 x 900 against
# 2:3, so the frame is letterboxed with bars left and right), on an X server of the test's own:
# the session's recording must put each at the design place under the pointer.
# Arguments: PROGRAM WORK_DIR.
set -euo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/data"
printf '0 0 1200 900\n' > "$work/data/window.txt"
cat > "$work/session.sh" <<SESSION
#!/bin/bash
set -euo pipefail
unset SDL_VIDEODRIVER
"$program" --data-dir "$work/data" --scene collection --device-language en \\
    --clock 2027-01-02T12:00:00+09:00 --renderer software --record "$work/rec.script" \\
    > "$work/game.out" 2>&1 &
game=\$!
window=""
for _ in \$(seq 1 100); do
  window=\$(xdotool search --name "One More Bite" 2>/dev/null | head -1 || true)
  [ -n "\$window" ] && break
  sleep 0.1
done
[ -n "\$window" ] || { echo "no window"; kill \$game; exit 1; }
sleep 2
# The scale is 900 / 960; the frame starts 300 points from the left.
xdotool mousemove --window "\$window" 600 450 click 5      # wheel at design (320, 480)
sleep 0.3
xdotool mousemove --window "\$window" 700 400 click 1      # design (426.7, 533.3)
sleep 0.5
xdotool key --window "\$window" ctrl+q
wait \$game
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/session.sh"
fail=0
expect() {
  if ! grep -Eq "$1" "$work/rec.script"; then
    echo "expected a line like '$2' in the recording:"; grep -v '^#' "$work/rec.script"; fail=1
  fi
}
expect '^wheel 3(19|20|21) 4(79|80|81) 1$' 'wheel 320 480 1'
expect '^down 42[5-8](\.[0-9]+)? 53[2-5](\.[0-9]+)?$' 'down 426.7 533.3'
exit $fail
