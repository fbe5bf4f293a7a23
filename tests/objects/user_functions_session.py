#!/usr/bin/env python3
"""The real program on a copy of the sample game whose "data/functions.cfg" defines "abs" as x + 100 and
"twice" with the argument list " a , ,b ": a crate of the level "userfn.cfg" sets vars.r when the level
starts, and the save Ctrl+S writes shows r="'95,3,5,0'" (the user abs, twice, eval's built-in abs, and
solid of an empty rectangle).

    user_functions_session.py PROGRAM SAMPLE_DIR OVERLAY_DIR

The game runs in the display given by DISPLAY, driven like the scripted sessions of tests/game."""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import play_session  # noqa: E402


def main():
    if len(sys.argv) != 4:
        play_session.fail(__doc__)
    program, sample, overlay = (os.path.abspath(a) for a in sys.argv[1:])
    game_dir = tempfile.mkdtemp(prefix="quillby-userfn-")
    try:
        for part in ("data", "images", "sounds", "music"):
            if os.path.isdir(os.path.join(sample, part)):
                shutil.copytree(os.path.join(sample, part), os.path.join(game_dir, part))
        shutil.copytree(overlay, game_dir, dirs_exist_ok=True)
        game = play_session.Game(program, game_dir, ["--level", "userfn.cfg"])
        try:
            game.find_window()
            # A save can come before the level's first cycle has run the crate's
            # start_level handler (a loaded machine): save again until it has.
            end = time.time() + 60
            while True:
                text = game.save(timeout=60)
                if play_session.level_attr(text, "id") != "userfn.cfg":
                    play_session.fail("the game did not start on userfn.cfg:\n" + text[:2000])
                # A string variable is saved in its formula form, in single quotes.
                reports = re.findall(r'^\s*r="\'([^"]*)\'"', text, re.M)
                if reports or time.time() > end:
                    break
                time.sleep(0.2)
            if reports != ["95,3,5,0"]:
                play_session.fail("the crate reported %s, expected ['95,3,5,0']\n%s" %
                                  (reports, game.output()[-3000:]))
            game.close_window()
            rc = game.wait_exit()
            if rc != 0:
                play_session.fail("closing the window ended the program with %d:\n%s" %
                                  (rc, game.output()[-3000:]))
            print("user function session passed: r=" + reports[0])
        finally:
            game.close()
    finally:
        shutil.rmtree(game_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
