#!/usr/bin/env python3
"""Draws the conversation box's art and the condensed menu font.

images/gui/speech-art.png: the speech box's frame pieces (top and bottom corner, top, bottom and side
edge, each 16 by 16, the left-hand and upper ones: the game mirrors them for the other side), the
scroll arrow, the answer window (32 by 32, corners of 4) and the tail that points at the speaker
(36 by 16). The frame's inner side is the box's own fill, so that the text reads over the frame as
over the box. data/gui.cfg lists them at its end.

images/gui/condensed-font.png: the menu font ("door_label" in data/fonts.cfg): the letters 3 by 7
but for M, N, Q and W, the digits and the other signs narrowed to 4 by 7, the space and the small marks
2 wide, so that "Return to Titlescreen" sits in its button at double size with room on both sides.
The left and right arrows are 7 wide, so that they are as long and as heavy as the up and down arrows
are tall. One row, glyphs 2 apart, in the order of NARROW_ORDER, WIDE_ORDER, ARROWS_ORDER, POINTS_ORDER and
MARKS_ORDER (the "chars" runs of data/fonts.cfg follow it); the double quote, the brackets and the
backslash are 3 wide.

Run from anywhere: python3 sample/tools/make_speech_art.py. Standard library only.
"""
import math
import os

import make_program_images as program_images
import png_file

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
# The box's fill, as the game draws it behind the text.
FILL = (85, 53, 53, 255)
OUTLINE = (34, 20, 20, 255)
RIM = (222, 184, 116, 255)
SHADOW = (52, 30, 30, 255)
CORNER = (150, 120, 70, 255)
ROUND = 6


def shade(depth):
    """The colour depth texels in from the frame's outer side."""
    if depth < 0:
        return CLEAR
    if depth == 0:
        return OUTLINE
    if depth <= 2:
        return RIM
    if depth == 3:
        return SHADOW
    return FILL


def rounded(dx, dy):
    """Depth in a rounded corner, dx and dy measured from the outer sides (texel centres)."""
    return math.floor(ROUND - math.hypot(ROUND - dx, ROUND - dy))


def top_corner(x, y):
    if x < ROUND and y < ROUND:
        return rounded(x + 0.5, y + 0.5)
    return min(x, y)


def bottom_corner(x, y):
    # Only the upper half shows: the bottom edge ends 8 texels down, short of the screen's edge.
    up = 7 - y
    if x < ROUND and up < ROUND and up >= 0:
        return rounded(x + 0.5, up + 0.5)
    return min(x, up)


def tail(x, y):
    """The tail over the box: its tip at the top, centred, 20 texels wide where it meets the box."""
    half = 1.5 + y * 8.5 / 15
    return math.floor(half - abs(x + 0.5 - 18) + 0.5)


def down_arrow(x, y):
    if 4 <= y <= 11:
        return math.floor((11.5 - y) * 0.75 - abs(x + 0.5 - 8) + 0.5)
    return -1


PIECES = [
    # x, y, w, h, depth of a texel
    (0, 0, 16, 16, top_corner),
    (16, 0, 16, 16, bottom_corner),
    (32, 0, 16, 16, lambda x, y: y),
    (48, 0, 16, 16, lambda x, y: 7 - y),
    (64, 0, 16, 16, lambda x, y: x),
    (80, 0, 16, 16, down_arrow),
    (0, 16, 36, 16, tail),
]


def answer_window(img, ox, oy):
    """32 by 32 with a 4-texel frame: outline, rim and shadow round the box's own fill, the rim darker
    in the four corners."""
    for y in range(32):
        for x in range(32):
            colour = shade(min(x, y, 31 - x, 31 - y))
            if colour == RIM and (x < 4 or x >= 28) and (y < 4 or y >= 28):
                colour = CORNER
            img[oy + y][ox + x] = colour


def speech_sheet():
    img = [[CLEAR] * 128 for _ in range(48)]
    for ox, oy, w, h, depth in PIECES:
        for y in range(h):
            for x in range(w):
                img[oy + y][ox + x] = shade(depth(x, y))
    answer_window(img, 96, 0)
    return img


# The four-wide glyphs (WIDE_ORDER): the plain ones narrowed by one column, the column whose every
# texel repeats a neighbour's going (the middle one first); those where none does are drawn again here.
CONDENSED = {
    "M": ["#  #", "####", "####", "#  #", "#  #", "#  #", "#  #"],
    "N": ["#  #", "## #", "## #", "# ##", "# ##", "#  #", "#  #"],
    "Q": [" ## ", "#  #", "#  #", "#  #", "# ##", " ## ", "   #"],
    "W": ["#  #", "#  #", "#  #", "#  #", "####", "####", "#  #"],
    "0": [" ## ", "#  #", "# ##", "## #", "#  #", "#  #", " ## "],
    "2": [" ## ", "#  #", "   #", "  # ", " #  ", "#   ", "####"],
    "/": ["   #", "   #", "  # ", " ## ", " #  ", "#   ", "#   "],
    "%": ["#  #", "#  #", "  # ", " ## ", " #  ", "#  #", "#  #"],
    "\u2191": [" ## ", "####", " ## ", " ## ", " ## ", " ## ", " ## "],
    "\u2193": [" ## ", " ## ", " ## ", " ## ", " ## ", "####", " ## "],
}
# Three texels wide, after the small marks so that the cells before them stay.
MARKS = {
    '"': ["# #", "# #", "# #", "   ", "   ", "   ", "   "],
    "[": ["###", "#  ", "#  ", "#  ", "#  ", "#  ", "###"],
    "]": ["###", "  #", "  #", "  #", "  #", "  #", "###"],
    "\\": ["#  ", "#  ", " # ", " # ", " # ", "  #", "  #"],
}


