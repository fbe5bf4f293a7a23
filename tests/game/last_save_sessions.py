#!/usr/bin/env python3
"""Where a death comes back to, what the hot keys do in a conversation and what the status line shows,
through the real program in the display given by DISPLAY, driven with XTest as play_session.py does.

    last_save_sessions.py PROGRAM SAMPLE_DIR SESSION

SESSION "key_then_death": a game started on a saved cottage whose hedgehog has one hit point left: the
stone saves as it passes, Ctrl+S saves again at the hump, out of the stone's reach, and an ant's bite
ends the life. The
hedgehog comes back where Ctrl+S saved, and save.cfg still holds that place: the stone, which the
hedgehog does not come back beside, writes nothing over it.
SESSION "key_then_death_next_level": the same cottage with its stone moved beside the hedgehog at the
exit: the stone saves, the hedgehog walks into the stairway, Ctrl+S saves there, and the stairway's ant
ends the life. The hedgehog comes back in the stairway where Ctrl+S saved, and save.cfg holds the
stairway, not the cottage's stone.
SESSION "gone_on_death": the title offers the saved cottage (a hedgehog with one hit point by the ants);
walking left to the stone goes on from it, and an ant's bite ends the life before any save: the game
fades and comes back in the cottage where the save put the hedgehog, not on the title.
SESSION "conversation_keys": while the cottage's signpost talks, F11 writes the screenshot, and F11,
Ctrl+M, Ctrl+P, Ctrl+F and Ctrl+W each leave the page as it is (no answers come up) and the level the
cottage; Return then reads the conversation on to its answers as before.
SESSION "status_line": the test level's hedgehog falls out of it, and its hit points below zero are drawn
00 (both places of the number alike), never a lone digit; Ctrl+W to a level without a hedgehog (the
cellar, from the cottage) shows its title and no heart and no hit points.
SESSION "unreadable_save": a save cut short in a folder of a long name is told on the title in a player's
words ("The saved game cannot be read: line 4 of ... is damaged."), broken into lines shown whole, and in
the log with the parser's words.
SESSION "failed_stone_save": in a copy of the sample whose Test Ground has a save stone on the way from the
hedgehog to the pit, and whose save.cfg is a folder (every save fails): the stone's save is told on screen
and in the log, and makes its save point all the same: the fall into the pit brings the hedgehog back at
the stone, not at the level's start.
SESSION "jump_then_death": gone on from the saved stairway on the title, Ctrl+S saves further on, Ctrl+W
leads to the Test Ground, whose hedgehog falls out of it: the death comes back to the stairway where
Ctrl+S saved, not to the title."""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import play_session  # noqa: E402
from play_session import Game, count_pixels, fail, level_attr, near, player_of, write_png  # noqa: E402


def cottage_save(sample, hedgehog_x, stone_x=None):
    """A saved game of the cottage as it starts, its hedgehog moved to hedgehog_x with one hit point left
    (and its save stone moved to stone_x when given)."""
    with open(os.path.join(sample, "data", "level", "to-the-cottage.cfg")) as f:
        text = f.read()
    text, n = re.subn(r'(\[character\]\ntype="quillby_playable"\n)x="\d+"\n',
                      r'\1x="%d"\nhitpoints="1"\n' % hedgehog_x, text)
    if n != 1:
        fail("the cottage has no hedgehog to move")
    if stone_x is not None:
        text, n = re.subn(r'(\[character\]\ntype="save_stone"\n)x="\d+"\n', r'\1x="%d"\n' % stone_x, text)
        if n != 1:
            fail("the cottage has no save stone to move")
    return text


def saved(game):
    """The level id and the hedgehog's x that save.cfg holds now."""
    with open(os.path.join(game.userdata, "save.cfg")) as f:
        text = f.read()
    return level_attr(text, "id"), int(player_of(text)["x"])


def stand(game, timeout=20):
    """Ctrl+S until a save is written (the hedgehog stands): (level id, x)."""
    end = time.time() + timeout
    while time.time() < end:
        name, _, p, text = game.look()
        if text is not None:
            return name, int(p["x"])
        time.sleep(0.2)
    fail("the hedgehog never stood to be saved")


