#!/usr/bin/env python3
"""Draws the demo catalogue's pictures: four invented apps of our publisher, as thumbnail
(256x256) and full-screen (540x960) PNGs. Plain shapes with soft edges, written with the
standard library only, so anyone can draw them again."""
import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x + 0.5, y + 0.5))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def cover(distance):
    # 1 inside, 0 outside, a pixel-wide soft rim.
    return max(0.0, min(1.0, 0.5 - distance))


def circle(cx, cy, r):
    return lambda x, y: cover(math.hypot(x - cx, y - cy) - r)


def box(x0, y0, x1, y1):
    return lambda x, y: cover(max(x0 - x, x - x1, y0 - y, y - y1))


def diamond(cx, cy, rx, ry):
    return lambda x, y: cover((abs(x - cx) / rx + abs(y - cy) / ry - 1) * min(rx, ry))


def scene(width, height, top, bottom, shapes):
    """A vertical gradient with shapes painted over it in order: (coverage, colour)."""
    def pixel(x, y):
        c = mix(top, bottom, y / height)
        for shape, colour in shapes:
            a = shape(x, y)
            if a > 0:
                c = mix(c, colour, a)
        return c
    return pixel


def bubbles(w, h):
    s = w / 256
    shapes = [(box(0, h * 0.72, w, h), (120, 200, 240))]
    for cx, cy, r in [(0.3, 0.42, 0.2), (0.68, 0.3, 0.14), (0.62, 0.62, 0.11), (0.2, 0.75, 0.08), (0.85, 0.52, 0.06)]:
        shapes.append((circle(cx * w, cy * h, r * min(w, h)), (250, 252, 255)))
        shapes.append((circle(cx * w, cy * h, r * min(w, h) - 7 * s), (170, 225, 255)))
        shapes.append((circle((cx - r * 0.35) * w, (cy - r * 0.35) * h, r * min(w, h) * 0.22), (255, 255, 255)))
    return scene(w, h, (90, 160, 245), (40, 90, 200), shapes)


def kite(w, h):
    m = min(w, h)
    cx, cy = w * 0.55, h * 0.36
    shapes = [(circle(w * 0.18, h * 0.14, m * 0.09), (255, 230, 90))]
    shapes.append((diamond(cx, cy, m * 0.22, m * 0.3), (240, 70, 90)))
    shapes.append((diamond(cx, cy, m * 0.11, m * 0.15), (255, 200, 60)))
    for i in range(6):
        t = i / 5
        shapes.append((circle(cx - m * 0.05 - t * m * 0.25, cy + m * 0.32 + t * m * 0.45, m * 0.03), (60, 80, 160)))
    shapes.append((box(0, h * 0.86, w, h), (90, 190, 90)))
    return scene(w, h, (150, 215, 255), (215, 240, 255), shapes)


def puddle(w, h):
    m = min(w, h)
    shapes = [(box(0, h * 0.7, w, h), (70, 150, 80))]
    shapes.append((circle(w * 0.5, h * 0.82, m * 0.3), (110, 160, 220)))
    shapes.append((circle(w * 0.5, h * 0.5, m * 0.24), (80, 200, 90)))
    for side in (-1, 1):
        shapes.append((circle(w * 0.5 + side * m * 0.12, h * 0.36, m * 0.08), (80, 200, 90)))
        shapes.append((circle(w * 0.5 + side * m * 0.12, h * 0.36, m * 0.05), (255, 255, 255)))
        shapes.append((circle(w * 0.5 + side * m * 0.12, h * 0.365, m * 0.025), (30, 40, 40)))
    shapes.append((box(w * 0.42, h * 0.56, w * 0.58, h * 0.575), (40, 110, 50)))
    return scene(w, h, (170, 180, 200), (120, 135, 160), shapes)


def moon(w, h):
    m = min(w, h)
    shapes = [(circle(w * 0.72, h * 0.18, m * 0.14), (250, 240, 190)),
              (circle(w * 0.78, h * 0.15, m * 0.12), (40, 40, 95))]
    for i, (colour, dx) in enumerate([((240, 90, 90), -0.1), ((90, 200, 120), 0.06), ((90, 150, 240), -0.02),
                                      ((250, 200, 70), 0.08)]):
        y1 = h * (0.92 - i * 0.12)
        shapes.append((box(w * (0.3 + dx), y1 - h * 0.11, w * (0.62 + dx), y1), colour))
    for sx, sy in [(0.15, 0.1), (0.3, 0.25), (0.5, 0.08), (0.9, 0.35), (0.1, 0.45)]:
        shapes.append((circle(w * sx, h * sy, m * 0.012), (255, 255, 230)))
    return scene(w, h, (25, 25, 70), (70, 60, 130), shapes)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "catalogues", "skypop")
    os.makedirs(out, exist_ok=True)
    for name, draw in [("bubble_bath", bubbles), ("kite_day", kite), ("puddle_hop", puddle), ("moon_blocks", moon)]:
        png(os.path.join(out, name + "_thumb.png"), 256, 256, draw(256, 256))
        png(os.path.join(out, name + "_full.png"), 540, 960, draw(540, 960))


if __name__ == "__main__":
    main()
