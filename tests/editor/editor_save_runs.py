#!/usr/bin/env python3
"""Saves a designer can keep under version control: the real program in the display given by DISPLAY,
on temporary copies of the sample, driven with XTest.

    editor_save_runs.py PROGRAM SAMPLE_DIR

Each level named below is opened with `--utility=editor LEVEL` in two separate runs, each on a fresh
copy of the sample, saved untouched with "s" and left with Escape: both runs must write the same bytes.
Then the saved level is opened once more, in a third run, and saved again: the bytes stay the same.
lantern-garden.cfg has objects without labels, so its first save holds generated ones; long-meadow.cfg
is segmented; both hold objects that the save ties together by id."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from editor_session import Editor, wait_geometry  # noqa: E402
from play_session import Game, fail  # noqa: E402

LEVELS = ["lantern-garden.cfg", "long-meadow.cfg"]


def copy_sample(sample):
    copy = tempfile.mkdtemp(prefix="quillby-editor-saves-")
    for part in ("data", "images", "sounds", "music"):
        if os.path.isdir(os.path.join(sample, part)):
            shutil.copytree(os.path.join(sample, part), os.path.join(copy, part))
    return copy


def save_in_a_run(program, copy, level):
    """Opens the level in the editor, saves it with "s", leaves with Escape; the file's bytes."""
    game = Game(program, copy, ["--utility=editor", level])
    try:
        game.find_window()
        wait_geometry(game, (1060, 640))
        time.sleep(0.5)
        ed = Editor(game, os.path.join(copy, "data", "level"))
        ed.path = os.path.join(copy, "data", "level", level)
        ed.save()
        game.key("Escape")
        rc = game.wait_exit()
        if rc != 0:
            fail("leaving the editor after a save ended the program with %s:\n%s" % (rc, game.output()[-3000:]))
    finally:
        game.close()
    with open(os.path.join(copy, "data", "level", level), "rb") as f:
        return f.read()


def first_difference(a, b):
    for n, (p, q) in enumerate(zip(a.splitlines(), b.splitlines()), 1):
        if p != q:
            return "line %d: %r against %r" % (n, p, q)
    return "one is longer"


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    program, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
    copies = [copy_sample(sample), copy_sample(sample)]
    try:
        for level in LEVELS:
            first, second = (save_in_a_run(program, c, level) for c in copies)
            if first != second:
                fail("%s saved untouched in two runs differs: %s" % (level, first_difference(first, second)))
            again = save_in_a_run(program, copies[0], level)
            if again != first:
                fail("%s saved, then saved again in another run, differs: %s" % (level, first_difference(first, again)))
            print("%s: two runs saved the same bytes, and a third run saving the saved level too" % level)
        print("editor save runs passed")
    finally:
        for c in copies:
            shutil.rmtree(c, ignore_errors=True)


if __name__ == "__main__":
    main()
