"""The main window's picture at a higher device pixel ratio, compared with the
skin's pictures drawn for it ("name@2x.bmp"), and how crisp it is: the share
of 2x2 blocks of device pixels that are one colour (a picture enlarged from
its 1x pixels has every block uniform). A small GTK window with text is the
reference a desktop's own crisp drawing gives."""

import os
import shutil
import subprocess
import time

from harness import FRAME_SKIN, BUTTON_PAGE_SKIN, Failure, Skip, read_skin

# Channel steps a shown pixel may differ from its file's.
TOLERANCE = 2
# The skins of the message box (a question) and of the profile window.
MESSAGE_SKIN = "skin_message.ini"
PROFILE_SKIN = "skin_profile.ini"
# What the system's GTK reference shows: text like the button list's rows.
GTK_REFERENCE = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, GLib
window = Gtk.Window(title="Crisp reference")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
box.set_border_width(12)
for text in ["1  Click", "2  Right Click", "3  Middle Button", "4  DPI -", "5  DPI +",
             "6  ALT", "7  CTRL", "8  SHIFT", "9  HOME", "10  Fire Key"]:
    box.pack_start(Gtk.Button(label=text), False, False, 0)
window.add(box)
window.set_default_size(220, 420)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.timeout_add_seconds(60, Gtk.main_quit)
Gtk.main()
"""


def read_picture(path):
    """(width, height, rgb) of a picture file ImageMagick reads."""
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                         timeout=30)
    if out.returncode != 0:
        raise Failure(f"convert {path} failed: {out.stderr.decode(errors='replace')}")
    data = out.stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height * 3]


def _inside_rows(mask):
    """Per row, the (first, last) column of the black (inside) pixels."""
    width, height, rgb = mask
    rows = []
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        black = [x for x in range(width) if row[3 * x:3 * x + 3] == b"\0\0\0"]
        rows.append((black[0], black[-1]) if black else (1, 0))
    return rows


def _compare(shot, origin, picture, rows, excluded, scale, bad, limit=20):
    """Compares `picture` with the screenshot at device point `origin`, on
    each row between its `rows` bounds and outside the `excluded` rectangles
    (window units); adds differing pixels to `bad`. Returns pixels compared."""
    sw, sh, srgb = shot
    pw, ph, prgb = picture
    ox, oy = origin
    if ox < 0 or oy < 0 or ox + pw > sw or oy + ph > sh:
        raise Failure(f"the window ({ox}, {oy}, {pw}x{ph}) is not wholly in the screenshot")
    compared = 0
    for y in range(ph):
        lo, hi = rows[y]
        spans = [(lo, hi)]
        for (ex, ey, ew, eh) in excluded:
            if not (ey * scale <= y < (ey + eh) * scale):
                continue
            cut = []
            for a, b in spans:
                if ex * scale > a:
                    cut.append((a, min(b, ex * scale - 1)))
                if (ex + ew) * scale <= b:
                    cut.append((max(a, (ex + ew) * scale), b))
            spans = [(a, b) for a, b in cut if a <= b]
        for a, b in spans:
            p0 = (y * pw + a) * 3
            s0 = ((oy + y) * sw + ox + a) * 3
            n = (b - a + 1) * 3
            compared += b - a + 1
            if prgb[p0:p0 + n] == srgb[s0:s0 + n]:
                continue
            for i in range(0, n, 3):
                want = prgb[p0 + i:p0 + i + 3]
                got = srgb[s0 + i:s0 + i + 3]
                if any(abs(g - w) > TOLERANCE for g, w in zip(got, want)):
                    if len(bad) < limit:
                        bad.append((a + i // 3, y, tuple(got), tuple(want)))
                    else:
                        bad.append(None)
    return compared


def window_differences(shot, origin, skins, scale):
    """Where the main window, shown at device point `origin` of `shot`, differs
    from the skin's pictures at `scale`: the frame and the button page where
    no control covers them (controls carry captions and states), inside the
    outline. Returns (pixels compared, differences: up to 20 as (x, y, got,
    wanted) in window device pixels, the rest None)."""
    suffix = "" if scale == 1 else f"@{scale}x"
    frame = read_picture(os.path.join(skins, f"config_normal{suffix}.bmp"))
    page = read_picture(os.path.join(skins, f"button_control_normal{suffix}.bmp"))
    # Every device pixel inside the outline drawn at the scale shows: the
    # window is cut at device pixels, not in window units.
    outline = _inside_rows(read_picture(os.path.join(skins, f"config_mask{suffix}.bmp")))
    grow = lambda r: (r[0] - 1, r[1] - 1, r[2] + 2, r[3] + 2)  # noqa: E731
    frame_items = read_skin(skins, FRAME_SKIN)
    page_items = read_skin(skins, BUTTON_PAGE_SKIN)
    bad = []
    compared = _compare(shot, origin, frame, outline, [grow(r) for r in frame_items.values()],
                        scale, bad)
    px, py, pw, ph = frame_items["Page position"]
    page_rows = [(0, page[0] - 1)] * page[1]
    compared += _compare(shot, (origin[0] + px * scale, origin[1] + py * scale), page, page_rows,
                         [grow(r) for r in page_items.values()], scale, bad)
    return compared, bad


def skin_differences(shot, origin, skins, skin_file, scale):
    """Where a window drawn from the skin description `skin_file`, shown at
    device point `origin` of `shot`, differs from its normal picture at
    `scale`, inside its outline and outside its controls; as
    window_differences."""
    with open(os.path.join(skins, skin_file), encoding="latin-1") as f:
        files = dict(line.split("=", 1) for line in f.read().splitlines()
                     if "=" in line and not line.startswith(";"))
    suffix = "" if scale == 1 else f"@{scale}x"
    named = lambda key: os.path.join(  # noqa: E731
        skins, files[key].strip().replace(".bmp", f"{suffix}.bmp"))
    picture = read_picture(named("Normal"))
    outline = _inside_rows(read_picture(named("Mask")))
    grow = lambda r: (r[0] - 1, r[1] - 1, r[2] + 2, r[3] + 2)  # noqa: E731
    bad = []
    compared = _compare(shot, origin, picture, outline,
                        [grow(r) for r in read_skin(skins, skin_file).values()], scale, bad)
    return compared, bad


def settled(take, origin, skins, scale, timeout=15.0, differences=window_differences):
    """Screenshots from `take()` until the window matches its pictures or
    `timeout` seconds passed; (the last screenshot, pixels compared,
    differences) as `differences(shot, origin, skins, scale)` gives them."""
    deadline = time.monotonic() + timeout
    while True:
        shot = take()
        compared, bad = differences(shot, origin, skins, scale)
        if not bad or time.monotonic() > deadline:
            return shot, compared, bad
        time.sleep(0.5)


def uniform_share(shot, rect):
    """The share of the 2x2 blocks of device rectangle `rect` (x, y, w, h) of
    `shot` whose four pixels are one colour."""
    sw, _, rgb = shot
    x0, y0, w, h = rect
    blocks = uniform = 0
    for y in range(y0, y0 + h - 1, 2):
        top = (y * sw) * 3
        below = ((y + 1) * sw) * 3
        for x in range(x0, x0 + w - 1, 2):
            a = rgb[top + 3 * x:top + 3 * x + 6]
            b = rgb[below + 3 * x:below + 3 * x + 6]
            blocks += 1
            if a[:3] == a[3:] == b[:3] == b[3:]:
                uniform += 1
    return uniform / blocks if blocks else 0.0


def caption_uniform_share(shot, rect):
    """Of the 2x2 blocks of device rectangle `rect` that hold light (caption)
    pixels, the share whose four pixels are one colour: a caption enlarged
    from window units has every such block uniform, one drawn at device
    resolution has most of them ragged at its edges. None without captions."""
    sw, _, rgb = shot
    x0, y0, w, h = rect
    blocks = uniform = 0
    for y in range(y0, y0 + h - 1, 2):
        for x in range(x0, x0 + w - 1, 2):
            pixels = [rgb[((y + j) * sw + x + i) * 3:((y + j) * sw + x + i) * 3 + 3]
                      for j in (0, 1) for i in (0, 1)]
            if not any(min(p) > 128 for p in pixels):
                continue
            blocks += 1
            uniform += pixels.count(pixels[0]) == 4
    return uniform / blocks if blocks else None


def skin_differences_of(skin_file):
    """skin_differences for one skin, as `settled` takes it."""
    return lambda shot, origin, skins, scale: skin_differences(shot, origin, skins, skin_file,
                                                               scale)


def is_green(pixel):
    r, g, b = pixel
    return g >= 160 and r <= 100 and b <= 100


def menu_figures(shot, rect, scale, what):
    """Checks a menu shown at device rectangle `rect` of `shot` at an integer
    `scale`: its outermost `scale` rows and columns are the frame's green, and
    its captions are drawn at device resolution: fewer than half of their 2x2
    blocks uniform (not enlarged pixel by pixel) and steep steps at their
    edges (not enlarged smoothly). Returns (that share, the steep steps)."""
    sw, _, rgb = shot
    x, y, w, h = rect
    pixel = lambda px, py: tuple(rgb[(py * sw + px) * 3:(py * sw + px) * 3 + 3])  # noqa: E731
    edges = [pixel(x + i, y + d) for i in range(8, w - 8, 4) for d in range(scale)]
    edges += [pixel(x + d, y + j) for j in range(8, h - 8, 4) for d in range(scale)]
    green = sum(map(is_green, edges)) / len(edges)
    if green < 0.95:
        raise Failure(f"{what}: {green:.2f} of its outer {scale} device pixels are green")
    return caption_figures(shot, (x + 2 * scale, y + 2 * scale, w - 4 * scale, h - 4 * scale),
                           what)


def caption_figures(shot, rect, what, least_steep=100):
    """Checks that the captions in device rectangle `rect` of `shot` are drawn
    at device resolution: fewer than half of their 2x2 blocks uniform (not
    enlarged pixel by pixel) and at least `least_steep` steep steps at their
    edges (not enlarged smoothly). Returns (that share, the steep steps)."""
    share = caption_uniform_share(shot, rect)
    if share is None or share >= 0.5:
        raise Failure(f"{what}: {share} of the 2x2 blocks of its captions are uniform: "
                      f"enlarged from window units")
    steep = steep_steps(shot, rect)
    if steep < least_steep:
        raise Failure(f"{what}: {steep} steep steps in its captions: smoothed up from window "
                      f"units")
    return share, steep


def window_caption_figures(shot, origin, skins, skin_file, names, scale, what):
    """Checks with caption_figures each caption `names` of a window drawn
    from `skin_file` at device point `origin` of `shot`; their figures as
    text."""
    items = read_skin(skins, skin_file)
    figures = []
    for name in names:
        x, y, w, h = items[name]
        share, steep = caption_figures(
            shot, (origin[0] + x * scale, origin[1] + y * scale, w * scale, h * scale),
            f"{what}'s {name}", least_steep=20)
        figures.append(f"{name}: uniform 2x2 blocks {share:.3f}, steep steps {steep}")
    return "; ".join(figures)


def steep_steps(shot, rect):
    """How many horizontally neighbouring pixels of device rectangle `rect`
    differ in brightness by more than 160 of 255: a caption enlarged
    smoothly from window units climbs in at least two steps, one drawn at
    device resolution often in one."""
    sw, _, rgb = shot
    x0, y0, w, h = rect
    count = 0
    for y in range(y0, y0 + h):
        row = rgb[(y * sw + x0) * 3:(y * sw + x0 + w) * 3]
        light = [row[i] + row[i + 1] + row[i + 2] for i in range(0, len(row), 3)]
        count += sum(abs(a - b) > 3 * 160 for a, b in zip(light, light[1:]))
    return count


def button_list_rect(skins, origin, scale):
    """The button list (the rows of the ten buttons) in device pixels of a
    screenshot in which the main window lies at device point `origin`."""
    px, py, _, _ = read_skin(skins, FRAME_SKIN)["Page position"]
    rows = [r for name, r in read_skin(skins, BUTTON_PAGE_SKIN).items()
            if name.startswith("Btn") and name[3:].isdigit()]
    left = min(r[0] for r in rows)
    top = min(r[1] for r in rows)
    right = max(r[0] + r[2] for r in rows)
    bottom = max(r[1] + r[3] for r in rows)
    return (origin[0] + (px + left) * scale, origin[1] + (py + top) * scale,
            (right - left) * scale, (bottom - top) * scale)


def start_gtk_reference(popen):
    """Starts the GTK reference window through `popen(args, env)` with the
    system's Python; raises Skip when GTK's bindings are not installed."""
    python = "/usr/bin/python3"
    if not os.access(python, os.X_OK) or not shutil.which("convert"):
        raise Skip("the system's Python and ImageMagick are needed")
    probe = subprocess.run([python, "-c", "import gi; gi.require_version('Gtk', '3.0')"],
                           capture_output=True, timeout=20)
    if probe.returncode != 0:
        return None
    return popen([python, "-c", GTK_REFERENCE])


def report(where, compared, bad, program_share, reference_share):
    """Prints the figures of one case."""
    reference = "no GTK reference" if reference_share is None else f"GTK reference {reference_share:.3f}"
    print(f"{where}: {compared} pixels compared with the 2x pictures, {len(bad)} differ; "
          f"uniform 2x2 blocks in the button list {program_share:.3f}, {reference}")


def save_crop(shot, rect, name):
    """Keeps a part of a screenshot as a PNG file in $HALVORN_SCALE_SHOTS,
    when that names a folder (for looking at the figures), else nothing."""
    folder = os.environ.get("HALVORN_SCALE_SHOTS")
    if not folder:
        return
    sw, _, rgb = shot
    x, y, w, h = rect
    rows = b"".join(rgb[((y + j) * sw + x) * 3:((y + j) * sw + x + w) * 3] for j in range(h))
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", "rgb:-",
                    os.path.join(folder, name)], input=rows, timeout=30, check=True)
