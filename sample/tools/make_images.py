#!/usr/bin/env python3
"""Draws the sample game's images (sprite sheet, window icon, palettes) as PNG files.

Run from anywhere: python3 sample/tools/make_images.py. Uses only the standard
library. Where transparency is meant the pictures use the key colour
(111, 109, 81), which the engine turns transparent; (249, 48, 61) is the second
key colour and marks the sheet's frame separators.
"""
import math
import os

import png_file

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")

KEY = (111, 109, 81, 255)
KEY2 = (249, 48, 61, 255)

# The character's colours; the palettes below replace exactly these.
SPINE_DARK = (74, 46, 28, 255)
SPINE = (122, 78, 44, 255)
SPINE_TIP = (196, 150, 96, 255)
SKIN = (240, 200, 150, 255)
SKIN_SHADE = (208, 160, 112, 255)
EYE = (20, 20, 28, 255)
EYE_SHINE = (255, 255, 255, 255)
NOSE = (40, 24, 20, 255)
FOOT = (160, 60, 40, 255)


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    png_file.write_png(path, width, height, lambda x, y: pixels[y][x])


def canvas(w, h, color):
    return [[color for _ in range(w)] for _ in range(h)]


def ellipse(img, cx, cy, rx, ry, color, ox=0, oy=0):
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                put(img, x + ox, y + oy, color)


def put(img, x, y, color):
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = color


def draw_hedgehog(img, ox, oy, step, pose):
    """One 32x32 frame with its top-left corner at (ox, oy).

    pose: "stand", "walk", "jump" or "roll"; step: the frame within the pose.
    """
    if pose == "roll":
        angle = step * math.pi / 4
        ellipse(img, 16, 17, 12, 12, SPINE_DARK, ox, oy)
        ellipse(img, 16, 17, 10, 10, SPINE, ox, oy)
        for k in range(8):
            a = angle + k * math.pi / 4
            put(img, ox + int(16 + 11 * math.cos(a)), oy + int(17 + 11 * math.sin(a)), SPINE_TIP)
        ellipse(img, 16 + 4 * math.cos(angle), 17 + 4 * math.sin(angle), 4, 4, SKIN, ox, oy)
        return

    bob = 0
    if pose == "walk":
        bob = (0, -1, 0, -1)[step % 4]
    if pose == "jump":
        bob = -2
    # Spines: a dark back with lighter quills sweeping backwards (to the left).
    ellipse(img, 14, 17 + bob, 11, 9, SPINE_DARK, ox, oy)
    ellipse(img, 14, 17 + bob, 9, 7, SPINE, ox, oy)
    for k in range(6):
        x = 5 + k * 3
        y = 9 + bob + (k % 2)
        put(img, ox + x, oy + y, SPINE_TIP)
        put(img, ox + x - 1, oy + y - 1, SPINE_DARK)
    # Face and belly.
    ellipse(img, 21, 19 + bob, 6, 5, SKIN, ox, oy)
    ellipse(img, 17, 22 + bob, 5, 3, SKIN_SHADE, ox, oy)
    ellipse(img, 26, 20 + bob, 2.5, 1.8, SKIN, ox, oy)
    put(img, ox + 28, oy + 19 + bob, NOSE)
    put(img, ox + 28, oy + 20 + bob, NOSE)
    put(img, ox + 22, oy + 16 + bob, EYE)
    put(img, ox + 22, oy + 17 + bob, EYE)
    put(img, ox + 23, oy + 16 + bob, EYE_SHINE)
    # Feet.
    if pose == "jump":
        feet = ((10, 26), (20, 26))
    elif pose == "walk":
        swing = (-2, 0, 2, 0)[step % 4]
        feet = ((11 + swing, 27), (19 - swing, 27))
    else:
        feet = ((11, 27), (19, 27))
    for fx, fy in feet:
        for dx in range(4):
            put(img, ox + fx + dx, oy + fy, FOOT)
            put(img, ox + fx + dx, oy + fy + 1, FOOT)


def sprite_sheet():
    """8 columns by 4 rows of 32x32 frames: stand, walk, jump, roll."""
    w, h = 256, 128
    img = canvas(w, h, KEY)
    poses = ("stand", "walk", "jump", "roll")
    for row, pose in enumerate(poses):
        for col in range(8):
            draw_hedgehog(img, col * 32, row * 32, col, pose)
    # A one-pixel separator line in the second key colour under the last row,
    # so that both key colours occur in the sheet.
    for x in range(w):
        img[h - 1][x] = KEY2
    return w, h, img


def window_icon():
    """A 32x32 icon with real alpha: the character's face in a round frame."""
    w = h = 32
    clear = (0, 0, 0, 0)
    img = canvas(w, h, clear)
    ellipse(img, 16, 16, 15, 15, SPINE_DARK)
    ellipse(img, 16, 16, 13, 13, SPINE)
    ellipse(img, 18, 18, 9, 8, SKIN)
    ellipse(img, 25, 19, 3, 2.2, SKIN)
    put(img, 27, 18, NOSE)
    put(img, 27, 19, NOSE)
    put(img, 19, 14, EYE)
    put(img, 19, 15, EYE)
    put(img, 20, 14, EYE_SHINE)
    return w, h, img


def palette(pairs):
    """Two pixels per row: the colour to replace, then its replacement."""
    rows = [[src, dst] for src, dst in pairs]
    return 2, len(rows), rows


PALETTES = {
    # A cold, blue variant of the character.
    "quillby-blue": [
        (SPINE_DARK, (28, 40, 92, 255)),
        (SPINE, (48, 84, 170, 255)),
        (SPINE_TIP, (130, 170, 240, 255)),
        (FOOT, (40, 60, 160, 255)),
    ],
    # The character at night: everything darker and greyer.
    "night": [
        (SPINE_DARK, (36, 30, 40, 255)),
        (SPINE, (60, 52, 70, 255)),
        (SPINE_TIP, (110, 100, 120, 255)),
        (SKIN, (150, 136, 150, 255)),
        (SKIN_SHADE, (120, 106, 124, 255)),
        (FOOT, (90, 50, 60, 255)),
    ],
}


def main():
    w, h, img = sprite_sheet()
    write_png(os.path.join(IMAGES, "characters", "quillby-spritesheet1.png"), w, h, img)
    w, h, img = window_icon()
    write_png(os.path.join(IMAGES, "window-icon.png"), w, h, img)
    for name, pairs in PALETTES.items():
        w, h, img = palette(pairs)
        write_png(os.path.join(IMAGES, "palette", name + ".png"), w, h, img)


if __name__ == "__main__":
    main()
