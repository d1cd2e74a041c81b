#!/usr/bin/env python3
"""Writes icons/32/plugin_interactor.png: a pointer arrow over a small graph.

Only the standard library is used (zlib and struct write the PNG); shapes are
drawn with 4 x 4 supersampling for smooth edges. Run from this folder.
"""
import math
import struct
import zlib

SIZE = 32
SUB = 4


def inside_polygon(x, y, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def near_segment(x, y, a, b, half_width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half_width


NODES = [(7.0, 8.0), (22.0, 6.0), (9.0, 23.0)]
EDGES = [(0, 1), (0, 2), (1, 2)]
ARROW = [(16, 12), (16, 29), (20, 25), (23, 31), (26, 30), (23, 24), (29, 24)]
ARROW_OUTLINE = [(15, 10), (15, 31.5), (19.6, 27.2), (22.4, 33), (27.8, 31), (25.2, 25.2),
                 (31.5, 25.2)]

# Layers from bottom to top: (test, colour as RGBA).
LAYERS = [
    (lambda x, y: any(near_segment(x, y, NODES[a], NODES[b], 1.3) for a, b in EDGES),
     (90, 90, 110, 255)),
    (lambda x, y: any(math.hypot(x - nx, y - ny) <= 4.2 for nx, ny in NODES),
     (40, 60, 120, 255)),
    (lambda x, y: any(math.hypot(x - nx, y - ny) <= 3.2 for nx, ny in NODES),
     (80, 150, 230, 255)),
    (lambda x, y: inside_polygon(x, y, ARROW_OUTLINE), (20, 20, 20, 255)),
    (lambda x, y: inside_polygon(x, y, ARROW), (250, 250, 250, 255)),
]


def pixel(px, py):
    acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
    for sy in range(SUB):
        for sx in range(SUB):
            x = px + (sx + 0.5) / SUB
            y = py + (sy + 0.5) / SUB
            colour = (0, 0, 0, 0)
            for test, c in LAYERS:
                if test(x, y):
                    colour = c
            a = colour[3] / 255.0
            acc[0] += colour[0] * a
            acc[1] += colour[1] * a
            acc[2] += colour[2] * a
            acc[3] += a
    n = SUB * SUB
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(acc[i] / n / alpha) for i in range(3)) + (round(alpha * 255),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open("icons/32/plugin_interactor.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
