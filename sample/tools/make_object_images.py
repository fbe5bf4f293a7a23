#!/usr/bin/env python3
"""Draws the sample game's enemy and prop sheets: the black ant and the chain.

Run from anywhere: python3 sample/tools/make_object_images.py. Uses only the
standard library. The key colour (111, 109, 81) marks transparent pixels.
"""
import os

import png_file

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")

KEY = (111, 109, 81, 255)
SHELL = (24, 22, 28, 255)
SHELL_SHINE = (88, 84, 104, 255)
LEG = (40, 36, 44, 255)
EYE = (230, 60, 40, 255)
STEEL = (150, 156, 168, 255)
STEEL_DARK = (84, 88, 100, 255)
STEEL_SHINE = (220, 226, 236, 255)


def canvas(w, h):
    return [[KEY for _ in range(w)] for _ in range(h)]


def put(img, x, y, color):
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = color


def blob(img, cx, cy, rx, ry, color):
    for y in range(cy - ry, cy + ry + 1):
        for x in range(cx - rx, cx + rx + 1):
            if ((x - cx) / (rx + 0.5)) ** 2 + ((y - cy) / (ry + 0.5)) ** 2 <= 1.0:
                put(img, x, y, color)


def draw_ant(img, ox, step):
    """One 16x16 walking frame facing right, its corner at (ox, 0)."""
    # Three body segments: abdomen, thorax, head.
    blob(img, ox + 4, 9, 3, 3, SHELL)
    blob(img, ox + 8, 9, 2, 2, SHELL)
    blob(img, ox + 12, 8, 2, 2, SHELL)
    put(img, ox + 3, 7, SHELL_SHINE)
    put(img, ox + 12, 7, SHELL_SHINE)
    put(img, ox + 13, 7, EYE)
    # Antennae.
    put(img, ox + 13, 5, LEG)
    put(img, ox + 14, 4, LEG)
    # Three pairs of legs, alternating with the step.
    for i, lx in enumerate((6, 8, 10)):
        forward = 1 if (i + step) % 2 == 0 else -1
        put(img, ox + lx, 12, LEG)
        put(img, ox + lx + forward, 13, LEG)
        put(img, ox + lx + forward, 14, LEG)


def draw_link(img, ox, upright):
    """One 8x16 chain link, standing or seen edge on."""
    if upright:
        for y in range(2, 14):
            put(img, ox + 2, y, STEEL)
            put(img, ox + 5, y, STEEL_DARK)
        for x in range(2, 6):
            put(img, ox + x, 1, STEEL)
            put(img, ox + x, 14, STEEL_DARK)
        put(img, ox + 2, 4, STEEL_SHINE)
    else:
        for y in range(0, 16):
            put(img, ox + 3, y, STEEL)
            put(img, ox + 4, y, STEEL_DARK)


def write(name, img):
    png_file.write_png(os.path.join(IMAGES, name), len(img[0]), len(img), lambda x, y: img[y][x])


def main():
    ants = canvas(16 * 4, 16)
    for step in range(4):
        draw_ant(ants, step * 16, step)
    write("characters/ant-black.png", ants)

    chain = canvas(16, 16)
    draw_link(chain, 0, True)
    draw_link(chain, 8, False)
    write("props/chain.png", chain)


if __name__ == "__main__":
    main()