def condensed(ch):
    if ch in CONDENSED:
        return CONDENSED[ch]
    g = program_images.GLYPHS[ch]

    def repeats(c):
        for row in g:
            left = row[c - 1] if c > 0 else " "
            right = row[c + 1] if c < 4 else " "
            if row[c] != left and row[c] != right:
                return False
        return True

    for c in (2, 1, 3, 0, 4):
        if repeats(c):
            return [row[:c] + row[c + 1:] for row in g]
    raise ValueError("no narrow form of " + ch)


# The letters three texels wide; M, N, Q and W keep four.
NARROW = {
    "A": [" # ", "# #", "# #", "###", "# #", "# #", "# #"],
    "B": ["## ", "# #", "# #", "## ", "# #", "# #", "## "],
    "C": [" ##", "#  ", "#  ", "#  ", "#  ", "#  ", " ##"],
    "D": ["## ", "# #", "# #", "# #", "# #", "# #", "## "],
    "E": ["###", "#  ", "#  ", "## ", "#  ", "#  ", "###"],
    "F": ["###", "#  ", "#  ", "## ", "#  ", "#  ", "#  "],
    "G": [" ##", "#  ", "#  ", "# #", "# #", "# #", " ##"],
    "H": ["# #", "# #", "# #", "###", "# #", "# #", "# #"],
    "I": ["###", " # ", " # ", " # ", " # ", " # ", "###"],
    "J": ["  #", "  #", "  #", "  #", "  #", "# #", " # "],
    "K": ["# #", "# #", "## ", "#  ", "## ", "# #", "# #"],
    "L": ["#  ", "#  ", "#  ", "#  ", "#  ", "#  ", "###"],
    "O": [" # ", "# #", "# #", "# #", "# #", "# #", " # "],
    "P": ["## ", "# #", "# #", "## ", "#  ", "#  ", "#  "],
    "R": ["## ", "# #", "# #", "## ", "# #", "# #", "# #"],
    "S": [" ##", "#  ", "#  ", " # ", "  #", "  #", "## "],
    "T": ["###", " # ", " # ", " # ", " # ", " # ", " # "],
    "U": ["# #", "# #", "# #", "# #", "# #", "# #", "###"],
    "V": ["# #", "# #", "# #", "# #", "# #", "# #", " # "],
    "X": ["# #", "# #", "# #", " # ", "# #", "# #", "# #"],
    "Y": ["# #", "# #", "# #", " # ", " # ", " # ", " # "],
    "Z": ["###", "  #", "  #", " # ", "#  ", "#  ", "###"],
}
# The left and right arrows: the up and down arrows turned on their side, so that all four arrow keys'
# names read alike in the Controls dialog.
ARROWS = {
    "\u2190": ["       ", "       ", " #     ", "#######", "#######", " #     ", "       "],
    "\u2192": ["       ", "       ", "     # ", "#######", "#######", "     # ", "       "],
}
# Two texels wide: the small marks and the space, which stands inside its run (the markup trims blanks
# at the ends of a value).
POINTS = {
    ".": ["  ", "  ", "  ", "  ", "  ", "##", "##"],
    " ": ["  "] * 7,
    ",": ["  ", "  ", "  ", "  ", "##", " #", "# "],
    ":": ["  ", "##", "##", "  ", "##", "##", "  "],
    "'": [" #", " #", "# ", "  ", "  ", "  ", "  "],
}
NARROW_ORDER = "ABCDEFGHIJKLOPRSTUVXYZ"
WIDE_ORDER = "MNQW0123456789!?-/()+%\u2191\u2193"
ARROWS_ORDER = "\u2190\u2192"
POINTS_ORDER = ". ,:'"
MARKS_ORDER = '"[]\\'


def condensed_font():
    glyphs = [NARROW[ch] for ch in NARROW_ORDER]
    glyphs += [condensed(ch) for ch in WIDE_ORDER]
    glyphs += [ARROWS[ch] for ch in ARROWS_ORDER]
    glyphs += [POINTS[ch] for ch in POINTS_ORDER]
    glyphs += [MARKS[ch] for ch in MARKS_ORDER]
    width = sum(len(g[0]) + program_images.GAP for g in glyphs)
    width += width % 2
    img = [[CLEAR] * width for _ in range(8)]
    left = 0
    for g in glyphs:
        for y in range(7):
            for x in range(len(g[0])):
                if g[y][x] == "#":
                    img[y][left + x] = WHITE
        left += len(g[0]) + program_images.GAP
    return img


def save(name, img):
    png_file.write_png(os.path.join(IMAGES, name), len(img[0]), len(img), lambda x, y: img[y][x])


def main():
    save("gui/speech-art.png", speech_sheet())
    save("gui/condensed-font.png", condensed_font())


if __name__ == "__main__":
    main()
