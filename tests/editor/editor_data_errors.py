#!/usr/bin/env python3
"""Bad data met while the level editor runs, through the real program in the display given by DISPLAY, on
temporary copies of the sample, driven with XTest.

    editor_data_errors.py PROGRAM SAMPLE_DIR

Each run opens long-meadow.cfg with `--utility=editor`, paints a cell of the sky with the pencil (work
not yet saved), then meets the bad data: the Scripts menu opened with "data/editor/scripts.cfg" missing,
empty, a folder, or holding a close tag that does not match; or the object tool moved over an ant whose
"start_level" handler has a type error, which the ghost object runs. The fault is told on standard error
and on screen, naming the file (and line), and the editor goes on: Escape asks whether to save, "Yes"
saves, and the saved level holds the painted cell and all of its objects. Before, each of these ended
the program with the data error, the paint lost without a question."""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from editor_failed_saves import copy_sample, message_band_changes, wait_for_output  # noqa: E402
from editor_session import characters, start_editor, tile_at  # noqa: E402
from play_session import fail  # noqa: E402

LEVEL = "long-meadow.cfg"
PENCIL = (869, 61)
OBJECT_TOOL = (969, 61)
PAINT_AT = (300, 100)
SCRIPTS_MENU = (362, 11)
# The ant of long-meadow.cfg, standing on the ground, and the "Yes" of the save question in a 1060 by
# 640 window.
ANT_AT = (314, 374)
YES = (411, 256)
SCRIPTS = os.path.join("data", "editor", "scripts.cfg")
UNREAD = "ERROR: no editor scripts: Could not read file: data/editor/scripts.cfg"


def remove(path):
    os.remove(path)


def empty(path):
    open(path, "w").close()


def folder(path):
    os.remove(path)
    os.mkdir(path)


def bad_close_tag(path):
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(text.replace("[/script]", "[/scrip]", 1))


def open_scripts(game):
    game.click(*SCRIPTS_MENU)


def hover_ant(game):
    game.click(*OBJECT_TOOL)
    time.sleep(0.3)
    game.move(ANT_AT[0] - 2, ANT_AT[1] - 2)
    game.move(*ANT_AT)


def bad_start_level(copy):
    path = os.path.join(copy, "data", "objects", "enemies", "ant_black.cfg")
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(re.sub(r"^on_spawned=.*$", lambda m: m.group(0) + '\non_start_level="head(vars.nothing)"', text,
                       count=1, flags=re.M))


# (what, how the copy is broken, what meets it, what is told)
CASES = [
    ("scripts file missing", lambda c: remove(os.path.join(c, SCRIPTS)), open_scripts, UNREAD),
    ("scripts file empty", lambda c: empty(os.path.join(c, SCRIPTS)), open_scripts, UNREAD),
    ("scripts file a folder", lambda c: folder(os.path.join(c, SCRIPTS)), open_scripts, UNREAD),
    ("scripts file with a markup error", lambda c: bad_close_tag(os.path.join(c, SCRIPTS)), open_scripts,
     "ERROR: no editor scripts: data/editor/scripts.cfg line 7: mismatch between open and close elements: "
     "'script' vs 'scrip'"),
    ("ghost object's handler with a type error", bad_start_level, hover_ant,
     "ERROR: data/objects/enemies/ant_black.cfg line 13: type error:  expected list but found null"),
]


def run(program, sample, what, breaker, meet, told):
    copy = copy_sample(sample)
    try:
        breaker(copy)
        path = os.path.join(copy, "data", "level", LEVEL)
        with open(path) as f:
            objects = len(re.findall(r"\[character\]", f.read()))
        game = start_editor(program, copy, LEVEL)
        try:
            game.click(*PENCIL)
            time.sleep(0.2)
            game.click(*PAINT_AT)
            time.sleep(0.3)
            calm = game.grab(w=1060, h=640)
            meet(game)
            wait_for_output(game, re.escape(told), 20)
            time.sleep(0.5)
            shot = game.grab(w=1060, h=640)
            if message_band_changes(calm, shot) < 3000:
                fail("%s: nothing is told on screen" % what)
            if not game.alive():
                fail("%s: the editor ended" % what)
            # A press closes a popup left open; then Escape asks about the unsaved paint.
            game.click(700, 500)
            time.sleep(0.3)
            game.key("Escape")
            time.sleep(1.0)
            game.click(*YES)
            rc = game.wait_exit()
            if rc != 0:
                fail("%s: leaving ended the program with %s:\n%s" % (what, rc, game.output()[-3000:]))
        finally:
            game.close()
        with open(path) as f:
            text = f.read()
        if tile_at(text, 0, *PAINT_AT) != "g":
            fail("%s: the painted cell was not saved:\n%s" % (what, text[:2000]))
        if len(re.findall(r"\[character\]", text)) != objects or not characters(text, "quillby_playable"):
            fail("%s: the saved level lost objects:\n%s" % (what, text))
        print("%s: told, and the editor went on to save the paint when asked" % what)
    finally:
        shutil.rmtree(copy, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    program, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
    for case in CASES:
        run(program, sample, *case)
    print("editor data error sessions passed")


if __name__ == "__main__":
    main()
