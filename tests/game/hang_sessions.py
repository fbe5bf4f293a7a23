#!/usr/bin/env python3
"""Scripted game sessions of crafted levels that once froze the game: the real program in the display given
by DISPLAY, played with XTest, in a copy of the sample whose levels the session writes.

    hang_sessions.py PROGRAM SAMPLE_DIR SESSION

SESSION "portal_to_itself": the pond, as "loop.cfg", with an automatic portal over the whole level back to
itself, arriving inside it: the hedgehog starts inside the portal and is not taken by it, the level plays
on (Ctrl+S saves it at later cycles each time) and a closed window ends the program with 0.
SESSION "portals_into_each_other": two copies of the pond whose automatic portals, over their left banks,
land inside each other: the first plays on; walked out of its portal and back in, the hedgehog goes to the
second, which plays on with the hedgehog in its portal, and a closed window ends the program with 0.
SESSION "long_type_name": a portal of the pond leads to a level that places an object whose type name is
10 MB long: walking into it tells the fault with the start of the name, on screen and in a few lines of
standard error, and the pond plays on.
SESSION "long_title": a level whose title is 4 MiB long, its words first, then blanks: the title is drawn
from the left edge of the view, where its start can be read, and the level plays on.
SESSION "end_screen": a pond whose object calls end_game() at its level's cycle 250: once "to be continued..."
is drawn, any key ends it, a hot key too: F11 ends it (taking no screenshot), and the game starts its first
level again from the start (a save of it at a cycle below 250); at the next end screen Ctrl+S, pressed as a
hand does, Ctrl first, ends it and saves nothing: the save of the level started again stays as it was.
SESSION "attached_chain": a pond with 1,000 always-active beads, each attached to the one before: every bead
is drawn twice a frame at most (in its place and with its holder), so the level plays on at full speed (15 cycles a second at least, where a bead drawn
once for every bead before it gave 3), the save holds the chain, and a closed window ends the program with 0.

Waits poll the files and the output the game writes, never the wall clock alone."""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import play_session as ps  # noqa: E402

TEN_MB = 10 * 1000 * 1000


def crafted_sample(sample, levels):
    """A copy of the sample, without its user data, with levels (file name: text) written into it."""
    copy = tempfile.mkdtemp(prefix="quillby-sample-")
    shutil.copytree(sample, copy, dirs_exist_ok=True)
    shutil.rmtree(os.path.join(copy, "userdata"), ignore_errors=True)
    for name, text in levels.items():
        with open(os.path.join(copy, "data", "level", name), "w") as f:
            f.write(text)
    return copy


def pond(sample, level_id, more="", title=None):
    """The pond's text as the level level_id, with more children at its end, and its title replaced."""
    with open(os.path.join(sample, "data", "level", "pond.cfg")) as f:
        text = f.read()
    text = text.replace('id="pond.cfg"', 'id="%s"' % level_id, 1)
    if title is not None:
        text = text.replace('title="The Pond"', 'title="%s"' % title, 1)
    end = text.rindex("[/level]")
    return text[:end] + more + text[end:]


def portal(rect, level, dest):
    return '[portal]\nrect="%s"\nlevel="%s"\ndest="%s"\nautomatic="yes"\n[/portal]\n' % (rect, level, dest)


def closes_with_0(game):
    game.close_window()
    rc = game.wait_exit()
    if rc != 0:
        ps.fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))


def hedgehog_x(text):
    player = ps.player_of(text) or {}
    return int(player.get("x", "0"))


