#!/usr/bin/env python3
"""A level saved without its player, then tried in the game, through the real program in the display given
by DISPLAY, on a temporary copy of the sample, driven with XTest.

    editor_no_player.py PROGRAM SAMPLE_DIR

The level editor on pond.cfg: the hedgehog is selected with the object tool and deleted, and "s" saves
the level, warning that it has no player. Then the game started on it with `--level pond.cfg` says so
and draws the level (its sky, where the loading screen's night stood before) rather than keep the
loading screen for good; closing the window ends it with 0."""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from editor_failed_saves import copy_sample, wait_for_output  # noqa: E402
from editor_session import Editor, characters, start_editor  # noqa: E402
from play_session import Game, fail  # noqa: E402

LEVEL = "pond.cfg"
SELECT_OBJECT = (869, 99)
# The hedgehog of pond.cfg stands at 96,422, the view at the level's origin.
PLAYER_AT = (110, 440)
WARNED = "ERROR: The level pond.cfg has no player: a game started on it has nothing to play (a sub-level needs none)"
TOLD = "ERROR: The level pond.cfg has no player: nothing can be played"


def sky_pixels(rows):
    """Light blue pixels in the upper middle of the view, where the pond's sky is drawn."""
    return sum(1 for row in rows[100:200] for (r, g, b) in row[300:500] if b > 200 and 100 < r < 170 and g > 150)


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    program, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
    copy = copy_sample(sample)
    try:
        game = start_editor(program, copy, LEVEL)
        try:
            ed = Editor(game, os.path.join(copy, "data", "level"))
            ed.path = os.path.join(copy, "data", "level", LEVEL)
            game.click(*SELECT_OBJECT)
            time.sleep(0.3)
            game.click(*PLAYER_AT)
            time.sleep(0.3)
            game.key("Delete")
            text = ed.save()
            if characters(text, "quillby_playable"):
                fail("Delete left the selected hedgehog")
            wait_for_output(game, re.escape(WARNED), 20)
            game.key("Escape")
            rc = game.wait_exit()
            if rc != 0:
                fail("leaving the editor ended with %s" % rc)
        finally:
            game.close()
        print("editor: the save without a player warns of it")

        game = Game(program, copy, ["--level", LEVEL])
        try:
            game.find_window()
            wait_for_output(game, re.escape(TOLD), 60)
            end = time.time() + 20
            sky = 0
            while time.time() < end and sky < 5000:
                sky = sky_pixels(game.grab())
                time.sleep(0.2)
            if sky < 5000:
                fail("the level without a player is not drawn (%d pixels of sky):\n%s" % (sky, game.output()[-3000:]))
            game.close_window()
            rc = game.wait_exit()
            if rc != 0:
                fail("closing the window ended the game with %s:\n%s" % (rc, game.output()[-3000:]))
        finally:
            game.close()
        print("game: the level without a player is told and drawn")
    finally:
        shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    main()
