#!/usr/bin/env python3
"""Draws the sprite sheets of the sample game's objects (ant, bee, grasshopper, chain, crate, burrow, the effect props)
as PNG files.

Run from anywhere: python3 sample/tools/make_object_images.py. Uses only the
standard library. The key colour (111, 109, 81) marks transparent pixels, as
in the other sheets.
"""
import os

import png_file
from png_file import ellipse, fill, put

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images", "objects")

KEY = (111, 109, 81, 255)
ANT = (24, 20, 22, 255)
ANT_SHINE = (88, 80, 92, 255)
ANT_EYE = (230, 60, 40, 255)
IRON = (96, 100, 110, 255)
IRON_DARK = (52, 54, 62, 255)
IRON_SHINE = (170, 176, 186, 255)
WOOD = (168, 112, 56, 255)
WOOD_DARK = (110, 70, 34, 255)
WOOD_LIGHT = (206, 156, 92, 255)
NAIL = (60, 60, 66, 255)
STONE = (120, 116, 108, 255)
STONE_DARK = (76, 72, 68, 255)
FLAME = (250, 170, 40, 255)
FLAME_CORE = (255, 236, 140, 255)
EMBER = (200, 60, 20, 255)
GLASS = (255, 240, 170, 255)
CLOUD = (200, 206, 220, 255)
CLOUD_DARK = (150, 156, 176, 255)
LEAF = (90, 160, 60, 255)
LEAF_DARK = (50, 110, 40, 255)
SMOKE = (150, 150, 150, 255)
BEE = (240, 190, 40, 255)
BEE_STRIPE = (40, 30, 20, 255)
WING = (220, 236, 250, 255)
HOPPER = (110, 180, 60, 255)
HOPPER_DARK = (60, 120, 40, 255)
SMOKE_LIGHT = (200, 200, 200, 255)
EARTH = (104, 72, 44, 255)
EARTH_LIGHT = (140, 100, 62, 255)
HOLE = (20, 14, 10, 255)


def canvas(w, h):
    return png_file.canvas(w, h, KEY)


def draw_ant(img, ox, oy, step, pose):
    """One 16x16 frame, facing right. pose: "walk", "stand" or "hurt"."""
    lift = (0, -1, 0, 1)[step % 4] if pose == "walk" else 0
    drop = 2 if pose == "hurt" else 0
    # Abdomen, thorax and head.
    ellipse(img, ox + 4, oy + 9 + drop, 3.5, 2.8, ANT)
    ellipse(img, ox + 8.5, oy + 9 + drop, 1.8, 1.6, ANT)
    ellipse(img, ox + 12, oy + 8 + drop, 2.5, 2.2, ANT)
    put(img, ox + 3, oy + 8 + drop, ANT_SHINE)
    put(img, ox + 13, oy + 7 + drop, ANT_EYE)
    # Feelers.
    put(img, ox + 13, oy + 5 + drop, ANT)
    put(img, ox + 14, oy + 4 + drop, ANT)
    # Three pairs of legs, alternating as it walks.
    for k, base in enumerate((6, 8, 10)):
        swing = lift if k % 2 == 0 else -lift
        for dy in range(1, 4):
            put(img, ox + base + (swing if dy == 3 else 0), oy + 10 + dy + (0 if pose != "hurt" else -1), ANT)


def ant_sheet():
    """4 columns by 2 rows of 16x16: walking, then standing and hurt."""
    w, h = 64, 32
    img = canvas(w, h)
    for col in range(4):
        draw_ant(img, col * 16, 0, col, "walk")
    draw_ant(img, 0, 16, 0, "stand")
    draw_ant(img, 16, 16, 0, "hurt")
    return w, h, img


def bee_sheet():
    """Two 16x16 frames of a bee facing right, its wings up and then down."""
    w, h = 32, 16
    img = canvas(w, h)
    for col, up in enumerate((True, False)):
        ox = col * 16
        ellipse(img, ox + 6, 4 if up else 7, 2.5, 2, WING)
        ellipse(img, ox + 7, 10, 5, 3.5, BEE)
        for sx in (5, 8):
            fill(img, ox + sx, 7, ox + sx, 13, BEE_STRIPE)
        ellipse(img, ox + 12, 9, 2, 2, BEE_STRIPE)
        put(img, ox + 13, 8, ANT_EYE)
        put(img, ox + 1, 10, BEE_STRIPE)
    return w, h, img


