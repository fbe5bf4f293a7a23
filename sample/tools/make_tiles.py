#!/usr/bin/env python3
"""Draws the sample game's tile sheet and its wall palette as PNG files.

Run from anywhere: python3 sample/tools/make_tiles.py. Uses only the standard
library. The sheet "images/tiles/forest.png" is 256x256 texels: 16x16 cells of
16x16 texels, cell "RC" (row R, column C, hexadecimal) at (16 C, 16 R). The
key colour (111, 109, 81) marks transparent texels. The tile files under
data/tiles/ name these cells; the comment of each drawing function says which.
"""
import os

import png_file

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")

KEY = (111, 109, 81, 255)
GRASS = (70, 160, 60, 255)
GRASS_LIGHT = (120, 200, 90, 255)
DIRT = (130, 90, 50, 255)
DIRT_DARK = (100, 66, 36, 255)
PLANK = (170, 120, 70, 255)
PLANK_DARK = (120, 80, 40, 255)
FLOWER = (240, 220, 60, 255)
# The wall's two stone colours; the "mossy" palette replaces exactly these.
STONE = (128, 128, 136, 255)
STONE_DARK = (88, 88, 96, 255)
MOSS = (84, 140, 72, 255)
MOSS_DARK = (52, 96, 48, 255)
BARK = (96, 60, 30, 255)
LEAVES = (40, 130, 50, 255)
LEAVES_LIGHT = (90, 180, 80, 255)
BLOSSOM = (230, 120, 170, 255)

SIZE = 256


def new_sheet():
    return [[KEY for _ in range(SIZE)] for _ in range(SIZE)]


def cell(sheet, code, draw):
    """Fills cell "RC" with draw(x, y) -> colour or None (left transparent)."""
    row, col = int(code[0], 16), int(code[1], 16)
    for y in range(16):
        for x in range(16):
            c = draw(x, y)
            if c is not None:
                sheet[row * 16 + y][col * 16 + x] = c


def dirt(x, y):
    return DIRT_DARK if (x * 7 + y * 3) % 11 == 0 else DIRT


def ground_top(variant):
    """Cells 00, 01, 02: grass over dirt, three variations of the blades."""
    def draw(x, y):
        if y < 3:
            return GRASS_LIGHT if (x + variant) % 4 == 0 else GRASS
        if y == 3 and (x + 2 * variant) % 5 == 0:
            return GRASS
        return dirt(x, y)
    return draw


def ground_corner(x, y):
    """Cell 04: the top-left corner, grass over the top and the left side."""
    if y < 3 or x < 3:
        return GRASS
    return dirt(x, y)


def ground_side(x, y):
    """Cell 05: the left side of the ground, grass down the left edge."""
    return GRASS if x < 3 else dirt(x, y)


def slope(x, y):
    """Cell 10: the ground rising to the right. The layer draws a direct match
    as in the sheet and reads its solidity mirrored, so the art is the mirror of
    the "diagonal" mask: filled where y >= 15 - x."""
    if y < 15 - x:
        return None
    return GRASS if y < 15 - x + 2 else dirt(x, y)


def step(x, y):
    """Cell 13: a low step, 2 texels (4 pixels) high on the left half and 4
    (8 pixels) on the right; drawn as the mirror of its "solid_heights" 8,4."""
    top = 12 if x < 8 else 14
    return None if y < top else GRASS


def ledge(x, y):
    """Cell 11: a plank whose top can be stood on from above."""
    if y < 2:
        return PLANK
    if y < 4:
        return PLANK_DARK
    return None


def post(x, y):
    """Cell 12: a wooden post under a ledge."""
    return PLANK_DARK if 6 <= x < 10 else None


def post_top(x, y):
    """Cell 14: the top of a post, where it meets the ledge above."""
    if 6 <= x < 10 or (y < 4 and 4 <= x < 12):
        return PLANK_DARK
    return None


def flowers(x, y):
    """Cell 07: flowers in front of the grass, mostly transparent. Each stands up in the grass band
    (y 0 to 2): its head on top, its stem below it and two leaves at the stem's foot, so that nothing of
    it reaches down into the dirt."""
    if x % 5 == 1:
        return FLOWER if y == 0 else (GRASS_LIGHT if y < 3 else None)
    if x % 5 in (0, 2) and y == 2:
        return GRASS_LIGHT
    return None


def wall(x, y):
    """Cell 06: stone blocks, every texel opaque."""
    mortar = y % 8 == 7 or (x + (4 if (y // 8) % 2 else 0)) % 8 == 7
    return STONE_DARK if mortar else STONE


def tree(part, blossom):
    """Cells 20-21, 30-31, 40-41 (blossom False) and 22-23, 32-33, 42-43
    (blossom True): a tree two cells wide and three high, by part (column,
    row) of the tree."""
    col, row = part

    def draw(x, y):
        gx, gy = col * 16 + x, row * 16 + y
        if row < 2:
            dx, dy = gx - 15.5, gy - 15.5
            if dx * dx + dy * dy < 15 * 15:
                if blossom and (gx * 3 + gy * 5) % 13 == 0:
                    return BLOSSOM
                return LEAVES_LIGHT if (gx + gy) % 6 == 0 else LEAVES
            return None
        return BARK if 12 <= gx < 20 else None
    return draw


def main():
    sheet = new_sheet()
    for v in range(3):
        cell(sheet, "0%d" % v, ground_top(v))
    cell(sheet, "03", dirt)
    cell(sheet, "04", ground_corner)
    cell(sheet, "05", ground_side)
    cell(sheet, "06", wall)
    cell(sheet, "07", flowers)
    cell(sheet, "10", slope)
    cell(sheet, "11", ledge)
    cell(sheet, "12", post)
    cell(sheet, "13", step)
    cell(sheet, "14", post_top)
    for blossom, first_col in ((False, 0), (True, 2)):
        for row in range(3):
            for col in range(2):
                code = "%d%d" % (row + 2, first_col + col)
                cell(sheet, code, tree((col, row), blossom))
    png_file.write_png(os.path.join(IMAGES, "tiles", "forest.png"), SIZE, SIZE, lambda x, y: sheet[y][x])

    pairs = [(STONE, MOSS), (STONE_DARK, MOSS_DARK)]
    png_file.write_png(os.path.join(IMAGES, "palette", "mossy.png"), 2, len(pairs),
                       lambda x, y: pairs[y][x])


if __name__ == "__main__":
    main()
