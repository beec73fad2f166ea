#!/usr/bin/python3
"""Draws the web app's icons with the game itself and writes them to
web/icons (committed; scripts/build-web copies them into the build):

    web/make_icons.py [--game build/default/app/slidestack] [--level 0]

`slidestack screenshot` draws a shipped level (under Xvfb when there is no
display) at twice the icon's size; the square around the board is cut out
below the level's UI and averaged down 2x2. Two framings:
  icon-N.png           the board fills most of the square ("any" purpose)
  icon-maskable-N.png  more ground around the board, which stays inside the
                       middle 80 % circle a launcher's mask always keeps
for N = 192 and 512. Only the standard library: a PNG reader for the
screenshot's 8-bit RGBA rows and a writer.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (file, the square's side as a fraction of the picture's width), from a
# picture ASPECT times as high as wide, the square centred at CENTRE
# (fractions of the picture), where the first level's board is.
FRAMINGS = [("icon", 0.56), ("icon-maskable", 0.64)]
ASPECT = 0.8
CENTRE = (0.5, 0.63)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace:
                raise ValueError(path + ": only 8-bit RGBA, not interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride, rows, prev = w * 4, [], bytearray(w * 4)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def write_png(path, side, rows):
    raw = b"".join(b"\0" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(rows, x0, y0, side):
    """The square of 2*side pixels at (x0, y0), averaged 2x2 down to side, opaque."""
    out = []
    for y in range(side):
        r0, r1 = rows[y0 + 2 * y], rows[y0 + 2 * y + 1]
        line = bytearray(side * 4)
        for x in range(side):
            i = (x0 + 2 * x) * 4
            for c in range(3):
                line[x * 4 + c] = (r0[i + c] + r0[i + 4 + c] + r1[i + c] + r1[i + 4 + c] + 2) // 4
            line[x * 4 + 3] = 255
        out.append(line)
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--game", default=os.path.join(ROOT, "build", "default", "app", "slidestack"))
    p.add_argument("--level", default="0")
    p.add_argument("--out", default=os.path.join(ROOT, "web", "icons"))
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)
    env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    prefix = [] if env.get("DISPLAY") else ["xvfb-run", "-a", "-s", "-screen 0 2400x3200x24"]
    with tempfile.TemporaryDirectory() as tmp:
        for name, fraction in FRAMINGS:
            for side in (192, 512):
                w = int(round(2 * side / fraction / 2)) * 2
                h = int(w * ASPECT)
                shot = os.path.join(tmp, "%s-%d.png" % (name, side))
                subprocess.run(prefix + [a.game, "--log", "error", "screenshot", "--level", a.level, "--size", str(w), str(h),
                                         "--frames", "60", "--out", shot],
                               env=env, check=True, stdout=subprocess.DEVNULL)
                rw, rh, rows = read_png(shot)
                x0 = int(rw * CENTRE[0]) - side
                y0 = int(rh * CENTRE[1]) - side
                x0, y0 = max(0, min(x0, rw - 2 * side)), max(0, min(y0, rh - 2 * side))
                target = os.path.join(a.out, "%s-%d.png" % (name, side))
                write_png(target, side, icon(rows, x0, y0, side))
                print("wrote " + os.path.relpath(target, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
