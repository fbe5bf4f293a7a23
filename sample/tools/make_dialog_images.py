#!/usr/bin/env python3
"""Draws the signpost the hedgehog talks to, as a PNG sheet of two 32x32 frames (still, and lit
while it speaks).

Run from anywhere: python3 sample/tools/make_dialog_images.py. Uses only the
standard library. The key colour (111, 109, 81) marks transparent pixels, as
in the other sheets.
"""
import os

import png_file
from png_file import fill

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images", "objects")

KEY = (111, 109, 81, 255)
WOOD = (168, 112, 56, 255)
WOOD_DARK = (110, 70, 34, 255)
WOOD_LIGHT = (206, 156, 92, 255)
INK = (40, 28, 20, 255)
GLOW = (250, 226, 120, 255)




def draw_sign(img, ox, lit):
    # The post, then the board with its rim and three lines of writing.
    fill(img, ox + 14, 14, ox + 17, 31, WOOD_DARK)
    fill(img, ox + 15, 14, ox + 15, 31, WOOD)
    if lit:
        fill(img, ox + 1, 1, ox + 30, 16, GLOW)
    fill(img, ox + 2, 2, ox + 29, 15, WOOD_DARK)
    fill(img, ox + 3, 3, ox + 28, 14, WOOD)
    fill(img, ox + 3, 3, ox + 28, 3, WOOD_LIGHT)
    for row, (a, b) in enumerate(((6, 24), (6, 20), (6, 22))):
        fill(img, ox + a, 6 + 3 * row, ox + b, 6 + 3 * row, INK)


def main():
    w, h = 64, 32
    img = png_file.canvas(w, h, KEY)
    draw_sign(img, 0, False)
    draw_sign(img, 32, True)
    png_file.write_png(os.path.join(IMAGES, "signpost.png"), w, h, lambda x, y: img[y][x])


if __name__ == "__main__":
    main()
