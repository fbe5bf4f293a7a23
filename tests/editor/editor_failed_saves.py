#!/usr/bin/env python3
"""Saves refused by a file-size limit ("ulimit -f"), through the real program in the display given by
DISPLAY, on a temporary copy of the sample, driven with XTest.

    editor_failed_saves.py PROGRAM SAMPLE_DIR [SCREENSHOT_DIR]

The level editor on long-meadow.cfg under a limit of 1024 bytes: a stroke of the pencil, then "s". The
save fails with its reason ("File too large") on standard error and on screen, the level file is the old
one, no temporary file is left beside it, and the editor goes on (a later press still answers). Then the
game on the same level under a limit of 0 bytes: Ctrl+S fails the same way, the sign across the middle of
the view giving the reason in a line under it, and the game goes on; closing
the window ends it with 0, though the preferences written at exit are refused too. And the object
editor under 1024 bytes: Ok after a change fails, told at the dialog's foot, and the dialog stays open. Before the program
refused such writes, the signal of the limit killed it (exit 153) with the work in memory lost and a
temporary file left. The screen after the failed save goes to SCREENSHOT_DIR when given."""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from editor_session import wait_geometry  # noqa: E402
from play_session import Game, fail, text_lines, write_png  # noqa: E402

LEVEL = "long-meadow.cfg"
PENCIL = (869, 61)
STROKE_AT = (300, 100)
# The object editor's buttons over the grasshopper, in its 800 by 600 window.
OBJECT_PLUS = (693, 73)
OBJECT_OK = (677, 571)
OBJECT_CANCEL = (739, 571)
TOLD = "could not save the level %s: File too large (data/level/%s)" % (LEVEL, LEVEL)


def copy_sample(sample):
    copy = tempfile.mkdtemp(prefix="quillby-failed-saves-")
    for part in ("data", "images", "sounds", "music"):
        if os.path.isdir(os.path.join(sample, part)):
            shutil.copytree(os.path.join(sample, part), os.path.join(copy, part))
    return copy


def temporaries(directory):
    return [n for n in os.listdir(directory) if re.search(r"\.tmp-\d+", n)]


def wait_for_output(game, pattern, timeout, press=None):
    end = time.time() + timeout
    while time.time() < end:
        if re.search(pattern, game.output()):
            return
        if not game.alive():
            fail("the program ended (%s) before telling %r:\n%s" % (game.proc.returncode, pattern,
                                                                  game.output()[-3000:]))
        if press:
            press()
        time.sleep(0.3)
    fail("never told %r:\n%s" % (pattern, game.output()[-3000:]))


def message_band_changes(before, after):
    """Pixels changed in the band where the editor lists its first message (from y 78, left of the
    palettes): the message is drawn there on a darkened box, over the level."""
    changed = 0
    for y in range(80, 95):
        for x in range(0, 600):
            if sum(abs(p - q) for p, q in zip(before[y][x], after[y][x])) > 60:
                changed += 1
    return changed


def sign_lines(game):
    """The lines of white text across the middle of the game's view, where the save's sign is written: the
    first and last row of each."""
    rows = game.grab(top=280, h=400)
    return text_lines(rows, 280, 400, lambda row: any(r > 240 and g > 240 and b > 240 for (r, g, b) in row), 6)


def editor_run(program, copy, shots):
    level_dir = os.path.join(copy, "data", "level")
    path = os.path.join(level_dir, LEVEL)
    with open(path, "rb") as f:
        before = f.read()
    game = Game(program, copy, ["--utility=editor", LEVEL], file_size_limit=1024)
    try:
        game.find_window()
        wait_geometry(game, (1060, 640))
        time.sleep(1.0)
        calm = game.grab(w=1060, h=640)
        game.click(*PENCIL)
        time.sleep(0.2)
        game.click(*STROKE_AT)
        time.sleep(0.3)
        game.move(700, 500)
        wait_for_output(game, re.escape("ERROR: " + TOLD), 20, press=lambda: game.key("s"))
        time.sleep(0.5)
        shot = game.grab(w=1060, h=640)
        if shots:
            write_png(os.path.join(shots, "editor-failed-save.png"), 1060, 640,
                      [[bytes(p) for p in row] for row in shot])
        # The message list draws over the level: the reason is on screen, not on standard error only.
        changed = message_band_changes(calm, shot)
        if changed < 3000:
            fail("the failed save shows nothing on screen: %d pixels of the message band changed" % changed)
        with open(path, "rb") as f:
            if f.read() != before:
                fail("the failed save changed %s" % LEVEL)
        if temporaries(level_dir):
            fail("the failed save left %s" % temporaries(level_dir))
        # The editor goes on: another "s" is answered, and the work is still there to save.
        told = game.output().count(TOLD)
        wait_for_output(game, "(" + re.escape(TOLD) + r"[\s\S]*){%d}" % (told + 1), 20,
                        press=lambda: game.key("s"))
        if not game.alive():
            fail("the editor ended after the failed save")
        print("editor: the failed save is told with its reason, the level and its folder as they were")
    finally:
        game.close()