def walk_until(game, key, test, what, timeout=30):
    """Holds the key until test(look()) holds; the look presses Ctrl+S, which saves where it stands."""
    game.hold(key, True)
    end = time.time() + timeout
    try:
        while True:
            found = game.look()
            if test(found):
                return found
            if time.time() > end:
                fail(what + ": " + str(found[:3]))
    finally:
        game.hold(key, False)


def hit_points_read(game):
    """What the status line's hit points read: "down" for 00 (its two places drawn alike), "up" for a
    number above zero (both places lit, unlike), None while neither shows (the fade between lives)."""
    rows = game.grab(h=40)
    places = [place_pixels(rows, b) for b in HP_PLACES]
    lit = [sum(sum(r) for r in p) >= 20 for p in places]
    if not all(lit):
        return None
    return "down" if places[0] == places[1] else "up"


def wait_for_death_and_return(game, key, jump=True, timeout=60):
    """Holds the key, walking (and, with jump, now and then jumping) into an ant, without pressing Ctrl+S
    (which would save the live hedgehog), until the hit points read 00; then lets go, and waits for the
    game to come back: the hit points whole again."""
    # The sign of the last save goes first.
    end = time.time() + 15
    while play_session.white_in_middle(game) > 0 and time.time() < end:
        time.sleep(0.2)
    game.hold(key, True)
    end = time.time() + timeout
    jump_at = time.time() + 1
    try:
        while hit_points_read(game) != "down":
            if time.time() > end:
                fail("the hedgehog never lost its last hit point")
            if not game.alive():
                fail("the program ended:\n" + game.output()[-3000:])
            if jump and time.time() > jump_at:
                game.hold("a", True)
                time.sleep(0.3)
                game.hold("a", False)
                jump_at = time.time() + 1.5
            time.sleep(0.02)
    finally:
        game.hold(key, False)
        game.hold("a", False)
    # The view darkens as the game fades out of the life ended: the darkest of the band across its middle.
    end = time.time() + 20
    darkest = 255
    while hit_points_read(game) != "up":
        if time.time() > end:
            fail("the game did not come back after the death")
        band = game.grab(top=280, h=320)[280:]
        darkest = min(darkest, sum(sum(c) for row in band for c in row[::8]) // (3 * len(band) * 100))
    # What the stone beside the place come back to would do, it has done by now.
    time.sleep(2.5)
    return darkest


def go_on_from_the_title(game):
    """Once the title offers the save, walks left to its stone, which goes on from the save."""
    play_session.wait_for_title(game, offer=True)
    game.hold("Left", True)
    end = time.time() + 30
    box = play_session.TITLE_NAME_BOX
    while play_session.white_pixels(game.grab(top=box[1], h=box[3]), box) >= 100:
        if time.time() > end:
            fail("walking left to the stone did not leave the title")
        time.sleep(0.05)
    game.hold("Left", False)


def close(game, what):
    game.close_window()
    rc = game.wait_exit()
    if rc != 0:
        fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
    print(what + " session passed")


# The cottage's stone and where the hedgehog starts from in these saves, left of it.
STONE_X = 320
START_X = 150


def session_key_then_death(program, sample):
    game = Game(program, sample, ["--level", "save.cfg"], files={"save.cfg": cottage_save(sample, START_X)})
    try:
        game.find_window()
        # Past the stone, which saves, to the hump, out of the stone's reach, standing still: Ctrl+S
        # saves there.
        walk_until(game, "Right", lambda f: f[0] == "to-the-cottage.cfg" and f[2] and int(f[2]["x"]) >= 360,
                   "the hedgehog did not walk past the stone")
        time.sleep(0.5)
        name, x = stand(game)
        print("Ctrl+S in %s at x %d" % (name, x))
        if saved(game) != (name, x):
            fail("save.cfg does not hold the place Ctrl+S saved: " + str(saved(game)))
        wait_for_death_and_return(game, "Right")
        held = saved(game)
        back = game.look()
        print("after the death: save.cfg holds %s; the hedgehog is back in %s at x %s" %
              (held, back[0], back[2] and back[2]["x"]))
        if held != (name, x):
            fail("after the death save.cfg holds %s, not the place Ctrl+S saved (%s at x %d)" % (held, name, x))
        if back[0] != name or abs(int(back[2]["x"]) - x) > 60:
            fail("the death did not come back where Ctrl+S saved (x %d): %s" % (x, back[:3]))
        close(game, "key_then_death")
    finally:
        game.close()


def session_key_then_death_next_level(program, sample):
    text = cottage_save(sample, 2300, stone_x=2330)
    game = Game(program, sample, ["--level", "save.cfg"], files={"save.cfg": text})
    try:
        game.find_window()
        # Beside the stone at the start, which saves; then through the exit into the stairway.
        end = time.time() + 30
        while open(os.path.join(game.userdata, "save.cfg")).read() == text:
            if time.time() > end:
                fail("the stone beside the hedgehog did not save")
            time.sleep(0.2)
        print("the stone saved: " + str(saved(game)))
        walk_until(game, "Right", lambda f: f[0] == "stairway-to-the-sky.cfg",
                   "the hedgehog did not walk into the stairway")
        name, x = stand(game)
        print("Ctrl+S in %s at x %d" % (name, x))
        if name != "stairway-to-the-sky.cfg" or saved(game) != (name, x):
            fail("Ctrl+S did not save the stairway: " + str(saved(game)))
        # Walking on into the ant on the ground (a jump would land on it and stamp it out).
        wait_for_death_and_return(game, "Right", jump=False)
        held = saved(game)
        back = game.look()
        print("after the death: save.cfg holds %s; the hedgehog is back in %s at x %s" %
              (held, back[0], back[2] and back[2]["x"]))
        if held != (name, x):
            fail("after the death save.cfg holds %s, not the stairway Ctrl+S saved (x %d)" % (held, x))
        if back[0] != name or abs(int(back[2]["x"]) - x) > 60:
            fail("the death did not come back to the stairway where Ctrl+S saved (x %d): %s" % (x, back[:3]))
        close(game, "key_then_death_next_level")
    finally:
        game.close()


def session_gone_on_death(program, sample):
    text = cottage_save(sample, 500)
    game = Game(program, sample, [], files={"save.cfg": text})
    try:
        game.find_window()
        go_on_from_the_title(game)
        # The cottage's title is written over it as it comes in: gone before the walk into the ants.
        darkest = wait_for_death_and_return(game, "Right")
        name, _, p, _ = game.look()
        print("after the death: %s, the hedgehog at x %s; the view went down to %d in the fade" %
              (name, p and p.get("x"), darkest))
        if name != "to-the-cottage.cfg":
            fail("a death in the game gone on from the save led to %s, not back to the save" % name)
        if darkest > 40:
            fail("the game did not fade out of the life ended: the view's middle no darker than %d" % darkest)
        if abs(int(p["x"]) - 500) > 80:
            fail("the death did not come back where the save put the hedgehog (x 500): x %s" % p["x"])
        close(game, "gone_on_death")
    finally:
        game.close()


def session_conversation_keys(program, sample):
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        if level_attr(game.save(timeout=60), "id") != "to-the-cottage.cfg":
            fail("the game did not start on to-the-cottage.cfg")
        game.key("Up")
        pane, gold = play_session.SPEECH_PANE, play_session.is_gold
        play_session.wait_for(game, lambda r: count_pixels(r, pane, lambda c: near(c, play_session.SPEECH_FILL))
                              > 10000, "Up beside the signpost drew no speech box")
        game.key("Return")
        play_session.wait_for(game, lambda r: count_pixels(r, pane, gold) > 300, "the greeting is not written")
        page, before = None, -1
        while page != before:
            before, page = page, count_pixels(game.grab(top=340), pane, gold)
            time.sleep(0.3)
        window = (480, 350, 660, 480)
        shot = os.path.join(game.userdata, "screenshot.png")
        for key in ("F11", "m", "p", "f", "w"):
            if key == "F11":
                game.key("F11")
            else:
                game.key(key, "Control_L")
            if key == "F11":
                end = time.time() + 10
                while not os.path.exists(shot):
                    if time.time() > end:
                        fail("F11 in the conversation wrote no screenshot")
                    time.sleep(0.1)
            time.sleep(0.6)
            rows = game.grab(top=340)
            now = count_pixels(rows, pane, gold)
            answers = count_pixels(rows, window, lambda c: near(c, play_session.SPEECH_FILL))
            label = key if key == "F11" else "Ctrl+" + key.upper()
            print("%s in the conversation: %d pixels of the page's text (%d before), %d of an answer window" %
                  (label, now, page, answers))
            if now != page or answers > 8000:
                fail("%s was taken as a key of the conversation: the page went on" % label)
        if not game.alive():
            fail("the program ended:\n" + game.output()[-3000:])
        # Return reads on to the question, whose answer lights the sign: the cottage still.
        play_session.read_on_to_the_answers(
            game, lambda rows: count_pixels(rows, window, lambda c: near(c, play_session.SPEECH_FILL)) > 8000,
            pane, gold)
        time.sleep(0.5)
        game.key("Return")
        text = game.save(timeout=60)
        if level_attr(text, "id") != "to-the-cottage.cfg":
            fail("the conversation's level changed: " + str(level_attr(text, "id")))
        sign = play_session.character_of(text, "signpost")
        if sign is None or sign.get("current_frame") != "lit":
            fail("the answer did not light the signpost: " + str(sign))
        close(game, "conversation_keys")
    finally:
        game.close()


# The two places of the hit points' number in the status line (draw_number at 92,14, 18 pixels a place),
# and what tells its pale gold digits from the dark scene behind them.
HP_PLACES = ((92, 12, 110, 32), (110, 12, 128, 32))


def is_digit(c):
    return c[0] > 150 and c[1] > 150


def place_pixels(rows, box):
    x1, y1, x2, y2 = box
    return [tuple(is_digit(rows[y][x]) for x in range(x1, x2)) for y in range(y1, y2)]


def session_status_line(program, sample):
    game = Game(program, sample, ["--level", "test.cfg"])
    try:
        game.find_window()
        # Down below zero, out of the level: the line Ctrl+S prints tells the hit points.
        end = time.time() + 60
        while True:
            name, _, p, _ = game.look(timeout=60)
            if p and int(p["hitpoints"]) < 0:
                break
            if time.time() > end:
                fail("the hedgehog never fell below zero hit points: " + str(p))
        hp = int(p["hitpoints"])
        # The number rolls to its new value: read once two pictures of it are alike.
        shots = [place_pixels(game.grab(h=40), b) for b in HP_PLACES]
        for _ in range(20):
            time.sleep(0.1)
            now = [place_pixels(game.grab(h=40), b) for b in HP_PLACES]
            if now == shots:
                break
            shots = now
        lit = [sum(sum(r) for r in place) for place in shots]
        print("%d hit points: %d and %d lit pixels in the number's places" % (hp, lit[0], lit[1]))
        if os.environ.get("PLAY_DEBUG"):
            rows = game.grab()
            write_png("/tmp/status-line-below-zero.png", 800, 600, [[bytes(c) for c in row] for row in rows])
        if lit[0] < 20 or shots[0] != shots[1]:
            fail("%d hit points are not drawn 00: %d and %d lit pixels in the two places" % (hp, lit[0], lit[1]))
        game.close_window()
        if game.wait_exit() != 0:
            fail("closing the window did not end the program with 0")
    finally:
        game.close()

    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        game.save(timeout=60)
        heart = lambda r: count_pixels(r, play_session.STATUS_HEART, lambda c: near(c, play_session.HEART, 40))
        number = lambda r: sum(count_pixels(r, b, is_digit) for b in HP_PLACES)
        rows = play_session.wait_for(game, lambda r: heart(r) >= 30, "the cottage shows no heart", 30)
        print("the cottage: %d heart pixels, %d of the hit points" % (heart(rows), number(rows)))
        for _ in range(5):
            game.key("w", "Control_L")
            name, _, _ = game.state(timeout=30)
            if name != "to-the-cottage.cfg":
                break
        if name != "cottage-cellar.cfg":
            fail("Ctrl+W did not lead from the cottage to the cellar: " + str(name))
        time.sleep(1.0)
        rows = game.grab()
        name_pixels = count_pixels(rows, play_session.STATUS_NAME, lambda c: sum(c) > 600)
        print("the cellar: %d heart pixels, %d of the hit points, %d of its name" %
              (heart(rows), number(rows), name_pixels))
        if heart(rows) > 0 or number(rows) > 0:
            fail("the cellar, which has no hedgehog, shows a heart or hit points")
        if name_pixels < 50:
            fail("the cellar's status line does not show its name")
        close(game, "status_line")
    finally:
        game.close()


def message_lines(rows, top=78, bottom=180):
    """The lines of the shown messages at the top left of the view (light text on a dark band): the first
    and last row of each."""
    return play_session.text_lines(rows, top, bottom, lambda row: sum(1 for c in row[0:800] if min(c) > 180) >= 3)


def session_unreadable_save(program, sample):
    # A save in a folder of a long name, as a player's home may be: the message cannot be one line.
    base = tempfile.mkdtemp(prefix="quillby-play-")
    userdata = os.path.join(base, "a-rather-long-folder-name-for-the-saved-games-of-this-player", "userdata")
    text = "[level]\nid=\"to-the-cottage.cfg\"\ntitle=\"Cut\"\n[tile_map\nx=\"0\"\n"
    game = Game(program, sample, [], files={"save.cfg": text}, userdata=userdata)
    try:
        game.find_window()
        rows = play_session.wait_for_title(game, offer=False)
        path = os.path.join(userdata, "save.cfg")
        told = "The saved game cannot be read: line 4 of %s is damaged." % path
        # Broken as the game breaks a message, at most 90 characters a line (the long path cut), and
        # above the title's name.
        shown = message_lines(rows, bottom=180)
        print("the title tells it in %d lines (%s): %d characters" % (len(shown), shown, len(told)))
        if os.environ.get("PLAY_DEBUG"):
            write_png("/tmp/unreadable-save-title.png", 800, 600, [[bytes(c) for c in row] for row in rows])
        if "COULD NOT LOAD SAVED GAME save.cfg: %s line 4: " % path not in game.output():
            fail("the log does not tell the save's file and line:\n" + game.output()[-3000:])
        if len(shown) < (len(told) + 89) // 90:
            fail("the title does not tell the unreadable save whole: %d lines for %d characters" %
                 (len(shown), len(told)))
        close(game, "unreadable_save")
    finally:
        game.close()
        shutil.rmtree(base, ignore_errors=True)


# Where the Test Ground's copy puts its hedgehog and its save stone, both right of the pit (x 352 to 447).
GROUND_START_X = 600
GROUND_STONE_X = 470


def stone_ground(sample):
    """A copy of the sample whose Test Ground has its hedgehog on the ground right of the pit and a save
    stone between the two; the copy's folder."""
    copy = tempfile.mkdtemp(prefix="quillby-sample-")
    shutil.copytree(sample, copy, dirs_exist_ok=True)
    shutil.rmtree(os.path.join(copy, "userdata"), ignore_errors=True)
    path = os.path.join(copy, "data", "level", "test.cfg")
    with open(path) as f:
        text = f.read()
    text, n = re.subn(r'(\[character\]\ntype="quillby_playable"\n)x="384"\ny="300"\nface_right="yes"\n',
                      r'\1x="%d"\ny="440"\nface_right="no"\n' % GROUND_START_X, text)
    if n != 1:
        fail("the Test Ground has no hedgehog to move")
    stone = '[character]\ntype="save_stone"\nx="%d"\ny="480"\n[/character]\n' % GROUND_STONE_X
    end = text.rindex("[/level]")
    with open(path, "w") as f:
        f.write(text[:end] + stone + text[end:])
    return copy


def session_failed_stone_save(program, sample):
    copy = stone_ground(sample)
    userdata = tempfile.mkdtemp(prefix="quillby-play-")
    # Every save fails: the file's place is taken by a folder.
    os.makedirs(os.path.join(userdata, "save.cfg"))
    game = Game(program, copy, ["--level", "test.cfg"], userdata=userdata)
    try:
        game.find_window()
        failed = "COULD NOT SAVE GAME TO " + os.path.join(userdata, "save.cfg")
        time.sleep(2)
        game.hold("Left", True)
        end = time.time() + 30
        sign = 0
        try:
            while failed not in game.output():
                if time.time() > end:
                    fail("passing the stone told no failed save:\n" + game.output()[-3000:])
                time.sleep(0.02)
            sign = play_session.white_in_middle(game)
        finally:
            game.hold("Left", False)
        if os.environ.get("PLAY_DEBUG"):
            rows = game.grab()
            write_png("/tmp/failed-stone-save.png", 800, 600, [[bytes(c) for c in row] for row in rows])
        print("the stone's save failed: %d white pixels of its sign across the middle" % sign)
        if sign < 100:
            fail("the failed save is not told on screen")
        wait_for_death_and_return(game, "Left", jump=False)
        # The saves work again: Ctrl+S tells where the hedgehog came back.
        os.rmdir(os.path.join(userdata, "save.cfg"))
        name, _, p, _ = game.look()
        print("after the death: %s, the hedgehog at x %s (the stone at x %d, the start at x %d)" %
              (name, p and p.get("x"), GROUND_STONE_X, GROUND_START_X))
        if name != "test.cfg" or not p or abs(int(p["x"]) - GROUND_STONE_X) > 50:
            fail("the death did not come back to the stone whose save failed: %s at x %s" % (name, p and p.get("x")))
        close(game, "failed_stone_save")
    finally:
        game.close()
        shutil.rmtree(copy, ignore_errors=True)


def session_jump_then_death(program, sample):
    with open(os.path.join(sample, "data", "level", "stairway-to-the-sky.cfg")) as f:
        game = Game(program, sample, [], files={"save.cfg": f.read()})
    try:
        game.find_window()
        go_on_from_the_title(game)
        # On from where the save put the hedgehog (x 64), short of the stairway's ant.
        walk_until(game, "Right", lambda f: f[0] == "stairway-to-the-sky.cfg" and f[2] and int(f[2]["x"]) >= 200,
                   "the hedgehog did not walk on in the stairway")
        time.sleep(0.5)
        name, x = stand(game)
        print("Ctrl+S in %s at x %d" % (name, x))
        if name != "stairway-to-the-sky.cfg":
            fail("the game did not go on in the stairway: " + name)
        game.key("w", "Control_L")
        # The Test Ground's hedgehog starts over its pit and falls out of it at once: its hit points go
        # down, then come back whole with the life the death came back to.
        seen = []
        end = time.time() + 30
        while seen[-1:] != ["up"] or "down" not in seen:
            if time.time() > end:
                fail("no death and return after Ctrl+W: the hit points read %s, the game plays %s" %
                     (seen[-5:], game.look()[0]))
            if not game.alive():
                fail("the program ended:\n" + game.output()[-3000:])
            read = hit_points_read(game)
            if read and read != (seen[-1:] or [None])[0]:
                seen.append(read)
            time.sleep(0.02)
        if os.environ.get("PLAY_DEBUG"):
            rows = game.grab()
            write_png("/tmp/jump-then-death.png", 800, 600, [[bytes(c) for c in row] for row in rows])
        back = game.look()
        print("after the death in the level jumped to: %s, the hedgehog at x %s" % (back[0], back[2] and back[2]["x"]))
        if back[0] != name or not back[2] or abs(int(back[2]["x"]) - x) > 60:
            fail("the death after Ctrl+W did not come back where Ctrl+S saved (%s at x %d): %s" % (name, x, back[:3]))
        close(game, "jump_then_death")
    finally:
        game.close()


def session_two_players_save(program, sample):
    """A save holding a second hedgehog, which would wait for it in a waiting room the game does not
    have, is not offered on the title: the title tells why, as it tells an unreadable save, and the game
    goes on there."""
    text = cottage_save(sample, START_X)
    block = re.search(r'\[character\]\ntype="quillby_playable"\n.*?\[/character\]\n', text, re.S)
    if not block or 'is_human="yes"' not in block.group(0):
        fail("the cottage has no hedgehog to copy")
    text = text.replace(block.group(0), block.group(0) * 2, 1)
    game = Game(program, sample, [], files={"save.cfg": text})
    try:
        game.find_window()
        play_session.wait_for_title(game, offer=False)
        path = os.path.join(game.userdata, "save.cfg")
        told = re.escape("COULD NOT LOAD SAVED GAME save.cfg: %s line " % path) + r"[0-9]+: the saved level holds a second player"
        if not re.search(told, game.output()):
            fail("the log does not tell the second player with the save's file and line:\n" + game.output()[-3000:])
        time.sleep(2)
        if not game.alive():
            fail("the program ended on the title:\n" + game.output()[-3000:])
        close(game, "two_players_save")
    finally:
        game.close()


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    program, sample, session = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    {"key_then_death": session_key_then_death, "key_then_death_next_level": session_key_then_death_next_level,
     "gone_on_death": session_gone_on_death, "conversation_keys": session_conversation_keys,
     "status_line": session_status_line, "unreadable_save": session_unreadable_save,
     "failed_stone_save": session_failed_stone_save, "jump_then_death": session_jump_then_death,
     "two_players_save": session_two_players_save}[session](program, sample)


if __name__ == "__main__":
    main()
