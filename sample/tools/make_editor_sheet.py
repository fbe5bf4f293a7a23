#!/usr/bin/env python3
"""Draws the beetle's sprite sheet, a sheet laid out for the object editor ("--utility=object_editor").

Run from anywhere: python3 sample/tools/make_editor_sheet.py. Standard library only. Output is the same
on every run.
  images/objects/beetle.png  144x72: eight frames of 32x32 in two rows of four, each outlined one pixel
  wide in the object editor's marker colour (249, 48, 61) with two pixels of key colour between outlines,
  so the insides lie 4 pixels apart across and down. The top row walks, the bottom row stands and
  breathes. The key colour (111, 109, 81) marks transparent pixels, as in the other sheets.
"""
import os

import png_file
from png_file import ellipse, fill, put

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images", "objects")

KEY = (111, 109, 81, 255)
MARKER = (249, 48, 61, 255)
SHELL = (40, 160, 70, 255)
SHELL_LIGHT = (120, 220, 120, 255)
HEAD = (30, 40, 34, 255)
LEG = (20, 24, 20, 255)
EYE = (250, 250, 240, 255)

CELL = 32
STEP = CELL + 4  # the outline on both sides and two pixels of gap


def outline(img, x, y):
    """The marker around the 32x32 inside whose top-left pixel is (x, y)."""
    for i in range(-1, CELL + 1):
        put(img, x + i, y - 1, MARKER)
        put(img, x + i, y + CELL, MARKER)
        put(img, x - 1, y + i, MARKER)
        put(img, x + CELL, y + i, MARKER)


def beetle(img, x, y, legs, rise):
    """A beetle facing right inside the cell at (x, y); legs shifts the feet, rise lifts the shell."""
    base = y + 26
    for n, lx in enumerate((x + 9, x + 15, x + 21)):
        foot = lx + (legs if n % 2 == 0 else -legs)
        fill(img, lx, base - 4, lx, base, LEG)
        fill(img, min(lx, foot), base + 1, max(lx, foot), base + 1, LEG)
    ellipse(img, x + 15, base - 8 - rise, 11, 8, SHELL)
    ellipse(img, x + 12, base - 12 - rise, 4, 2, SHELL_LIGHT)
    fill(img, x + 15, base - 15 - rise, x + 15, base - 2 - rise, HEAD)
    ellipse(img, x + 27, base - 6 - rise, 4, 4, HEAD)
    put(img, x + 28, base - 8 - rise, EYE)


def sheet():
    img = png_file.canvas(144, 72, KEY)
    for row in range(2):
        for col in range(4):
            x, y = 1 + col * STEP, 1 + row * STEP
            outline(img, x, y)
            if row == 0:
                beetle(img, x, y, (-2, 0, 2, 0)[col], 0)
            else:
                beetle(img, x, y, 0, (0, 1, 2, 1)[col])
    return img


def main():
    img = sheet()
    png_file.write_png(os.path.join(IMAGES, "beetle.png"), 144, 72, lambda x, y: img[y][x])


if __name__ == "__main__":
    main()
