#!/bin/sh
# The live skinview window under a real X server (Xvfb), driven with xdotool:
# hovering, a click that raises an event, a press moved off a control that
# raises none, a right-button click that acts as a move, and a window drag
# from the background.
# usage: skinview_live.sh path/to/halvorn-skinview
set -eu
VIEW="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A 200 x 100 skin, one solid colour per state picture, two controls.
python3 - "$WORK" <<'PY'
import struct, sys
d = sys.argv[1]
def bmp(path, w, h, rgb):
    row = bytes([rgb[2], rgb[1], rgb[0]]) * w
    row += b"\0" * ((4 - len(row) % 4) % 4)
    data = row * h
    hdr = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, "wb").write(hdr + info + data)
for name, rgb in (("normal", (16, 32, 48)), ("over", (64, 80, 96)), ("down", (112, 128, 144))):
    bmp(f"{d}/{name}.bmp", 200, 100, rgb)
open(f"{d}/view.ini", "w").write(
    "[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\nDown=down.bmp\nStartPosi=100,100\n"
    "[BUTTONPOS]\n1=Left,10,10,60,60\n2=Right,120,10,60,60\n")
PY

cat > "$WORK/drive.sh" <<'DRIVE'
#!/bin/sh
set -u
VIEW="$1"; WORK="$2"
"$VIEW" "$WORK" view.ini > "$WORK/out.txt" 2> "$WORK/err.txt" &
PID=$!
WID=""
for i in $(seq 1 50); do
    WID=$(xdotool search --onlyvisible --name "halvorn-skinview" 2>/dev/null | head -1 || true)
    [ -n "$WID" ] && break
    sleep 0.1
done
[ -n "$WID" ] || { echo "no window"; kill $PID; exit 1; }
xdotool windowfocus --sync "$WID" 2>/dev/null || true
sleep 0.3
# Window at (100, 100): Left covers 110..170, Right 220..280 on the screen.
xdotool mousemove 140 140; sleep 0.2
xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3        # click Left
xdotool mousemove 250 140; sleep 0.2
xdotool mousedown 1; sleep 0.15
xdotool mousemove 250 190; sleep 0.15; xdotool mouseup 1; sleep 0.3   # press Right, move off
xdotool mousemove 250 140; sleep 0.2
xdotool mousedown 3; sleep 0.15; xdotool mouseup 3; sleep 0.3        # right button: a move
echo "before drag: $(xdotool getwindowgeometry "$WID" | grep Position)" >> "$WORK/out.txt"
xdotool mousemove 200 190; sleep 0.2                                  # background
xdotool mousedown 1; sleep 0.15
xdotool mousemove 230 210; sleep 0.2
xdotool mousemove 260 230; sleep 0.2
xdotool mouseup 1; sleep 0.3
echo "after drag: $(xdotool getwindowgeometry "$WID" | grep Position)" >> "$WORK/out.txt"
kill $PID 2>/dev/null
wait $PID 2>/dev/null
exit 0
DRIVE
xvfb-run -a -s "-screen 0 640x480x24" sh "$WORK/drive.sh" "$VIEW" "$WORK"

cat "$WORK/out.txt"
fail=0
grep -q "event \[Left\]" "$WORK/out.txt" || { echo "FAIL: the click on Left raised no event"; fail=1; }
if grep -q "event \[Right\]" "$WORK/out.txt"; then
    echo "FAIL: a press moved off Right, or a right-button click, raised an event"; fail=1
fi
[ "$(grep -c '^event' "$WORK/out.txt")" -eq 1 ] || { echo "FAIL: expected exactly one event"; fail=1; }
before=$(sed -n 's/^before drag: *Position: \([0-9]*,[0-9]*\).*/\1/p' "$WORK/out.txt")
after=$(sed -n 's/^after drag: *Position: \([0-9]*,[0-9]*\).*/\1/p' "$WORK/out.txt")
bx=${before%,*}; by=${before#*,}; ax=${after%,*}; ay=${after#*,}
if [ -z "$before" ] || [ -z "$after" ] || [ $((ax - bx)) -ne 60 ] || [ $((ay - by)) -ne 40 ]; then
    echo "FAIL: dragging the background by (60, 40) moved the window from $before to $after"; fail=1
fi
exit $fail
