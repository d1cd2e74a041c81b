#!/usr/bin/env python3
"""Draws the animator plug-in's three icons and writes them as PNG files.

The icons are plain vector drawings, rasterised here with 4x4 supersampling,
stored as 8-bit RGBA, non-interlaced PNGs. Each file is brought to its fixed
byte size with a tEXt chunk: the resource table of the plug-in lists those
sizes, so the drawing must compress below them.

Run:  python3 make_icons.py [output-directory]   (default: this directory)
"""

import math
import os
import struct
import sys
import zlib

SUPERSAMPLING = 4


# --- shapes: each answers whether a point (in pixel units) lies inside ---------

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_outer, r_inner):
    return lambda x, y: r_inner * r_inner < (x - cx) ** 2 + (y - cy) ** 2 <= r_outer * r_outer


def segment(x0, y0, x1, y1, width):
    """A stroke with round caps."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    half = width / 2.0

    def inside(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2 if length2 else 0.0
        t = max(0.0, min(1.0, t))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def polygon(points):
    """Even-odd fill of a closed polygon."""
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def inset_polygon(points, distance):
    """A convex polygon with every edge moved inwards by `distance`."""
    n = len(points)
    cx = sum(p[0] for p in points) / n
    cy = sum(p[1] for p in points) / n
    lines = []  # each edge as (normal x, normal y, offset): n . p = offset
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        nx, ny = y1 - y0, x0 - x1
        length = math.hypot(nx, ny)
        nx, ny = nx / length, ny / length
        if nx * (cx - x0) + ny * (cy - y0) < 0:  # point the normal inwards
            nx, ny = -nx, -ny
        lines.append((nx, ny, nx * x0 + ny * y0 + distance))
    result = []
    for i in range(n):
        a1, b1, c1 = lines[i - 1]
        a2, b2, c2 = lines[i]
        det = a1 * b2 - a2 * b1
        result.append(((c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det))
    return result


# --- canvas ------------------------------------------------------------------

class Canvas:
    """Straight (non-premultiplied) RGBA floats in [0, 1], composited with
    the 'over' operator."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def fill(self, shape, colour):
        """colour: (r, g, b, a) in 0..255, or a function (x, y) -> colour."""
        step = 1.0 / SUPERSAMPLING
        offsets = [(i + 0.5) * step for i in range(SUPERSAMPLING)]
        for py in range(self.height):
            for px in range(self.width):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape(px + ox, py + oy):
                            hits += 1
                if not hits:
                    continue
                c = colour(px + 0.5, py + 0.5) if callable(colour) else colour
                coverage = hits / float(SUPERSAMPLING * SUPERSAMPLING)
                self._blend(px, py, c, coverage)

    def _blend(self, px, py, colour, coverage):
        sr, sg, sb, sa = (v / 255.0 for v in colour)
        sa *= coverage
        dr, dg, db, da = self.pixels[py][px]
        out_a = sa + da * (1.0 - sa)
        if out_a <= 0.0:
            return
        mix = lambda s, d: (s * sa + d * da * (1.0 - sa)) / out_a
        self.pixels[py][px] = (mix(sr, dr), mix(sg, dg), mix(sb, db), out_a)

    def rgba_rows(self):
        rows = []
        for row in self.pixels:
            data = bytearray()
            for r, g, b, a in row:
                alpha = int(round(a * 255))
                if alpha == 0:
                    data += b"\0\0\0\0"
                else:
                    data += bytes((int(round(r * 255)), int(round(g * 255)), int(round(b * 255)), alpha))
            rows.append(bytes(data))
        return rows


# --- PNG writing --------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, kind):
    """Scanlines with one filter type applied to all of them (bpp 4)."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        line = bytearray((kind,))
        for i, value in enumerate(row):
            left = row[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]
            line.append((value - predictor) & 0xFF)
        out += line
        previous = row
    return bytes(out)


def encode_png(canvas, size, description):
    rows = canvas.rgba_rows()
    # Colour type 6 (RGBA), bit depth 8, deflate, adaptive filtering, no interlace.
    ihdr = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    idat = min((zlib.compress(filtered(rows, kind), 9) for kind in range(5)), key=len)
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    tail = chunk(b"IDAT", idat) + chunk(b"IEND", b"")
    keyword = b"Comment\0"
    text_length = size - len(head) - len(tail) - 12 - len(keyword)
    if text_length < len(description):
        raise SystemExit("%s: the drawing needs %d bytes more than the fixed size %d"
                         % (description.decode(), len(description) - text_length, size))
    text = description + b" " * (text_length - len(description))
    png = head + chunk(b"tEXt", keyword + text) + tail
    assert len(png) == size
    return png


# --- the drawings -------------------------------------------------------------

def animator_icon():
    """A small graph whose lower node is moving to the right."""
    c = Canvas(20, 20)
    edge = (80, 80, 90, 255)
    c.fill(segment(4.5, 4.5, 16.0, 5.0, 1.5), edge)
    c.fill(segment(4.5, 4.5, 12.5, 15.0, 1.5), edge)
    c.fill(segment(16.0, 5.0, 12.5, 15.0, 1.5), edge)
    motion = (230, 120, 30, 255)
    c.fill(segment(1.0, 13.0, 6.0, 13.0, 1.3), motion)
    c.fill(segment(2.5, 17.0, 7.5, 17.0, 1.3), motion)
    c.fill(circle(4.5, 4.5, 2.7), (40, 90, 170, 255))
    c.fill(circle(16.0, 5.0, 2.7), (40, 90, 170, 255))
    c.fill(circle(12.5, 15.0, 3.2), motion)
    return c


def play_icon():
    """A green play triangle with a darker rim and a light upper half."""
    c = Canvas(32, 32)
    outer = [(8.0, 4.0), (27.0, 16.0), (8.0, 28.0)]
    c.fill(polygon(outer), (25, 110, 35, 255))
    inner = inset_polygon(outer, 1.4)
    top, bottom = inner[0][1], inner[2][1]

    def shade(x, y):
        t = (y - top) / (bottom - top)
        return (int(70 + 80 * (1 - t)), int(170 + 60 * (1 - t)), int(60 + 40 * (1 - t)), 255)
    c.fill(polygon(inner), shade)
    return c


def pause_icon():
    """Two upright blue bars with a darker rim and a light upper half."""
    c = Canvas(32, 32)

    def shade(x, y):
        t = (y - 6.2) / (25.8 - 6.2)
        return (int(80 + 70 * (1 - t)), int(110 + 70 * (1 - t)), int(180 + 50 * (1 - t)), 255)
    for x0 in (8.0, 19.0):
        c.fill(rounded_rect(x0, 5.0, x0 + 6.0, 27.0, 1.5), (35, 55, 110, 255))
        c.fill(rounded_rect(x0 + 1.2, 6.2, x0 + 4.8, 25.8, 1.0), shade)
    return c


ICONS = (
    ("i_nodesandedgesanimator.png", animator_icon, 483, b"Ormel nodes and edges animator icon"),
    ("i_play.png", play_icon, 1980, b"Ormel animator play icon"),
    ("i_pause.png", pause_icon, 1154, b"Ormel animator pause icon"),
)


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, draw, size, description in ICONS:
        png = encode_png(draw(), size, description)
        with open(os.path.join(directory, name), "wb") as f:
            f.write(png)
        print("%s: %d bytes" % (name, len(png)))


if __name__ == "__main__":
    main()
