#!/usr/bin/env python3
"""Draws the pictures the program's start-up and GUI art use: the bitmap-font
sheet, the GUI sheet (frames and sections), the loading-screen background, the
status-bar digit strip and the powerup selector's picture.

Run from anywhere: python3 sample/tools/make_program_images.py. Standard library
only. It also prints nothing; the layout it draws is the one data/fonts.cfg and
data/gui.cfg describe (cells of 5 by 7 glyph pixels, 2 apart; GUI cells of 32).
"""
import os

import png_file

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
OUTLINE = (24, 20, 40, 255)

# 5 by 7 glyphs, '#' lit. The order here is the order of the "chars" runs.
GLYPHS = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    ",": ["     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "'": ["  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
    "(": ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ")": [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "%": ["##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"],
    " ": ["     "] * 7,
    # The arrow keys' display names (U+2190 to U+2193).
    "\u2190": ["     ", "  #  ", " #   ", "#####", " #   ", "  #  ", "     "],
    "\u2191": ["  #  ", " ### ", "# # #", "  #  ", "  #  ", "  #  ", "  #  "],
    "\u2192": ["     ", "  #  ", "   # ", "#####", "   # ", "  #  ", "     "],
    "\u2193": ["  #  ", "  #  ", "  #  ", "  #  ", "# # #", " ### ", "  #  "],
    # Marks a title or a name may hold, after the arrows so that the cells before them stay.
    '"': [" # # ", " # # ", " # # ", "     ", "     ", "     ", "     "],
    "\\": ["#    ", "#    ", " #   ", "  #  ", "   # ", "    #", "    #"],
    "[": [" ### ", " #   ", " #   ", " #   ", " #   ", " #   ", " ### "],
    "]": [" ### ", "   # ", "   # ", "   # ", "   # ", "   # ", " ### "],
}
ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.,:!?'-/()+%\u2190\u2191\u2192\u2193\"\\[]"
GAP = 2


def canvas(width, height, fill=CLEAR):
    return [[fill] * width for _ in range(height)]


def lit(glyph, x, y):
    return 0 <= y < 7 and 0 <= x < 5 and glyph[y][x] == "#"


def font_sheet():
    # Row 0 (y 0..6): plain white glyphs, 5 by 7, 2 apart.
    # Row 1 (y 10..18): outlined glyphs, 7 by 9 (the glyph with a dark rim), 2 apart.
    width = len(ORDER) * (7 + GAP)
    width += width % 2  # the engine wants even widths
    img = canvas(width, 20)
    for n, ch in enumerate(ORDER):
        g = GLYPHS[ch]
        for y in range(7):
            for x in range(5):
                if lit(g, x, y):
                    img[y][n * (5 + GAP) + x] = WHITE
        ox, oy = n * (7 + GAP), 10
        for y in range(9):
            for x in range(7):
                if lit(g, x - 1, y - 1):
                    img[oy + y][ox + x] = WHITE
                elif any(lit(g, x - 1 + dx, y - 1 + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    img[oy + y][ox + x] = OUTLINE
    return img


def frame_cell(img, ox, oy, border, interior, corner):
    """A 32 by 32 frame with a 4-pixel rim and distinct corners."""
    for y in range(32):
        for x in range(32):
            edge = x < 4 or y < 4 or x >= 28 or y >= 28
            in_corner = (x < 4 or x >= 28) and (y < 4 or y >= 28)
            img[oy + y][ox + x] = corner if in_corner else (border if edge else interior)


def section_cell(img, ox, oy, colour, shape):
    """A 16 by 16 section cell: a filled block, a tick, an arrow or a knob."""
    for y in range(16):
        for x in range(16):
            on = {
                "block": True,
                "box": x in (0, 15) or y in (0, 15),
                "tick": x in (0, 15) or y in (0, 15) or (abs(x - y) < 2 and x > 3) or (x + y in (14, 15) and x < 6),
                "up": abs(x - 8) <= (y - 3) // 1 and 3 <= y <= 11,
                "down": abs(x - 8) <= (12 - y) and 4 <= y <= 12,
                "right": abs(y - 8) <= (12 - x) and 4 <= x <= 12,
                "knob": (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 40,
                "bar": 5 <= y <= 10,
                "cursor": abs(y - 8) <= (x - 3) // 2 + 1 and 3 <= x <= 12 and 2 <= y <= 14,
            }[shape]
            img[oy + y][ox + x] = colour if on else CLEAR


FRAMES = [
    # id, border, interior, corner
    ("empty_window", (60, 50, 90, 255), (20, 16, 36, 230), (120, 100, 160, 255)),
    ("regular_window", (200, 180, 120, 255), (250, 244, 220, 255), (150, 120, 70, 255)),
    ("regular_button", (90, 90, 110, 255), (160, 160, 180, 255), (60, 60, 80, 255)),
    ("regular_button_pressed", (70, 70, 90, 255), (120, 120, 140, 255), (40, 40, 60, 255)),
    ("regular_button_focus", (240, 210, 80, 255), (170, 170, 190, 255), (200, 170, 40, 255)),
    ("default_button", (60, 110, 60, 255), (140, 200, 140, 255), (40, 80, 40, 255)),
    ("default_button_pressed", (50, 90, 50, 255), (100, 160, 100, 255), (30, 60, 30, 255)),
    ("default_button_focus", (240, 210, 80, 255), (150, 210, 150, 255), (200, 170, 40, 255)),
]

SECTIONS = [
    ("checkbox_ticked", (230, 230, 230, 255), "tick"),
    ("checkbox_unticked", (230, 230, 230, 255), "box"),
    ("slider_button", (250, 200, 60, 255), "knob"),
    ("slider_middle", (150, 150, 170, 255), "bar"),
    ("slider_side_left", (110, 110, 130, 255), "bar"),
    ("slider_side_right", (110, 110, 130, 255), "bar"),
    ("speech_dialog_arrow", (200, 180, 120, 255), "down"),
    ("speech_dialog_top_corner", (150, 120, 70, 255), "block"),
    ("speech_dialog_bottom_corner", (150, 120, 70, 255), "block"),
    ("speech_dialog_top_edge", (200, 180, 120, 255), "block"),
    ("speech_dialog_bottom_edge", (200, 180, 120, 255), "block"),
    ("speech_dialog_side_edge", (200, 180, 120, 255), "block"),
    ("speech_portrait_pane", (90, 70, 50, 255), "box"),
    ("speech_text_down_arrow", (60, 40, 30, 255), "down"),
    ("powerup_selector", (240, 240, 255, 255), "box"),
    # The achievement banner is cut from taller cells (BANNER); these three stay so that the sections
    # after them keep their places on the sheet.
    ("achievements_left", (40, 40, 70, 255), "block"),
    ("achievements_main", (60, 60, 100, 255), "block"),
    ("achievements_right", (40, 40, 70, 255), "block"),
    ("scrollbar-vertical-up-arrow", (180, 180, 200, 255), "up"),
    ("scrollbar-vertical-down-arrow", (180, 180, 200, 255), "down"),
    ("scrollbar-vertical-handle-middle", (140, 140, 170, 255), "block"),
    ("scrollbar-vertical-handle-bottom", (120, 120, 150, 255), "block"),
    ("scrollbar-vertical-handle-top", (120, 120, 150, 255), "block"),
    ("scrollbar-vertical-background", (50, 50, 60, 255), "block"),
    ("menu_button_normal", (220, 220, 240, 255), "box"),
    ("menu_button_down", (160, 160, 200, 255), "block"),
    ("skip_button_normal", (220, 220, 240, 255), "right"),
    ("skip_button_down", (160, 160, 200, 255), "right"),
    ("menu_button_normal_ipad", (220, 220, 240, 255), "box"),
    ("menu_button_down_ipad", (160, 160, 200, 255), "block"),
    ("skip_button_normal_ipad", (220, 220, 240, 255), "right"),
    ("skip_button_down_ipad", (160, 160, 200, 255), "right"),
    ("cursor", (250, 200, 60, 255), "cursor"),
]


# The achievement banner: left end, middle and right end, each 16 wide and BANNER_HEIGHT tall, side by
# side from (0, 80). The banner is drawn at twice its size from y 16 and the engine writes its three lines
# at y 6, 40 and 64, so the cells must be tall enough for the third line (64 + 14) to sit inside it.
BANNER = [(40, 40, 70, 255), (60, 60, 100, 255), (40, 40, 70, 255)]
BANNER_HEIGHT = 36


HEART = (220, 40, 60, 255)
HEART_SHINE = (255, 170, 180, 255)


def heart_cell(img, ox, oy, radius):
    """A 16 by 16 heart: two round lobes over a point, smaller for the beat's second picture."""
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            lobes = min((dx + radius / 2) ** 2, (dx - radius / 2) ** 2) + (dy + radius / 3) ** 2 <= (radius / 2 + 0.5) ** 2
            point = dy >= -radius / 3 and abs(dx) <= radius - (dy + radius / 3) * 1.1
            if lobes or point:
                img[oy + y][ox + x] = HEART_SHINE if (dx + radius / 2) ** 2 + (dy + radius / 3) ** 2 < 2 else HEART


def gui_sheet():
    # Frames: one row of 32 by 32 cells at y 0. Sections: 16 by 16 cells from y 32, 16 to a row.
    # The third row of sections ends at x 32; from there the status layer's beating heart, two
    # 16 by 16 pictures side by side. Below them, from y 80, the achievement banner's cells.
    img = canvas(256, 80 + BANNER_HEIGHT)
    for n, (_, border, interior, corner) in enumerate(FRAMES):
        frame_cell(img, n * 32, 0, border, interior, corner)
    for n, (_, colour, shape) in enumerate(SECTIONS):
        section_cell(img, (n % 16) * 16, 32 + (n // 16) * 16, colour, shape)
    heart_cell(img, 32, 64, 7)
    heart_cell(img, 48, 64, 5.5)
    for n, colour in enumerate(BANNER):
        for y in range(BANNER_HEIGHT):
            for x in range(16):
                img[80 + y][n * 16 + x] = colour
    return img


def loading_background():
    # 200 by 150: a night sky fading to dusk with two rows of hills.
    img = canvas(200, 150)
    for y in range(150):
        t = y / 149.0
        sky = (int(20 + 60 * t), int(24 + 40 * t), int(60 + 50 * t), 255)
        for x in range(200):
            far = 100 + abs((x % 50) - 25) // 2
            near = 120 + abs(((x + 20) % 70) - 35) // 3
            if y >= near:
                img[y][x] = (40, 90, 50, 255)
            elif y >= far:
                img[y][x] = (60, 70, 90, 255)
            else:
                img[y][x] = sky
    for sx, sy in [(20, 12), (55, 30), (90, 8), (130, 22), (170, 14), (185, 40), (35, 50), (150, 48)]:
        img[sy][sx] = WHITE
    return img


def status_digits():
    # The status bar picture the engine's number drawing reads: 400 by 104, the digits 0..9 in one
    # row from (234, 63), each 8 by 7 texels (the 5 by 7 glyph, a column of space each side) and 9 apart.
    img = canvas(400, 104)
    for d in range(10):
        g = GLYPHS[str(d)]
        for y in range(7):
            for x in range(5):
                if lit(g, x, y):
                    img[63 + y][234 + 9 * d + 1 + x] = WHITE
    return img


def inventory_sheet():
    # The powerup selector's picture: a 400 by 240 panel with two rows of three
    # slots (at x 208 + 46 column, y 36 + 66 row, doubled on screen), and below
    # it the count glyphs, 9 by 9 cells from x 173 + 9 c at y 313 (c 1 to 9).
    img = canvas(400, 324)
    for y in range(240):
        for x in range(400):
            rim = x < 4 or y < 4 or x >= 396 or y >= 236
            img[y][x] = (150, 120, 70, 255) if rim else (60, 50, 90, 255)
    for row in range(2):
        for col in range(3):
            sx, sy = (208 + 46 * col) // 2, (36 + 66 * row) // 2
            for y in range(sy, sy + 18):
                for x in range(sx, sx + 18):
                    img[y][x] = (90, 80, 130, 255)
    for c in range(1, 10):
        g = GLYPHS[str(c)]
        for y in range(7):
            for x in range(5):
                if lit(g, x, y):
                    img[313 + 1 + y][173 + 9 * c + 2 + x] = WHITE
    return img


def save(name, img):
    h = len(img)
    w = len(img[0])
    png_file.write_png(os.path.join(IMAGES, name), w, h, lambda x, y: img[y][x])


def main():
    save("gui/font.png", font_sheet())
    save("gui/gui-sheet.png", gui_sheet())
    save("backgrounds/loading_screen.png", loading_background())
    save("statusbar.png", status_digits())
    save("gui/inventory.png", inventory_sheet())


if __name__ == "__main__":
    main()
