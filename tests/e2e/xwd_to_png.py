#!/usr/bin/env python3
"""Writes the screen of an Xvfb server (its -fbdir file, XWD format) as a PNG.

usage: xwd_to_png.py FBDIR/Xvfb_screen0 OUT.png
Only the layout Xvfb uses for a 24-bit screen is read: 32 bits per pixel,
a direct-colour visual with 8-bit masks, in either byte order.
"""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _fmt, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"{path}: {bits_per_pixel} bits per pixel; only 32 is read")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        px = struct.unpack(order + f"{width}I", data[start:start + width * 4])
        row = bytearray(width * 3)
        for x, p in enumerate(px):
            row[3 * x] = (p >> rs) & 255
            row[3 * x + 1] = (p >> gs) & 255
            row[3 * x + 2] = (p >> bs) & 255
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    w, h, r = read_xwd(sys.argv[1])
    write_png(sys.argv[2], w, h, r)
