#!/usr/bin/env python3
"""Draws the level editor's tool icons, seven 13x13 pictures in a row 16 pixels apart, into
images/gui/editor-tools.png (the GUI sections "editor_draw_rect" to "editor_select_object" of
data/gui.cfg name them; GUI art shows at twice its size, so each fills a 26x26 button label).

Run from anywhere: python3 sample/tools/make_editor_tool_icons.py. Uses only the standard library.
Pixels outside the pictures are fully transparent.
"""
import os

import png_file
from png_file import fill, put

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "images", "gui", "editor-tools.png")

CLEAR = (0, 0, 0, 0)
INK = (30, 30, 40, 255)
WHITE = (240, 240, 240, 255)
GRASS = (90, 170, 70, 255)
GRASS_DARK = (50, 110, 40, 255)
SOIL = (150, 100, 50, 255)
YELLOW = (240, 200, 60, 255)
PINK = (230, 140, 150, 255)
WOOD = (190, 150, 100, 255)
GLASS = (170, 210, 240, 255)
RED = (210, 60, 50, 255)
BROWN = (130, 90, 60, 255)


def line(img, x1, y1, x2, y2, color):
    steps = max(abs(x2 - x1), abs(y2 - y1), 1)
    for i in range(steps + 1):
        put(img, round(x1 + (x2 - x1) * i / steps), round(y1 + (y2 - y1) * i / steps), color)


def draw_rect_icon(img, ox):
    # A block of grass over soil, and a plus: paint tiles over a rectangle.
    fill(img, ox + 1, 4, ox + 9, 11, SOIL)
    fill(img, ox + 1, 4, ox + 9, 5, GRASS)
    for x in range(ox + 1, ox + 10):
        put(img, x, 3 + (x % 2), GRASS_DARK)
    fill(img, ox + 10, 0, ox + 10, 4, WHITE)
    fill(img, ox + 8, 2, ox + 12, 2, WHITE)


def rect_select_icon(img, ox):
    # A dashed frame around two tiles.
    fill(img, ox + 3, 5, ox + 9, 8, SOIL)
    fill(img, ox + 3, 5, ox + 9, 5, GRASS)
    for i in range(13):
        c = WHITE if (i // 2) % 2 == 0 else INK
        put(img, ox + i, 1, c)
        put(img, ox + i, 11, c)
        if 1 <= i <= 11:
            put(img, ox, i, c)
            put(img, ox + 12, i, c)


def wand_icon(img, ox):
    # A stick with a star at its tip.
    line(img, ox + 1, 11, ox + 7, 5, BROWN)
    line(img, ox + 2, 11, ox + 8, 5, WOOD)
    for dx, dy in ((0, 0), (-1, 0), (1, 0), (0, -1), (0, 1), (-2, -2), (2, 2), (2, -2), (-2, 2)):
        put(img, ox + 9 + dx, 3 + dy, YELLOW)
    put(img, ox + 9, 3, WHITE)


def pencil_icon(img, ox):
    # A yellow pencil, pink eraser at the top right, dark lead at the bottom left.
    for i in range(7):
        line(img, ox + 3 + i, 9 - i, ox + 4 + i, 10 - i, YELLOW)
        put(img, ox + 3 + i, 10 - i, INK if i == 0 else (200, 160, 40, 255))
    fill(img, ox + 10, 1, ox + 11, 2, PINK)
    put(img, ox + 1, 11, INK)
    put(img, ox + 2, 10, WOOD)
    put(img, ox + 2, 11, WOOD)
    put(img, ox + 1, 10, WOOD)


def eyedropper_icon(img, ox):
    # A glass dropper with a red bulb, and a drop under its tip.
    fill(img, ox + 9, 1, ox + 11, 3, RED)
    for i in range(6):
        put(img, ox + 8 - i, 4 + i, GLASS)
        put(img, ox + 9 - i, 4 + i, GLASS)
        put(img, ox + 8 - i, 5 + i, INK)
    put(img, ox + 2, 12, RED)


def add_object_icon(img, ox):
    # A round creature with eyes, and a plus.
    for y in range(4, 12):
        for x in range(0, 10):
            if ((x + 0.5 - 5) / 4.5) ** 2 + ((y + 0.5 - 8) / 3.8) ** 2 <= 1.0:
                put(img, ox + x, y, BROWN)
    put(img, ox + 3, 7, WHITE)
    put(img, ox + 6, 7, WHITE)
    fill(img, ox + 10, 0, ox + 10, 4, WHITE)
    fill(img, ox + 8, 2, ox + 12, 2, WHITE)


def select_object_icon(img, ox):
    # The pointer arrow over a small creature.
    for y in range(7, 12):
        for x in range(5, 13):
            if ((x + 0.5 - 9) / 3.5) ** 2 + ((y + 0.5 - 9.5) / 2.5) ** 2 <= 1.0:
                put(img, ox + x, y, BROWN)
    for row in range(9):
        fill(img, ox + 1, 1 + row, ox + 1 + min(row, 5) * 2 // 3, 1 + row, WHITE)
    line(img, ox + 1, 1, ox + 1, 9, INK)
    line(img, ox + 1, 1, ox + 5, 6, INK)


ICONS = (draw_rect_icon, rect_select_icon, wand_icon, pencil_icon, eyedropper_icon, add_object_icon,
         select_object_icon)


def main():
    img = png_file.canvas(16 * len(ICONS), 16, CLEAR)
    for i, draw in enumerate(ICONS):
        draw(img, 16 * i)
    png_file.write_png(OUT, len(img[0]), len(img), lambda x, y: img[y][x])


if __name__ == "__main__":
    main()
