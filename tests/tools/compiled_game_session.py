#!/usr/bin/env python3
"""The sample game compiled and played from its compiled data.

    compiled_game_session.py PROGRAM CHECKS_PROGRAM SAMPLE_DIR

A temporary copy of the sample is compiled by the real program ("--utility=compile_levels", then
"--utility=object_compiler"); CHECKS_PROGRAM (the program with tests/tools/compiled_game_additions.cpp)
checks that the sheets hold every frame of every compiled element pixel for pixel, then plays the pond
with the same recorded controls on a fixed clock, once from the loose data and once with "--compiled",
taking screenshots at the same cycles, and draws every GUI section and framed element from each: each pair
of pictures must be equal pixel for pixel. The display is the one
given by DISPLAY (tests/with-xvfb.sh)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from play_session import read_png  # noqa: E402

LEVEL = "pond.cfg"
# Stand, walk right to the water, jump in and swim, up the steps onto the far bank, come back a little.
CONTROLS = "30:,70:R,1:RJ,40:R,1:RJ,30:R,30:L,100:"
SHOTS = [20, 90, 140, 200, 260, 300]


def fail(message):
    print("compiled game session: " + message, file=sys.stderr)
    sys.exit(1)


def run(program, game, args, userdata):
    proc = subprocess.run([program, "--no-tests", "--config-path=" + userdata] + args, cwd=game,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    out = proc.stdout
    if proc.returncode != 0 or re.search(r"ASSERT|ERROR", out):
        fail("%s ended with %d:\n%s" % (" ".join(args), proc.returncode, out[-4000:]))
    return out


def main():
    program, checks, sample = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="quillby-compiled-")
    try:
        game = os.path.join(work, "game")
        os.mkdir(game)
        for part in ("data", "images"):
            shutil.copytree(os.path.join(sample, part), os.path.join(game, part))
        userdata = os.path.join(work, "userdata")
        run(program, game, ["--utility=compile_levels"], userdata)
        out = run(program, game, ["--utility=object_compiler"], userdata)
        print("compiled %d object types" % out.count("OBJECT: "))
        for path in ("images/compiled-0.png", "data/compiled/gui.cfg", "data/compiled/gui/default.cfg",
                     "data/compiled/level/" + LEVEL, "data/compiled/objects/quillby_playable.cfg"):
            if not os.path.exists(os.path.join(game, path)):
                fail("the compile wrote no " + path)
        # What stays loose: an experimental object is not compiled, an animation with palettes keeps its
        # picture, and so does every element drawing from an image listed as "no_compile_image".
        if os.path.exists(os.path.join(game, "data/compiled/objects/glowworm.cfg")):
            fail("the experimental glowworm was compiled")
        loose = {"data/compiled/objects/hedgehog_statue.cfg": 'image="characters/quillby-spritesheet1.png"',
                 "data/compiled/gui/powerups.cfg": 'image="gui/inventory.png"',
                 "data/compiled/gui/default.cfg": 'image="compiled-'}
        for path, text in loose.items():
            with open(os.path.join(game, path)) as f:
                if text not in f.read():
                    fail(path + " does not hold " + text)
        out = run(checks, game, ["--utility=check_compiled_sheets"], userdata)
        m = re.search(r"SHEETS HOLD (\d+) FRAMES OF (\d+) ELEMENTS OF (\d+) OBJECTS", out)
        if not m or int(m.group(1)) < 100 or int(m.group(3)) < 10:
            fail("the sheets were not checked:\n" + out[-3000:])
        print(m.group(0))

        shots = {}
        for mode, extra in (("loose", []), ("compiled", ["--compiled"])):
            outdir = os.path.join(work, mode)
            os.mkdir(outdir)
            out = run(checks, game, extra + ["--utility=play_recorded", LEVEL, outdir, CONTROLS,
                                             ",".join(str(c) for c in SHOTS)], userdata)
            m = re.search(r"PLAYED (\d+) CYCLES OF (\S+); OBJECTS FROM (\S+); THE PLAYER DRAWS FROM (\S+)", out)
            if not m:
                fail("no play report:\n" + out[-3000:])
            print(mode + ": " + m.group(0))
            compiled = mode == "compiled"
            if (m.group(3) == "data/compiled/objects/") != compiled or m.group(4).startswith("compiled-") != compiled:
                fail("the %s run did not play from the %s data: %s" % (mode, mode, m.group(0)))
            shots[mode] = [read_png(os.path.join(outdir, "shot-%d.png" % c)) for c in SHOTS]

        # Every GUI section and framed element, stretched as the widgets stretch them.
        gui = {}
        for mode, extra in (("loose", []), ("compiled", ["--compiled"])):
            path = os.path.join(work, mode, "gui.png")
            out = run(checks, game, extra + ["--utility=draw_gui_elements", path], userdata)
            m = re.search(r"DREW (\d+) GUI ELEMENTS", out)
            if not m or int(m.group(1)) < 20:
                fail("the GUI elements were not drawn:\n" + out[-3000:])
            gui[mode] = read_png(path)
        lit = sum(1 for row in gui["loose"][2] for p in row if p != b"\0\0\0")
        if lit < 20000:
            fail("the GUI elements drew only %d pixels" % lit)
        SHOTS.append("the GUI elements")
        shots["loose"].append(gui["loose"])
        shots["compiled"].append(gui["compiled"])

        for cycle, a, b in zip(SHOTS, shots["loose"], shots["compiled"]):
            if a[:2] != b[:2]:
                fail("%s: %dx%d against %dx%d" % (cycle, a[0], a[1], b[0], b[1]))
            bad = [(x, y) for y in range(a[1]) for x in range(a[0]) if a[2][y][x] != b[2][y][x]]
            if bad:
                x, y = bad[0]
                fail("%s: %d pixels differ, the first at %d,%d: %s loose, %s compiled" %
                     (cycle, len(bad), x, y, tuple(a[2][y][x]), tuple(b[2][y][x])))
        # The pictures show a game that moves: no two shots of one run are alike.
        loose = shots["loose"]
        for i in range(1, len(loose) - 1):
            if loose[i][2] == loose[i - 1][2]:
                fail("the shots at cycles %d and %d are alike" % (SHOTS[i - 1], SHOTS[i]))
        print("compiled game session passed: %d screenshots equal pixel for pixel" % len(SHOTS))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
