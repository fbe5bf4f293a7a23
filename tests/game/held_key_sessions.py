#!/usr/bin/env python3
"""Scripted sessions of what a player meets at the end of a game and between games: the real program in the
display given by DISPLAY, played with XTest, in copies of the sample.

    held_key_sessions.py PROGRAM SAMPLE_DIR SESSION

SESSION "end_screen_held": the cottage walk replaced by a pond that ends the game once the hedgehog walks
past its left bank. Started anew from the title with Right held, the jump key pressed again and again
until the end begins, the hedgehog walks into the end: "to be continued..." stays while Right is held and after it
is let go of, and goes at the next press; the game is then back on the title, where the press, still held,
walks the hedgehog to the meadow's end and no further: the title is still played seconds later.
SESSION "pond_exit_held": the pond saved, then swum out of with Right held: on the title the hedgehog walks
to the meadow's end and waits there, and the saved game is the pond's as it was.
SESSION "volume_kept": a music volume of 468 thousandths in preferences.cfg is written back as 468 at each
of three exits.
SESSION "attached_over_holder": a signpost of zorder 30 attached to a crate of zorder 1, both in one place
in the pond, looks as it does unattached: the signpost over the crate.

Waits poll what the game shows and writes, never the wall clock alone."""

import os
import re
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hang_sessions as hs  # noqa: E402
import play_session as ps  # noqa: E402

# Ends the game as soon as the hedgehog is a few steps from its start (96) on the pond's bank.
ENDER = """[custom_object]
id="ender"
on_process="if(level.player and level.player.x > 200, end_game(), [])"
[animation]
id="normal"
image="objects/sugar.png"
rect="0,0,7,7"
duration="1000"
[/animation]
[/custom_object]
"""

# A strip of the end screen's middle rows, through its text, read quickly.
STRIP_TOP, STRIP_BOTTOM = 280, 320


def strip(game):
    """The colours of the strip, and how many of its pixels are white."""
    rows = game.grab(top=STRIP_TOP, h=STRIP_BOTTOM)[STRIP_TOP:]
    colours = set(c for row in rows for c in row)
    return colours, sum(row.count((255, 255, 255)) for row in rows)


def end_screen_in_strip(colours):
    """Black and white, and the greys of the text's edges: nothing of the scene."""
    return (255, 255, 255) in colours and all(r == g == b for r, g, b in colours)


def end_screen_begun(game):
    """The fade (whose first frames are the darkest) is over and the text is being revealed."""
    return end_screen_in_strip(strip(game)[0])


def wait_for_whole_text(game):
    """Once the text is revealed, until it stops growing: its white pixels in the strip. The end screen
    must stay all the while."""
    most, since = 0, time.time()
    while time.time() - since < 1:
        colours, white = strip(game)
        if not end_screen_in_strip(colours):
            ps.fail("the end screen went by itself, no key pressed on it")
        if white > most:
            most, since = white, time.time()
    return most