def hopper_sheet():
    """Two 16x16 frames of a grasshopper facing right: sitting with its legs folded, then leaping."""
    w, h = 32, 16
    img = canvas(w, h)
    for col, leap in enumerate((False, True)):
        ox = col * 16
        ellipse(img, ox + 7, 10, 5.5, 2.5, HOPPER)
        ellipse(img, ox + 12, 9, 2, 2, HOPPER)
        put(img, ox + 13, 8, ANT_EYE)
        put(img, ox + 14, 6, HOPPER_DARK)
        put(img, ox + 15, 5, HOPPER_DARK)
        if leap:
            for k in range(5):
                put(img, ox + 3 - k // 2, 12 + k // 2, HOPPER_DARK)
        else:
            for k in range(4):
                put(img, ox + 3 + k, 7 + k // 2, HOPPER_DARK)
            fill(img, ox + 2, 12, ox + 2, 15, HOPPER_DARK)
            fill(img, ox + 9, 12, ox + 9, 15, HOPPER_DARK)
    return w, h, img


def chain_sheet():
    """The anchor plate (16x16) and two chain links (8x8) beside it."""
    w, h = 32, 16
    img = canvas(w, h)
    fill(img, 1, 10, 14, 15, IRON_DARK)
    fill(img, 2, 10, 13, 14, IRON)
    fill(img, 2, 10, 13, 10, IRON_SHINE)
    ellipse(img, 8, 7, 3, 4, IRON_DARK)
    ellipse(img, 8, 7, 1.5, 2.5, KEY)
    for ox in (16, 24):
        ellipse(img, ox + 4, 4, 3.5, 3.5, IRON)
        ellipse(img, ox + 4, 4, 1.8, 1.8, KEY)
        put(img, ox + 2, 2, IRON_SHINE)
    return w, h, img


def crate_sheet():
    """The crate (32x32), then its lid (32x8) below it."""
    w, h = 32, 40
    img = canvas(w, h)
    fill(img, 0, 0, 31, 31, WOOD_DARK)
    fill(img, 2, 2, 29, 29, WOOD)
    for k in range(2, 30):
        put(img, k, k, WOOD_DARK)
        put(img, 31 - k, k, WOOD_DARK)
    fill(img, 2, 2, 29, 3, WOOD_LIGHT)
    for x, y in ((3, 3), (28, 3), (3, 28), (28, 28)):
        put(img, x, y, NAIL)
    fill(img, 0, 32, 31, 39, WOOD_DARK)
    fill(img, 1, 33, 30, 38, WOOD_LIGHT)
    put(img, 3, 35, NAIL)
    put(img, 28, 35, NAIL)
    return w, h, img


def burrow_sheet():
    """A mound of earth (32x32) with the dark mouth of a burrow in its front."""
    w, h = 32, 32
    img = canvas(w, h)
    ellipse(img, 15.5, 31, 15.5, 16, EARTH)
    ellipse(img, 15.5, 31, 13, 13, EARTH_LIGHT)
    ellipse(img, 15.5, 31, 8, 10, HOLE)
    for x, y in ((6, 24), (24, 22), (10, 18), (21, 27)):
        put(img, x, y, EARTH)
    return w, h, img


def line(img, x1, y1, x2, y2, color):
    steps = max(abs(x2 - x1), abs(y2 - y1), 1)
    for k in range(steps + 1):
        put(img, round(x1 + (x2 - x1) * k / steps), round(y1 + (y2 - y1) * k / steps), color)


def draw_fan(img, ox, oy, turn):
    """A 32x32 fan on a stand; turn 0 or 1 sets the blades a quarter turn apart."""
    fill(img, ox + 14, oy + 16, ox + 17, oy + 28, IRON_DARK)
    fill(img, ox + 8, oy + 29, ox + 23, oy + 31, IRON_DARK)
    ellipse(img, ox + 16, oy + 12, 11, 11, IRON_DARK)
    ellipse(img, ox + 16, oy + 12, 9.5, 9.5, KEY)
    spokes = ((0, -8), (8, 0), (0, 8), (-8, 0)) if turn == 0 else ((6, -6), (6, 6), (-6, 6), (-6, -6))
    for dx, dy in spokes:
        line(img, ox + 16, oy + 12, ox + 16 + dx, oy + 12 + dy, IRON_SHINE)
        ellipse(img, ox + 16 + dx * 0.7, oy + 12 + dy * 0.7, 2, 2, IRON)
    ellipse(img, ox + 16, oy + 12, 2, 2, IRON_DARK)


def effects_sheet():
    """The props that carry effects, on one 128x64 sheet: a campfire (32x32 at 0,0), a fan in two
    frames (32x32 at 32,0 and 64,0), a lamp post (16x32 at 96,0), a sparkler (16x16 at 112,0), a rain
    cloud (48x24 at 0,32), a dripping pipe (32x16 at 48,32), a leaf (8x8 at 80,32) and four puffs of
    smoke (8x8 each from 88,32)."""
    w, h = 128, 64
    img = canvas(w, h)
    # Campfire: stones, crossed logs, a flame.
    for k in range(5):
        ellipse(img, 4 + k * 6, 28, 3.2, 2.6, STONE if k % 2 == 0 else STONE_DARK)
    line(img, 6, 26, 25, 20, WOOD_DARK)
    line(img, 6, 20, 25, 26, WOOD)
    ellipse(img, 16, 16, 6, 8, FLAME)
    ellipse(img, 16, 19, 3, 4, FLAME_CORE)
    put(img, 12, 9, EMBER)
    put(img, 20, 7, EMBER)
    draw_fan(img, 32, 0, 0)
    draw_fan(img, 64, 0, 1)
    # Lamp post: a pole and a glowing glass.
    fill(img, 103, 10, 104, 31, IRON_DARK)
    fill(img, 100, 29, 107, 31, IRON_DARK)
    fill(img, 99, 2, 108, 3, IRON_DARK)
    fill(img, 100, 4, 107, 9, GLASS)
    fill(img, 101, 10, 106, 10, IRON_DARK)
    # Sparkler: a stick with a bright head.
    line(img, 116, 15, 121, 6, IRON)
    ellipse(img, 122, 5, 2.5, 2.5, FLAME_CORE)
    for dx, dy in ((-3, -3), (3, -3), (3, 3), (-3, 3)):
        put(img, 122 + dx, 5 + dy, FLAME)
    # Rain cloud.
    for cx, cy, r in ((10, 46, 8), (22, 42, 10), (36, 46, 9), (24, 50, 8)):
        ellipse(img, cx, cy, r, r * 0.7, CLOUD)
    fill(img, 4, 52, 44, 54, CLOUD_DARK)
    # Dripping pipe.
    fill(img, 48, 34, 79, 41, IRON)
    fill(img, 48, 34, 79, 34, IRON_SHINE)
    fill(img, 48, 41, 79, 41, IRON_DARK)
    fill(img, 62, 42, 65, 45, IRON_DARK)
    # Leaf.
    ellipse(img, 84, 36, 3.5, 2.2, LEAF)
    line(img, 81, 37, 87, 35, LEAF_DARK)
    # Smoke puffs, growing and thinning out.
    for k in range(4):
        r = 1.5 + k * 0.8
        ellipse(img, 92 + k * 8, 36, r, r, SMOKE if k < 2 else SMOKE_LIGHT)
    return w, h, img


def main():
    for name, sheet in (("ant-black", ant_sheet), ("bee", bee_sheet), ("grasshopper", hopper_sheet), ("chain", chain_sheet), ("crate", crate_sheet), ("burrow", burrow_sheet),
                        ("effects", effects_sheet)):
        w, h, img = sheet()
        png_file.write_png(os.path.join(IMAGES, name + ".png"), w, h, lambda x, y, img=img: img[y][x])


if __name__ == "__main__":
    main()
