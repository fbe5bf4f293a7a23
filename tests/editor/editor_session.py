#!/usr/bin/env python3
"""The level editor as a designer uses it: the real program in the display given by DISPLAY, on a
temporary copy of the sample, driven with XTest.

    editor_session.py PROGRAM SAMPLE_DIR

Started from an 800 by 600 window with `--utility=editor to-the-cottage.cfg`, the editor's window is
1060 by 640. The session paints a rectangle with the rectangle tool (one undo entry: "u" takes the whole
rectangle back, "r" brings it again), strokes the pencil across three cells, steps the tileset palette with "." and ",", places an object with the
object tool, selects and drags it 64 pixels right, selects the signpost and deletes it, undoes and redoes
that, picks the bee in the object palette and places it, saves with "s" after every step and reads the level file each time (written by a temporary file
and a rename: no other file is left in the level directory), leaves with Escape and the window is 800
by 600 again. Then the game starts on the saved level (`--level`) and its Ctrl+S save holds the painted
tiles, the placed object and no signpost."""

import ctypes
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import play_session  # noqa: E402
from play_session import Game, fail, xlib  # noqa: E402

xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]

LEVEL = "to-the-cottage.cfg"
# The tool palette of a 1060-pixel-wide editor: three buttons a row from x 846, rows from y 6.
TOOL_CENTRES = {0: (869, 22), 3: (869, 61), 5: (969, 61), 6: (869, 99)}
# The painted rectangle and the pencil stroke, in level pixels (the view starts at the level's origin,
# at zoom 1, so they are window pixels too): both in the sky, left of the layers dialog (x 620).
RECT = ((101, 101), (197, 165))  # cells 3..6 by 3..5
STROKE = [(300, 100), (332, 100), (364, 100)]  # cells 9, 10 and 11 of row 3
PLACE_AT = (480, 200)
# Cells the pencil paints after "." (the ground category's next tileset, the slope "s") and after ","
# (back to the ground "g"), in row 3 right of the stroke.
SLOPE_AT = (460, 100)
GROUND_AT = (524, 100)
# The object palette's second entry (the bee of the "enemies" category shown first) and where it goes.
BEE_ENTRY = (915, 235)
BEE_AT = (540, 140)
SIGNPOST_AT = (170, 450)