def end_screen_stays(game, whole, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        colours, white = strip(game)
        if not end_screen_in_strip(colours) or white != whole:
            ps.fail("the end screen went with %s and no key pressed on it" % what)
    print("end_screen_held: the end screen waits with %s" % what)


def on_title(game):
    return ps.white_pixels(ps.title_rows(game), ps.TITLE_NAME_BOX) >= 2000


def on_title_with_right_held(game, meanwhile, first=lambda: None):
    """Right being held: after first, until the title shows (meanwhile is done every few tenths of a
    second), then for seconds more, in which a walk could take the hedgehog into a new game; then Right
    is let go of. What Ctrl+S then answers: (level, cycle, the save's text or None)."""
    try:
        first()
        end = time.time() + 60
        while not on_title(game):
            if time.time() > end:
                ps.fail("the title never came")
            meanwhile()
            time.sleep(0.3)
        time.sleep(5)
        return game.state(timeout=30)
    finally:
        game.hold("Right", False)


def session_end_screen_held(program, sample):
    ending = hs.pond(sample, "to-the-cottage.cfg", '[character]\ntype="ender"\nx="32"\ny="100"\n[/character]\n')
    copy = hs.crafted_sample(sample, {"to-the-cottage.cfg": ending})
    with open(os.path.join(copy, "data", "objects", "props", "ender.cfg"), "w") as f:
        f.write(ENDER)
    game = None
    try:
        game = ps.Game(program, copy, [])
        game.find_window()
        ps.wait_for_title_name(game)
        # Walking, Right held, and jumping all the while, until the end screen begins: the last presses
        # come while the game fades out and the text appears, before the screen is whole.
        begun = threading.Event()

        def walk():
            toggler = ps.Game.__new__(ps.Game)
            toggler.display = ps.xlib.XOpenDisplay(None)
            if not toggler.display:
                ps.fail("no X display")
            while not begun.is_set():
                toggler.hold("a", True)
                time.sleep(0.03)
                toggler.hold("a", False)
                time.sleep(0.07)
            # A connection of its own, used by this thread alone, ends with the session.

        game.hold("Right", True)
        walker = threading.Thread(target=walk)
        walker.start()
        try:
            end = time.time() + 60
            while not end_screen_begun(game):
                if time.time() > end:
                    ps.fail("the end screen never began:\n" + game.output()[-3000:])
        finally:
            begun.set()
            walker.join()
        whole = wait_for_whole_text(game)
        print("end_screen_held: the end screen is drawn, %d pixels of its text in the strip" % whole)
        end_screen_stays(game, whole, 3, "Right held")
        game.hold("Right", False)
        end_screen_stays(game, whole, 1.5, "Right let go of")
        game.hold("Right", True)
        # Back on the title, Right still held: the hedgehog walks to the meadow's end and waits.
        name, cycle, text = on_title_with_right_held(
            game, lambda: None, lambda: hs.wait_for_end_screen_gone(game, "Right pressed"))
        print("end_screen_held: with Right held on, %s at cycle %d" % (name, cycle))
        if name != "titlescreen.cfg" or text is not None:
            ps.fail("Right held from the end screen started a new game: " + str(name))
        x = int(game.not_saved[2] or 0)
        if x < 700:
            ps.fail("the hedgehog did not walk to the meadow's end on the title: x %d" % x)
        hs.closes_with_0(game)
        print("end_screen_held session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def session_pond_exit_held(program, sample):
    game = ps.Game(program, sample, ["--level", "pond.cfg"])
    try:
        game.find_window()
        saved = game.save(timeout=60)
        if ps.level_attr(saved, "id") != "pond.cfg":
            ps.fail("the pond was not saved")
        # Swimming out: Right held, strokes of the jump key, until the title shows.
        game.hold("Right", True)
        name, cycle, text = on_title_with_right_held(game, lambda: game.key("a"))
        with open(os.path.join(game.userdata, "save.cfg")) as f:
            kept = f.read() == saved
        print("pond_exit_held: after seconds of Right held on the title, %s at cycle %d; the pond's save %s" %
              (name, cycle, "kept" if kept else "replaced"))
        if name != "titlescreen.cfg" or text is not None:
            ps.fail("Right held from the pond's exit started a new game: " + str(name))
        if not kept:
            ps.fail("the finished game's save was replaced")
        hs.closes_with_0(game)
        print("pond_exit_held session passed")
    finally:
        game.close()


def session_volume_kept(program, sample):
    # The game reads its preferences from the sample's user data, as a player's game does.
    copy = hs.crafted_sample(sample, {})
    userdata = os.path.join(copy, "userdata")
    prefs = '[preferences]\nmusic_volume="468"\n[/preferences]\n'
    try:
        for start in range(3):
            game = ps.Game(program, copy, ["--level", "pond.cfg"], files={"preferences.cfg": prefs},
                           userdata=userdata)
            try:
                game.find_window()
                game.save(timeout=60)
                hs.closes_with_0(game)
                with open(os.path.join(userdata, "preferences.cfg")) as f:
                    prefs = f.read()
            finally:
                game.close()
            written = re.search(r'^music_volume="([^"]*)"', prefs, re.M)
            print("volume_kept: start %d wrote music_volume %s" % (start + 1, written.group(1) if written else None))
            if not written or written.group(1) != "468":
                ps.fail("the music volume of 468 was written as %s" % (written.group(1) if written else "nothing"))
    finally:
        shutil.rmtree(copy, ignore_errors=True)
    print("volume_kept session passed")


ATTACHED_BOX = (560, 340, 700, 480)


def holder_and_held_pixels(program, sample, attached):
    """The pixels about a crate of zorder 1 and a signpost of zorder 30 placed in one place in the pond,
    the signpost attached to the crate or not."""
    more = ('[character]\ntype="signpost"\nx="600"\ny="416"\nface_right="yes"\nzorder="30"\n_addr="51"\n'
            '[/character]\n[character]\ntype="crate"\nx="600"\ny="416"\nface_right="yes"\nzorder="1"\n%s'
            '[/character]\n' % ('attached_objects="51"\n' if attached else ""))
    copy = hs.crafted_sample(sample, {"pond.cfg": hs.pond(sample, "pond.cfg", more)})
    game = None
    try:
        game = ps.Game(program, copy, ["--level", "pond.cfg"])
        game.find_window()
        # Both have come to rest by then; the camera stays on the hedgehog at its start.
        ps.plays_on(game, "pond.cfg", 3)
        rows = game.grab()
        hs.closes_with_0(game)
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)
    x1, y1, x2, y2 = ATTACHED_BOX
    return [tuple(rows[y][x]) for y in range(y1, y2) for x in range(x1, x2)]


def session_attached_over_holder(program, sample):
    alone = holder_and_held_pixels(program, sample, False)
    held = holder_and_held_pixels(program, sample, True)
    differ = sum(1 for a, b in zip(alone, held) if a != b)
    print("attached_over_holder: %d of %d pixels differ from the signpost unattached" % (differ, len(alone)))
    if differ:
        ps.fail("the attached signpost is not drawn over its crate as it is unattached")
    print("attached_over_holder session passed")


def main():
    if len(sys.argv) != 4:
        ps.fail(__doc__)
    program, sample, session = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    {"end_screen_held": session_end_screen_held, "pond_exit_held": session_pond_exit_held,
     "volume_kept": session_volume_kept, "attached_over_holder": session_attached_over_holder}[session](
        program, sample)


if __name__ == "__main__":
    main()