def object_editor_run(program, copy, shots):
    """The object editor on the grasshopper (its file is 1041 bytes) under a limit of 1024: "+" on the
    duration, then Ok. The save fails, told at the dialog's foot; the dialog stays; Cancel ends with 0."""
    path = os.path.join(copy, "data", "objects", "enemies", "grasshopper.cfg")
    with open(path, "rb") as f:
        before = f.read()
    game = Game(program, copy, ["--utility=object_editor", "grasshopper"], file_size_limit=1024)
    try:
        game.find_window()
        time.sleep(2.0)
        calm = game.grab()
        game.click(*OBJECT_PLUS)
        time.sleep(0.5)
        game.click(*OBJECT_OK)
        told = "ERROR: Could not save the object grasshopper: File too large (data/objects/enemies/grasshopper.cfg)"
        wait_for_output(game, re.escape(told), 20)
        time.sleep(0.5)
        shot = game.grab()
        if shots:
            write_png(os.path.join(shots, "object-editor-failed-save.png"), 800, 600,
                      [[bytes(p) for p in row] for row in shot])
        foot = sum(1 for row in shot[550:590] for (r, g, b) in row[:560] if r > 150 and g > 150 and b < 60)
        if foot < 200 or sum(1 for row in calm[550:590] for (r, g, b) in row[:560] if r > 150 and g > 150 and b < 60):
            fail("the failed object save is not told at the dialog's foot (%d yellow pixels)" % foot)
        with open(path, "rb") as f:
            if f.read() != before:
                fail("the failed save changed grasshopper.cfg")
        if temporaries(os.path.dirname(path)):
            fail("the failed save left %s" % temporaries(os.path.dirname(path)))
        if not game.alive():
            fail("the object editor ended after the failed save")
        game.click(*OBJECT_CANCEL)
        rc = game.wait_exit()
        if rc != 0:
            fail("Cancel after the failed save ended the object editor with %s" % rc)
        print("object editor: the failed save is told at the dialog's foot, which stays open; Cancel ends with 0")
    finally:
        game.close()


def game_run(program, copy):
    game = Game(program, copy, ["--level", LEVEL], file_size_limit=0)
    try:
        game.find_window()
        wait_for_output(game, r"COULD NOT SAVE GAME TO \S*save\.cfg", 60, press=lambda: game.key("s", "Control_L"))
        if not re.search(r"ERROR: could not write file: \S*save\.cfg: File too large", game.output()):
            fail("the game's failed save gave no reason:\n" + game.output()[-3000:])
        if os.path.exists(os.path.join(game.userdata, "save.cfg")) or temporaries(game.userdata):
            fail("the failed save left %s" % os.listdir(game.userdata))
        # The sign across the middle of the view says it and, in a line of its own, why.
        end = time.time() + 5
        lines = []
        while len(lines) < 2 and time.time() < end:
            lines = max(lines, sign_lines(game), key=len)
            time.sleep(0.05)
        print("game: the failed save's sign in %d lines (rows %s)" % (len(lines), lines))
        if len(lines) < 2:
            fail("the failed Ctrl+S does not give its reason on screen: the sign has %d line" % len(lines))
        time.sleep(1.0)
        if not game.alive():
            fail("the game ended after the failed save")
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the game with %s:\n%s" % (rc, game.output()[-3000:]))
        if not re.search(r"ERROR: could not write file: \S*preferences\.cfg: File too large", game.output()):
            fail("the refused preferences gave no reason:\n" + game.output()[-3000:])
        if temporaries(game.userdata):
            fail("the refused preferences left %s" % temporaries(game.userdata))
        print("game: Ctrl+S and the preferences at exit refused with their reason, the game ending with 0")
    finally:
        game.close()


def main():
    if len(sys.argv) not in (3, 4):
        fail(__doc__)
    program, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) == 4 else None
    copy = copy_sample(sample)
    try:
        editor_run(program, copy, shots)
        object_editor_run(program, copy, shots)
        game_run(program, copy)
        print("failed saves passed")
    finally:
        shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    main()
