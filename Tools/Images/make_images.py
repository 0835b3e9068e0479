#!/usr/bin/env python3
"""Draws the game's control images into Content/Images as PNG files.

Standard library only: every shape is a coverage function sampled 4 x 4 times per pixel, and the
PNG is written with zlib. Run from anywhere: python3 Tools/Images/make_images.py [OUT_FOLDER]
"""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4

WHITE = (255, 255, 255)
BUTTON = (242, 242, 235)
INK = (46, 56, 82)


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def render(size, layers):
    """layers: (colour, inside(x, y)) painted in order over transparency; x, y in 0..1, y down."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for colour, inside in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        x = (px + (sx + 0.5) / SAMPLES) / size
                        y = (py + (sy + 0.5) / SAMPLES) / size
                        hits += 1 if inside(x, y) else 0
                cover = hits / (SAMPLES * SAMPLES)
                if cover == 0:
                    continue
                # Straight alpha "over".
                out_a = cover + a * (1 - cover)
                r = (colour[0] * cover + r * a * (1 - cover)) / out_a
                g = (colour[1] * cover + g * a * (1 - cover)) / out_a
                b = (colour[2] * cover + b * a * (1 - cover)) / out_a
                a = out_a
            row.append((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))
        rows.append(row)
    return rows


def polygon(points):
    def inside(x, y):
        crossings = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                crossings = not crossings
            j = i
        return crossings

    return inside


def star(outer, inner):
    points = []
    for k in range(10):
        radius = outer if k % 2 == 0 else inner
        angle = math.pi * k / 5
        points.append((0.5 + radius * math.sin(angle), 0.5 - radius * math.cos(angle)))
    return polygon(points)


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def rounded_square(margin, corner):
    def inside(x, y):
        lo, hi = margin + corner, 1 - margin - corner
        dx = max(lo - x, 0, x - hi)
        dy = max(lo - y, 0, y - hi)
        return margin <= x <= 1 - margin and margin <= y <= 1 - margin and dx * dx + dy * dy <= corner * corner

    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring_arc(cx, cy, radius, width, half_angle):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        return abs(d - radius) <= width / 2 and x > cx and abs(math.atan2(y - cy, x - cx)) <= half_angle

    return inside


def stroke(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2

    return inside


def speaker():
    return polygon([(0.2, 0.4), (0.34, 0.4), (0.52, 0.24), (0.52, 0.76), (0.34, 0.6), (0.2, 0.6)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Content", "Images")
    os.makedirs(out, exist_ok=True)
    images = {
        # Tinted by the image's colour: white shapes.
        "Star.png": (96, [(WHITE, star(0.49, 0.2))]),
        "Pip.png": (32, [(WHITE, disc(0.5, 0.5, 0.45))]),
        # Drawn in their own colours.
        "MenuIcon.png": (64, [(BUTTON, rounded_square(0.03, 0.15))] + [(INK, box(0.22, y - 0.05, 0.78, y + 0.05)) for y in (0.3, 0.5, 0.7)]),
        "SoundOn.png": (64, [(WHITE, speaker()), (WHITE, ring_arc(0.5, 0.5, 0.14, 0.06, 0.8)), (WHITE, ring_arc(0.5, 0.5, 0.26, 0.06, 0.8))]),
        "SoundOff.png": (64, [(WHITE, speaker()), (WHITE, stroke(0.62, 0.38, 0.82, 0.62, 0.07)), (WHITE, stroke(0.62, 0.62, 0.82, 0.38, 0.07))]),
    }
    for name, (size, layers) in images.items():
        png(os.path.join(out, name), size, size, render(size, layers))


if __name__ == "__main__":
    main()