def session_portal_to_itself(program, sample):
    copy = crafted_sample(sample, {"loop.cfg": pond(sample, "loop.cfg", portal("0,0,799,599", "loop.cfg",
                                                                               "96,300"))})
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "loop.cfg"])
        game.find_window()
        cycles = ps.plays_on(game, "loop.cfg", 4)
        print("portal_to_itself: the level played on, cycles %s" % cycles)
        closes_with_0(game)
        print("portal_to_itself session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def session_portals_into_each_other(program, sample):
    # Each portal covers the bank the hedgehog stands on, and its arrival point is in the other's.
    copy = crafted_sample(sample, {
        "loop-a.cfg": pond(sample, "loop-a.cfg", portal("0,0,129,599", "loop-b.cfg", "96,300")),
        "loop-b.cfg": pond(sample, "loop-b.cfg", portal("0,0,129,599", "loop-a.cfg", "96,300")),
    })
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "loop-a.cfg"])
        game.find_window()
        cycles = ps.plays_on(game, "loop-a.cfg", 3)
        # Out of the portal, to the right in short steps (the bank ends at the pond, 320 pixels in), and
        # back in: now it is taken.
        end = time.time() + 60
        x = hedgehog_x(game.save())
        while x < 150:
            if time.time() > end:
                ps.fail("the hedgehog never walked out of the first level's portal")
            game.key("Right")
            x = hedgehog_x(game.save())
        print("portals_into_each_other: out of the portal at x %d" % x)
        game.hold("Left", True)
        try:
            end = time.time() + 60
            while True:
                name, cycle, _ = game.state()
                if name == "loop-b.cfg":
                    break
                if time.time() > end:
                    ps.fail("walking back into the first level's portal did not lead to the second: " + name)
        finally:
            game.hold("Left", False)
        second = ps.plays_on(game, "loop-b.cfg", 3)
        print("portals_into_each_other: the first level played cycles %s, the second %s" % (cycles, second))
        closes_with_0(game)
        print("portals_into_each_other session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def session_long_type_name(program, sample):
    name = "n" * TEN_MB
    huge = pond(sample, "huge.cfg", '[character]\ntype="%s"\nx="200"\ny="200"\n[/character]\n' % name)
    copy = crafted_sample(sample, {
        "from.cfg": pond(sample, "from.cfg", portal("200,0,231,599", "huge.cfg", "96,300")),
        "huge.cfg": huge,
    })
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "from.cfg"])
        game.find_window()
        ps.plays_on(game, "from.cfg", 2)
        game.hold("Right", True)
        try:
            ps.wait_until_told(game, r"COULD NOT LOAD LEVEL huge\.cfg: ", 120)
            # The messages are drawn from the next frame on.
            time.sleep(1)
        finally:
            game.hold("Right", False)
        out = game.output()
        told = out[out.index("COULD NOT LOAD LEVEL huge.cfg"):].splitlines()[0]
        print("long_type_name: %d bytes of output in all; told: %s" % (len(out), told[:160]))
        if "nnnnnnnnnn" not in told:
            ps.fail("the fault does not quote the start of the name: " + told[:300])
        if len(out) > 100 * 1000:
            ps.fail("%d bytes went to standard error for one fault" % len(out))
        shown = ps.message_pixels(game)
        if shown < 200:
            ps.fail("the fault is not told on screen: %d pixels of text" % shown)
        cycles = ps.plays_on(game, "from.cfg", 3)
        print("long_type_name: %d pixels of the message; the pond played on, cycles %s" % (shown, cycles))
        closes_with_0(game)
        print("long_type_name session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


# Where a title drawn from the left edge shows its first words, in the middle row of the 800 by 600
# view, and where a title centred shows them (the pond's own title, "The Pond", lies there).
TITLE_START_BOX = (0, 288, 180, 312)


def session_long_title(program, sample):
    # Its words first, then blanks and a last word (a value's blanks at its end are not kept): centred, as
    # a title that fits is, only blanks would be seen.
    title = "HEDGEHOG " * 4 + " " * (4 << 20) + "END"
    copy = crafted_sample(sample, {"titled.cfg": pond(sample, "titled.cfg", title=title)})
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "titled.cfg"])
        game.find_window()
        # The title shows for the level's first 150 cycles.
        end = time.time() + 60
        lit = 0
        while lit < 100:
            if time.time() > end:
                ps.fail("the title's start was never drawn at the left edge of the view")
            if not game.alive():
                ps.fail("the program ended:\n" + game.output()[-3000:])
            lit = ps.white_pixels(game.grab(top=TITLE_START_BOX[1], h=TITLE_START_BOX[3]), TITLE_START_BOX)
        cycles = ps.plays_on(game, "titled.cfg", 3)
        print("long_title: %d pixels of the title's start; the level played on, cycles %s" % (lit, cycles))
        closes_with_0(game)
        print("long_title session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


# An object that ends the game at its level's cycle 250: five seconds of play.
ENDER = """[custom_object]
id="ender"
on_process="if(level.cycle = 250, end_game(), [])"
[animation]
id="normal"
image="objects/sugar.png"
rect="0,0,7,7"
duration="1000"
[/animation]
[/custom_object]
"""

# Where "to be continued..." is written, white on black in the middle of the 800 by 600 view.
END_TEXT_BOX = (40, 200, 760, 400)


def end_screen_shown(game):
    """The white pixels of the end screen's text, or 0 while the window shows something else: the end
    screen is black but for its text."""
    rows = game.grab()
    lit = ps.white_pixels(rows, END_TEXT_BOX)
    def not_black(c):
        return c != (0, 0, 0)
    if lit < 300 or ps.count_pixels(rows, (0, 0, 800, 600), not_black) != ps.count_pixels(rows, END_TEXT_BOX,
                                                                                          not_black):
        return 0
    return lit


def wait_for_end_screen(game):
    """Waits until "to be continued..." is drawn whole; its pixels."""
    end = time.time() + 120
    while True:
        if time.time() > end:
            ps.fail("the end screen was never drawn")
        if not game.alive():
            ps.fail("the program ended:\n" + game.output()[-3000:])
        shown = end_screen_shown(game)
        # The text is revealed letter by letter: it is whole once it stops growing.
        if shown:
            time.sleep(1)
            if end_screen_shown(game) == shown:
                return shown
        time.sleep(0.2)


def wait_for_end_screen_gone(game, label):
    end = time.time() + 10
    while end_screen_shown(game):
        if time.time() > end:
            ps.fail("%s did not end the end screen" % label)
        if not game.alive():
            ps.fail("the program ended:\n" + game.output()[-3000:])
        time.sleep(0.1)


def session_end_screen(program, sample):
    copy = crafted_sample(sample, {"ending.cfg": pond(sample, "ending.cfg",
                                                      '[character]\ntype="ender"\nx="200"\ny="100"\n[/character]\n')})
    with open(os.path.join(copy, "data", "objects", "props", "ender.cfg"), "w") as f:
        f.write(ENDER)
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "ending.cfg"])
        game.find_window()
        shown = wait_for_end_screen(game)
        print("end_screen: the end screen is drawn, %d pixels of its text" % shown)
        game.key("F11")
        wait_for_end_screen_gone(game, "F11")
        name, cycle, saved = game.state(timeout=60)
        print("end_screen: after F11 the game plays %s at cycle %d" % (name, cycle))
        if name != "ending.cfg" or cycle >= 250:
            ps.fail("F11 did not start the first level again: %s at cycle %d" % (name, cycle))
        if os.path.exists(os.path.join(game.userdata, "screenshot.png")):
            ps.fail("F11 on the end screen took a screenshot: it only ends the wait, as any key does")

        wait_for_end_screen(game)
        saves = game.output().count("SAVING...")
        stamp = game.save_stamp()
        game.key("s", "Control_L")
        wait_for_end_screen_gone(game, "Ctrl+S")
        # The level plays again from its start, past the moment the S of Ctrl+S came.
        time.sleep(2)
        print("end_screen: after Ctrl+S on the end screen: %d saves begun, save.cfg %s" %
              (game.output().count("SAVING...") - saves, "kept" if game.save_stamp() == stamp else "replaced"))
        if game.output().count("SAVING...") != saves or game.save_stamp() != stamp:
            ps.fail("Ctrl+S on the end screen saved the level started again over the saved game")
        with open(os.path.join(game.userdata, "save.cfg")) as f:
            if f.read() != saved:
                ps.fail("the saved game changed")
        name, cycle, _ = game.state(timeout=60)
        if name != "ending.cfg" or cycle >= 250:
            ps.fail("Ctrl+S did not start the first level again: %s at cycle %d" % (name, cycle))
        closes_with_0(game)
        print("end_screen session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


BEAD_TYPE = """[custom_object]
id="bead"
[animation]
id="normal"
image="objects/crate.png"
rect="0,0,7,7"
[/animation]
[/custom_object]
"""


def session_attached_chain(program, sample):
    beads = []
    for i in range(1000):
        attached = 'attached_objects="%x"\n' % i if i > 0 else ""
        beads.append('[character]\ntype="bead"\nx="%d"\ny="%d"\nface_right="yes"\nalways_active="yes"\n'
                     '_addr="%x"\n%s[/character]\n' % (200 + i % 400, 100 + i // 400 * 10, i + 1, attached))
    copy = crafted_sample(sample, {"chain.cfg": pond(sample, "chain.cfg", "".join(beads))})
    with open(os.path.join(copy, "data", "objects", "props", "bead.cfg"), "w") as f:
        f.write(BEAD_TYPE)
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "chain.cfg"])
        game.find_window()
        cycles = ps.plays_on(game, "chain.cfg", 4)
        # The game plays some 50 cycles a second; a chain drawn once for every bead before it plays 3.
        rate = (cycles[-1] - cycles[0]) / (len(cycles) - 1)
        if rate < 15:
            ps.fail("the chain plays %.1f cycles a second: %s" % (rate, cycles))
        saved = game.save()
        if saved.count('type="bead"') != 1000 or saved.count("attached_objects=") != 999:
            ps.fail("the save does not hold the chain of beads: %d beads, %d attached" %
                    (saved.count('type="bead"'), saved.count("attached_objects=")))
        print("attached_chain: the level played on, cycles %s" % cycles)
        closes_with_0(game)
        print("attached_chain session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        ps.fail(__doc__)
    program, sample, session = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    {"portal_to_itself": session_portal_to_itself, "portals_into_each_other": session_portals_into_each_other,
     "long_type_name": session_long_type_name, "long_title": session_long_title,
     "end_screen": session_end_screen, "attached_chain": session_attached_chain}[session](program, sample)


if __name__ == "__main__":
    main()
