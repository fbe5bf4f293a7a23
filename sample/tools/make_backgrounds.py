#!/usr/bin/env python3
"""Draws the sample game's background layers (clouds, hills, grass, cave rock) as PNG files.

Run from anywhere: python3 sample/tools/make_backgrounds.py. Uses only the
standard library. The layers are drawn at two level pixels per image pixel, and
their transparent parts are real alpha, so the sky shows through.
"""
import math
import os
import random

import png_file

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "images", "backgrounds")

CLEAR = (0, 0, 0, 0)


def write(name, width, height, pixel_at):
    png_file.write_png(os.path.join(OUT, name), width, height, pixel_at)


def clouds():
    """Two soft white clouds on a clear strip; the layer repeats them with a gap."""
    blobs = [(14, 12, 10, 6), (24, 9, 9, 7), (32, 13, 8, 5), (46, 11, 7, 5), (54, 13, 8, 4)]

    def at(x, y):
        best = 0.0
        for cx, cy, rx, ry in blobs:
            d = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2
            best = max(best, 1.0 - d)
        if best <= 0:
            return CLEAR
        shade = 235 + int(20 * min(1.0, best * 2))
        return (shade, shade, 255, min(255, int(120 + 400 * best)))

    write("clouds.png", 64, 24, at)


def hills(name, width, height, base, color, dark, waves):
    """A hill line across a repeating strip: transparent above, solid below.
    The curve wraps, so repetitions join without a seam."""

    def top(x):
        t = 2 * math.pi * x / width
        return base - sum(a * math.sin(k * t + p) for k, a, p in waves)

    def at(x, y):
        edge = top(x)
        if y + 0.5 < edge:
            return CLEAR
        depth = y - edge
        c = color if depth > 2 or (x // 3) % 2 else dark
        if depth > height * 0.5:
            c = dark
        return c + (255,)

    write(name, width, height, at)


def grass():
    """Foreground tufts: blades of three greens rising from a solid bottom row."""
    rng = random.Random(7)
    heights = [rng.randint(2, 7) for _ in range(32)]
    greens = [(40, 120, 30), (60, 150, 40), (90, 180, 60)]

    def at(x, y):
        if y >= 8 - heights[x]:
            return greens[(x * 7 + y) % 3] + (255,)
        return CLEAR

    write("grass.png", 32, 8, at)


def cave_rock():
    """Rock that tiles in both directions: a noisy grey with darker cracks."""
    rng = random.Random(11)
    noise = [[rng.randint(-12, 12) for _ in range(64)] for _ in range(64)]

    def at(x, y):
        v = 70 + noise[y][x] + int(10 * math.sin(2 * math.pi * (x + 2 * y) / 64))
        if (x * 3 + y * 5) % 29 == 0:
            v -= 30
        return (v, v - 6, v - 12, 255)

    write("cave-rock.png", 64, 64, at)


def main():
    clouds()
    hills("hills-far.png", 128, 48, 24, (70, 110, 120), (56, 90, 100), [(1, 8, 0.3), (3, 3, 1.0)])
    hills("hills-near.png", 96, 40, 18, (70, 140, 60), (50, 110, 45), [(1, 6, 2.0), (2, 4, 0.5), (5, 1.5, 0)])
    grass()
    cave_rock()


if __name__ == "__main__":
    main()
