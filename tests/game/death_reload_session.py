#!/usr/bin/env python3
"""A death that reloads a level broken since it was saved: a game started from a saved game of
"test.cfg" (the hedgehog falls out of that level and dies) keeps "save.cfg" as the level of its save
point, and the save file, cut short while the hedgehog plays, is read again at the death. The fault is
told on screen and on standard error with the file and line, and the game goes on at the title instead
of ending (the level it started from being the one refused); closing the window ends the program
with 0.

    death_reload_session.py PROGRAM SAMPLE_DIR

The game runs in the display given by DISPLAY, driven like the scripted sessions of play_session.py."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import play_session  # noqa: E402
from play_session import fail  # noqa: E402


def saved_game_of_test_level(sample):
    """A saved game of "test.cfg" as it starts: the level file itself, whose hedgehog, dropped over the pit,
    is whole (Ctrl+S saves no hedgehog in mid-air)."""
    with open(os.path.join(sample, "data", "level", "test.cfg")) as f:
        return f.read()


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    program, sample = (os.path.abspath(a) for a in sys.argv[1:])
    text = saved_game_of_test_level(sample)
    game = play_session.Game(program, sample, ["--level", "save.cfg"], files={"save.cfg": text})
    try:
        game.find_window()
        # Played from the save (a save or, while the hedgehog is down, a line saying none was made):
        # then the file is cut short, as a save broken since it was written.
        name, _, _ = game.state(timeout=60)
        if name != "test.cfg":
            fail("the saved game of test.cfg is not played: " + str(name))
        with open(os.path.join(game.userdata, "save.cfg"), "w") as f:
            f.write(play_session.cut_in_half(text))
        pattern = r"COULD NOT LOAD LEVEL save\.cfg: [^\n]*save\.cfg line \d+"
        out = play_session.wait_until_told(game, pattern, 120)
        print("death: " + re.search(pattern, out).group(0))
        # The title, whose name shows, is played on.
        play_session.wait_for_title_name(game)
        name, _, _ = game.state(timeout=60)
        if name != "titlescreen.cfg":
            fail("the game did not go on to the title after the refused reload: " + str(name))
        shown = play_session.message_pixels(game)
        print("death: %d pixels of the message on screen" % shown)
        if shown < 200:
            fail("the refused reload is not told on screen: %d pixels of text" % shown)
        time.sleep(2)
        if not game.alive():
            fail("the program ended after the refused reload:\n" + game.output()[-3000:])
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("death reload session passed")
    finally:
        game.close()


if __name__ == "__main__":
    main()
