#!/usr/bin/env python3
"""Draws the sheets of the sample's save stone, anthill, sugar lump and cellar lever as PNG files.

Run from anywhere: python3 sample/tools/make_save_images.py. Standard library only. The key colour
(111, 109, 81) marks transparent pixels, as in the other sheets. Output is the same on every run.
  images/objects/save-stone.png  32x64: the stone asleep (top) and glowing after a save (bottom)
  images/objects/anthill.png     48x24: a mound of earth with a dark door
  images/objects/sugar.png       8x8:   a sugar lump
  images/objects/lever.png       32x64: the lever up (top) and pulled down (bottom)
"""
import os

import png_file
from png_file import ellipse, fill, put

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images", "objects")

KEY = (111, 109, 81, 255)
STONE = (120, 124, 134, 255)
STONE_DARK = (70, 72, 82, 255)
RUNE_DIM = (60, 90, 120, 255)
RUNE_LIT = (120, 230, 255, 255)
GLOW = (200, 250, 255, 255)
EARTH = (122, 84, 48, 255)
EARTH_DARK = (84, 56, 30, 255)
DOOR = (30, 20, 14, 255)
SUGAR = (250, 250, 244, 255)
SUGAR_SHADE = (206, 206, 214, 255)
WOOD = (150, 100, 52, 255)
IRON = (96, 100, 110, 255)
KNOB = (200, 40, 40, 255)


def canvas(w, h):
    return png_file.canvas(w, h, KEY)


def line(img, x1, y1, x2, y2, color, width=1):
    steps = max(abs(x2 - x1), abs(y2 - y1), 1)
    for i in range(steps + 1):
        x = x1 + (x2 - x1) * i / steps
        y = y1 + (y2 - y1) * i / steps
        fill(img, int(x), int(y), int(x) + width - 1, int(y) + width - 1, color)


def save_stone_sheet():
    img = canvas(32, 64)
    for oy, rune, lit in ((0, RUNE_DIM, False), (32, RUNE_LIT, True)):
        if lit:
            ellipse(img, 16, oy + 14, 14, 13, GLOW)
        ellipse(img, 16, oy + 14, 10, 12, STONE_DARK)
        ellipse(img, 16, oy + 14, 9, 11, STONE)
        fill(img, 5, oy + 24, 26, oy + 31, STONE_DARK)
        fill(img, 6, oy + 24, 25, oy + 30, STONE)
        # The rune: a keyhole.
        ellipse(img, 16, oy + 11, 3, 3, rune)
        fill(img, 15, oy + 13, 17, oy + 20, rune)
    return 32, 64, img


def anthill_sheet():
    img = canvas(48, 24)
    ellipse(img, 24, 24, 23, 20, EARTH_DARK)
    ellipse(img, 24, 24, 21, 18, EARTH)
    for x, y in ((12, 14), (30, 9), (36, 17), (20, 19), (26, 15)):
        put(img, x, y, EARTH_DARK)
    ellipse(img, 24, 22, 5, 6, DOOR)
    return 48, 24, img


def sugar_sheet():
    img = canvas(8, 8)
    fill(img, 0, 0, 7, 7, SUGAR_SHADE)
    fill(img, 0, 0, 6, 6, SUGAR)
    return 8, 8, img


def lever_sheet():
    img = canvas(32, 64)
    for oy, up in ((0, True), (32, False)):
        fill(img, 6, oy + 26, 25, oy + 31, WOOD)
        fill(img, 6, oy + 26, 25, oy + 26, IRON)
        if up:
            line(img, 16, oy + 26, 22, oy + 6, IRON, 2)
            ellipse(img, 23, oy + 5, 3, 3, KNOB)
        else:
            line(img, 16, oy + 26, 6, oy + 12, IRON, 2)
            ellipse(img, 5, oy + 11, 3, 3, KNOB)
    return 32, 64, img


def main():
    sheets = (("save-stone", save_stone_sheet), ("anthill", anthill_sheet), ("sugar", sugar_sheet),
              ("lever", lever_sheet))
    for name, sheet in sheets:
        w, h, img = sheet()
        png_file.write_png(os.path.join(IMAGES, name + ".png"), w, h, lambda x, y, img=img: img[y][x])


if __name__ == "__main__":
    main()