def geometry(game):
    w, h = ctypes.c_uint(), ctypes.c_uint()
    root, x, y, border, depth = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(), ctypes.c_uint()
    if not xlib.XGetGeometry(game.display, game.window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                             ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
        return None
    return (w.value, h.value)


def wait_geometry(game, size, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if geometry(game) == size:
            return
        if not game.alive():
            fail("the program ended:\n" + game.output()[-3000:])
        time.sleep(0.1)
    fail("the window is %s, not %s" % (geometry(game), size))


def start_editor(program, copy, level):
    """The editor on a level of the game folder copy, once its 1060 by 640 window has settled."""
    game = Game(program, copy, ["--utility=editor", level])
    try:
        game.find_window()
        wait_geometry(game, (1060, 640))
    except BaseException:
        game.close()
        raise
    time.sleep(1.0)
    return game


def tile_maps(text):
    """The tile layers of a level text: a list of (zorder, x, y, rows of codes)."""
    maps = []
    for block in re.findall(r"\[tile_map\](.*?)\[/tile_map\]", text, re.S):
        attrs = dict(re.findall(r'^\s*([a-z_]+)="([^"]*)"', block, re.M))
        tiles = re.search(r'^\s*tiles="(.*?)"', block, re.M | re.S)
        rows = [r.split(",") for r in (tiles.group(1) if tiles else "").strip("\n").split("\n")]
        maps.append((int(attrs.get("zorder", "0")), int(attrs.get("x", "0")), int(attrs.get("y", "0")), rows))
    return maps


def tile_at(text, zorder, x, y):
    """The code of the cell holding level pixel (x, y) in the layer of that zorder; "" when empty."""
    for z, mx, my, rows in tile_maps(text):
        if z != zorder:
            continue
        col, row = (x - mx) // 32, (y - my) // 32
        if 0 <= row < len(rows) and 0 <= col < len(rows[row]) and rows[row][col].strip():
            return rows[row][col].strip()
    return ""


def characters(text, type_id):
    out = []
    for block in re.findall(r"\[character\](.*?)\[/character\]", text, re.S):
        attrs = dict(re.findall(r'^\s*([a-z_]+)="([^"]*)"', block, re.M))
        if attrs.get("type") == type_id:
            out.append(attrs)
    return out


def cells(rect):
    (x1, y1), (x2, y2) = rect
    return [(x, y) for x in range(x1 // 32 * 32, x2 + 1, 32) for y in range(y1 // 32 * 32, y2 + 1, 32)]


class Editor:
    def __init__(self, game, level_dir):
        self.game = game
        self.path = os.path.join(level_dir, LEVEL)

    def tool(self, n):
        self.game.click(*TOOL_CENTRES[n])
        time.sleep(0.2)

    def save(self):
        """"s", then the level file once it has been written again."""
        before = os.stat(self.path).st_mtime_ns
        for _ in range(5):
            self.game.key("s")
            for _ in range(50):
                if os.stat(self.path).st_mtime_ns != before:
                    time.sleep(0.1)
                    with open(self.path) as f:
                        return f.read()
                time.sleep(0.05)
        fail("\"s\" did not save the level:\n" + self.game.output()[-3000:])

    def drag(self, start, points):
        self.game.move(*start)
        time.sleep(0.1)
        self.game.button(True)
        for p in points:
            self.game.move(*p)
            time.sleep(0.15)
        self.game.button(False)
        time.sleep(0.2)


def expect_tiles(text, where, code, what):
    got = {p: tile_at(text, 0, *p) for p in where}
    wrong = {p: c for p, c in got.items() if c != code}
    if wrong:
        fail("%s: cells %s hold %s, not %r" % (what, sorted(wrong), wrong, code))


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    program, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
    copy = tempfile.mkdtemp(prefix="quillby-editor-session-")
    try:
        for part in ("data", "images", "sounds", "music"):
            if os.path.isdir(os.path.join(sample, part)):
                shutil.copytree(os.path.join(sample, part), os.path.join(copy, part))
        level_dir = os.path.join(copy, "data", "level")
        files_before = sorted(os.listdir(level_dir))
        with open(os.path.join(level_dir, LEVEL)) as f:
            original = f.read()
        ants_before = len(characters(original, "ant_black"))
        if not characters(original, "signpost"):
            fail("the sample level has no signpost to delete")
        for p in cells(RECT) + STROKE:
            if tile_at(original, 0, *p):
                fail("the cell at %s is not empty in the sample level" % (p,))

        game = Game(program, copy, ["--utility=editor", LEVEL])
        try:
            game.find_window()
            wait_geometry(game, (1060, 640))
            print("the editor's window is 1060 by 640")
            time.sleep(1.0)
            ed = Editor(game, level_dir)

            ed.tool(0)
            ed.drag(RECT[0], [(150, 130), RECT[1]])
            text = ed.save()
            expect_tiles(text, cells(RECT), "g", "the painted rectangle")
            game.key("u")
            text = ed.save()
            expect_tiles(text, cells(RECT), "", "one \"u\" after the rectangle")
            game.key("r")
            text = ed.save()
            expect_tiles(text, cells(RECT), "g", "\"r\" after the rectangle's undo")
            print("the rectangle is one undo entry")

            ed.tool(3)
            ed.drag(STROKE[0], STROKE[1:])
            text = ed.save()
            expect_tiles(text, STROKE, "g", "the pencil stroke")
            expect_tiles(text, [(396, 100), (300, 132)], "", "beside the pencil stroke")

            # The tileset palette: "." and "," step through the tilesets of the category shown.
            game.key("period")
            time.sleep(0.3)
            ed.drag(SLOPE_AT, [])
            game.key("comma")
            time.sleep(0.3)
            ed.drag(GROUND_AT, [])
            text = ed.save()
            expect_tiles(text, [SLOPE_AT], "s", "the pencil after \".\"")
            expect_tiles(text, [GROUND_AT], "g", "the pencil after \",\"")
            print("\".\" and \",\" stepped through the tileset palette")

            ed.tool(5)
            game.move(*PLACE_AT)
            time.sleep(0.3)
            game.button(True)
            game.button(False)
            time.sleep(0.3)
            text = ed.save()
            ants = characters(text, "ant_black")
            if len(ants) != ants_before + 1:
                fail("placing added %d ants:\n%s" % (len(ants) - ants_before, game.output()[-2000:]))
            placed = [a for a in ants if abs(int(a["x"]) - PLACE_AT[0]) <= 32 and abs(int(a["y"]) - PLACE_AT[1]) <= 32]
            if len(placed) != 1:
                fail("no ant where it was placed: %s" % ants)
            px, py = int(placed[0]["x"]), int(placed[0]["y"])
            print("placed an ant at %d,%d" % (px, py))

            ed.tool(6)
            # The ant's body, two pixels of its 16 by 16 frame each way: its top rows are only air.
            grab = (px + 16, py + 18)
            game.move(*grab)
            time.sleep(0.3)
            ed.drag(grab, [(grab[0] + 32, grab[1]), (grab[0] + 64, grab[1])])
            text = ed.save()
            moved = [a for a in characters(text, "ant_black") if int(a["y"]) == py and int(a["x"]) == px + 64]
            if len(moved) != 1:
                fail("the ant was not dragged 64 pixels right: %s" % characters(text, "ant_black"))
            print("dragged it to %d,%d" % (px + 64, py))

            game.move(*SIGNPOST_AT)
            time.sleep(0.3)
            game.button(True)
            game.button(False)
            time.sleep(0.3)
            game.key("Delete")
            text = ed.save()
            if characters(text, "signpost"):
                fail("Delete left the selected signpost")
            game.key("u")
            text = ed.save()
            if len(characters(text, "signpost")) != 1:
                fail("\"u\" did not bring the signpost back")
            game.key("r")
            text = ed.save()
            if characters(text, "signpost"):
                fail("\"r\" did not delete the signpost again")
            expect_tiles(text, cells(RECT) + STROKE, "g", "the tiles after the object edits")
            print("deleted the signpost, undone and redone")

            # The object palette: another entry clicked, then placed, is that type.
            bees_before = len(characters(text, "bee"))
            ed.tool(5)
            game.click(*BEE_ENTRY)
            time.sleep(0.3)
            game.move(*BEE_AT)
            time.sleep(0.3)
            game.button(True)
            game.button(False)
            time.sleep(0.3)
            text = ed.save()
            if len(characters(text, "bee")) != bees_before + 1:
                fail("the palette's second entry did not place a bee: %d before, %d after" %
                     (bees_before, len(characters(text, "bee"))))
            print("picked the bee in the object palette and placed it")

            files_after = sorted(os.listdir(level_dir))
            if files_after != files_before:
                fail("the saves left files behind: %s" % sorted(set(files_after) - set(files_before)))

            # Escape goes down alone and the window is watched at once: the program ends soon after.
            game.hold("Escape", True)
            seen = []
            while game.alive():
                g = geometry(game)
                if g and (not seen or seen[-1] != g):
                    seen.append(g)
                if (800, 600) in seen:
                    break
                time.sleep(0.002)
            game.hold("Escape", False)
            if (800, 600) not in seen:
                fail("the window was not given back at 800 by 600 (seen %s)" % seen)
            rc = game.wait_exit()
            if rc != 0:
                fail("leaving the editor ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
            print("Escape left the editor; the window was 800 by 600 again")
        finally:
            game.close()

        game = Game(program, copy, ["--level", LEVEL])
        try:
            game.find_window()
            text = game.save(timeout=60)
            if play_session.level_attr(text, "id") != LEVEL:
                fail("the game did not start on the saved level")
            if len(characters(text, "ant_black")) != ants_before + 1:
                fail("the game's level holds %d ants, not %d" % (len(characters(text, "ant_black")), ants_before + 1))
            if characters(text, "signpost"):
                fail("the game's level still has the deleted signpost")
            expect_tiles(text, cells(RECT) + STROKE, "g", "the game's level")
            game.close_window()
            rc = game.wait_exit()
            if rc != 0:
                fail("closing the window ended the program with %d" % rc)
            print("the saved level plays with the placed ant and the painted tiles")
        finally:
            game.close()
        print("editor session passed")
    finally:
        shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    main()
