#!/usr/bin/env python3
"""A scripted game session: the real program in the display given by DISPLAY, played with XTest.

    play_session.py PROGRAM SAMPLE_DIR SESSION

SESSION "title": the game starts on the title level, which shows the game's name and waits (its cycle
counter advances in the lines Ctrl+S prints there, saving nothing, and it stays the title); walking right
starts the cottage walk ("id" of the save), F11 writes a screenshot of its earth; the game saved there, "Return to
Titlescreen" shows the title's offer to go on from it, and walking left to the stone goes on from the
saved cycle; a closed window ends the program with 0 and preferences.cfg written.
SESSION "death": started on "test.cfg", the hedgehog falls out of the level, dies, and is back at the
start, with its hit points, in a fresh level; Ctrl+S saves nothing while it falls or is down.
SESSION "pond": started on "pond.cfg", once the level has run 100 cycles F11 writes a screenshot that must
match tests/game/pond-reference.png (each channel within 8, the hedgehog's box left out: it blinks, and the
strip the leaky pipe drips into: its drops move, and the strip across the middle where the level's title
and the saves' sign are written) and show the level's water tint over its own sky and
drops in that strip. To draw the reference again after a deliberate change,
run the session with POND_WRITE_REFERENCE=1 (e.g. `POND_WRITE_REFERENCE=1 tests/with-xvfb.sh python3
tests/game/play_session.py build/quillby sample pond`), look at the picture, and commit it.
SESSION "walk": started on "to-the-cottage.cfg", Right held and the jump key pressed now and then carry
the hedgehog over the ants, out of the pit and onto the cellar, through the portal into the stairway.
SESSION "dialog": started on "to-the-cottage.cfg", the hedgehog looks up at the signpost, reads the
conversation through with Return, takes the first answer, and the signpost is lit afterwards while the
level plays on.
SESSION "pause": started on "to-the-cottage.cfg", Escape opens the pause menu and Escape resumes play on
the same level; the music slider pulled to its left end and "Return to Titlescreen" lead to the title
level; "Exit Game" ends the program with 0 and preferences.cfg holds the music volume 0.
SESSION "speech": started on "to-the-cottage.cfg", the level shows the default GUI script's status layer
(the heart, the hit points, the level's name); the signpost's conversation is drawn in the GUI art (the
framed box at the bottom of the view, its gold text, the tail over it, then the answer window with the
cursor at the chosen answer), read from the window's pixels while the conversation holds the frames.
SESSION "controls": started on "to-the-cottage.cfg", the pause menu's "Controls..." rebinds jump from A
to J; back in play J makes the hedgehog jump and A no longer does.
SESSION "save_sign": started on "to-the-cottage.cfg", Ctrl+S shows "Game saved" across the middle of the
view, and the sign goes again.
SESSION "saved_game": from the title to the cottage, where every quick Ctrl+S saves; back on the title
Ctrl+S, slow and quick, keeps the save and says so; the stone goes on in the cottage where it was saved.
SESSION "broken_save": a save cut short, and one naming an unknown object type, are not offered on the
title, which tells why with the file and line; "--level save.cfg" ends with that data error.
SESSION "neighbour": in a copy of the sample with pond.cfg cut short, the long meadow plays on; walking
out of its exit tells the pond's parse error with its file and line, and the meadow plays on.
SESSION "broken_preload": with the stairway cut short, the cottage, which preloads it, entered from the
title plays on; its portal to the stairway tells the stairway's fault, and the cottage plays on.
SESSION "broken_portal": with the cottage naming an unknown object type, the title's portal to it tells
the cottage's file and line, and the title plays on.
SESSION "no_player_save": Ctrl+S in the cellar Ctrl+W leads to from the cottage keeps the cottage's save
(whose writing removed a gone writer's temporary file); a save without a player is not offered.
SESSION "dying_jump": Ctrl+W while the hedgehog is down shows the title, and the death stays behind.
SESSION "falling_save": Ctrl+W from the stairway into the test level, whose hedgehog falls: Ctrl+S
saves nothing there and the stairway's save stays.
SESSION "kept_keys": the keys preferences.cfg binds are read at the start and written back at exit.
SESSION "held_values": in a copy of the sample whose pond holds objects setting, every cycle, velocities,
accelerations, positions, the cycle count, the camera's shake and the level's dimensions far past what the
engine computes in, the pond plays on and each held value is told once, with the object's file; then a save
whose values lie past their bounds (the level's cycle and dimensions, the hedgehog's velocity) plays on from
"--level save.cfg", the hedgehog flung out and back at every death, and tells each of them once.
SESSION "unsaveable_values": in a copy of the sample whose pond holds an object naming, every cycle, a
variable, a tmp, a global and a tag with a blank, and keeping a mapping() and a command in variables, the
pond plays on and saves, each name left out and each such value written null and told once with the
object's type, and the save plays on read back.
SESSION "deep_values": in a copy of the sample whose pond holds an object that nests a list 300 levels
deeper each cycle and writes it with str(), the list is held at 1,000 deep and told once, the pond plays on
and saves, the save plays on read back whole, and closing the window ends the program with 0.

User data lives in a temporary directory. Keys go through XTest, so SDL sees real key and modifier
state. Waits poll the files the game writes, never the wall clock alone."""

import ctypes
import ctypes.util
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

CAPTION = b"Quillby Special version OS4 1.2.21 (Linux build)"

xlib = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
xlib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
# Windows come and go while the tree is searched (the loading screen's, SDL's own): an error about
# one that has gone is no reason to stop.
X_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
X_ERROR_HANDLER = X_ERROR_HANDLER_TYPE(lambda d, e: 0)
xlib.XSetErrorHandler.argtypes = [X_ERROR_HANDLER_TYPE]
xlib.XSetErrorHandler.restype = ctypes.c_void_p
xlib.XSetErrorHandler(X_ERROR_HANDLER)
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]



class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
xlib.XFree.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def fail(message):
    print("play session: " + message, file=sys.stderr)
    sys.exit(1)


# What the game prints when Ctrl+S keeps the saved game as it is: the level, its cycle, where the
# player is and its hit points (when the level has one), and the sign shown.
NOT_SAVED = re.compile(r"^NOT SAVED: (\S+), cycle (\d+)(?:, the player at (-?\d+),(-?\d+) with (-?\d+) hit points)?: "
                       r"(.*)$", re.M)


class Game:
    def __init__(self, program, sample_dir, args, files=None, userdata=None, file_size_limit=None, wrap=None):
        """files: user data files (name: text) in place before the program starts; userdata: the folder
        for them (one in a copy of the sample, which the game reads its preferences from), else a new
        temporary one. file_size_limit: the most bytes the program may write to a file (RLIMIT_FSIZE, as
        "ulimit -f" sets it), set once its window has opened, as a disk fills while the program runs: a
        sanitizer's runtime writes files of its own at the start (ThreadSanitizer's is 512 KB), which
        no limit meant for the program's saves should reach. Its output then goes through a pipe, which
        the limit does not reach, to the log. wrap: a command the program runs under (a tracer)."""
        self.userdata = userdata or tempfile.mkdtemp(prefix="quillby-play-")
        os.makedirs(self.userdata, exist_ok=True)
        for name, text in (files or {}).items():
            with open(os.path.join(self.userdata, name), "w") as f:
                f.write(text)
        self.log = open(os.path.join(self.userdata, "..", os.path.basename(self.userdata) + ".log"), "w")
        command = (wrap or []) + [program, "--no-tests", "--config-path=" + self.userdata] + args
        self.copier = None
        self.file_size_limit = file_size_limit
        if file_size_limit is None:
            self.proc = subprocess.Popen(command, cwd=sample_dir, stdout=self.log, stderr=subprocess.STDOUT)
        else:
            self.proc = subprocess.Popen(command, cwd=sample_dir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

            def copy():
                for line in iter(self.proc.stdout.readline, b""):
                    self.log.write(line.decode(errors="replace"))
                    self.log.flush()

            self.copier = threading.Thread(target=copy, daemon=True)
            self.copier.start()
        self.display = xlib.XOpenDisplay(None)
        if not self.display:
            fail("no X display")
        self.window = None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.copier:
            self.copier.join(5)
        self.log.close()
        shutil.rmtree(self.userdata, ignore_errors=True)

    def output(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def alive(self):
        return self.proc.poll() is None

    def find_window(self, timeout=60):
        end = time.time() + timeout
        root = xlib.XDefaultRootWindow(self.display)
        while time.time() < end:
            if not self.alive():
                fail("the program ended before its window opened:\n" + self.output())
            r, p = ctypes.c_ulong(), ctypes.c_ulong()
            children = ctypes.POINTER(ctypes.c_ulong)()
            n = ctypes.c_uint()
            if xlib.XQueryTree(self.display, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children),
                               ctypes.byref(n)):
                for i in range(n.value):
                    name = ctypes.c_char_p()
                    if xlib.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value == CAPTION:
                        self.window = children[i]
                        if self.file_size_limit is not None:
                            hard = resource.prlimit(self.proc.pid, resource.RLIMIT_FSIZE)[1]
                            resource.prlimit(self.proc.pid, resource.RLIMIT_FSIZE, (self.file_size_limit, hard))
                        return
            time.sleep(0.2)
        fail("the window never opened")

    def key(self, name, modifier=None):
        """Presses and releases a key, with a modifier held around it."""
        # The pointer rests in the window, whose keyboard focus follows it.
        xtst.XTestFakeMotionEvent(self.display, -1, 100, 100, 0)
        codes = []
        if modifier:
            codes.append(xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(modifier.encode())))
        codes.append(xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(name.encode())))
        for c in codes:
            xtst.XTestFakeKeyEvent(self.display, c, 1, 0)
            xlib.XSync(self.display, 0)
            time.sleep(0.05)
        for c in reversed(codes):
            xtst.XTestFakeKeyEvent(self.display, c, 0, 0)
            xlib.XSync(self.display, 0)
            time.sleep(0.05)

    def quick_key(self, name, modifier):
        """The modifier and the key pressed and let go of at once, as a practised hand does: all four
        events reach the game before it reads any of them."""
        xtst.XTestFakeMotionEvent(self.display, -1, 100, 100, 0)
        m = xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(modifier.encode()))
        k = xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(name.encode()))
        for code, down in ((m, 1), (k, 1), (k, 0), (m, 0)):
            xtst.XTestFakeKeyEvent(self.display, code, down, 0)
        xlib.XSync(self.display, 0)

    def move(self, x, y):
        """The pointer to window pixel (x, y)."""
        root = xlib.XDefaultRootWindow(self.display)
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        xlib.XTranslateCoordinates(self.display, self.window, root, x, y, ctypes.byref(rx), ctypes.byref(ry),
                                   ctypes.byref(child))
        xtst.XTestFakeMotionEvent(self.display, -1, rx.value, ry.value, 0)
        xlib.XSync(self.display, 0)
        time.sleep(0.1)

    def button(self, down):
        xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        xlib.XSync(self.display, 0)
        time.sleep(0.1)

    def click(self, x, y):
        self.move(x, y)
        self.button(True)
        self.button(False)

    def hold(self, name, down):
        """Presses (down) or releases a key and leaves it so."""
        xtst.XTestFakeMotionEvent(self.display, -1, 100, 100, 0)
        code = xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(name.encode()))
        xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        xlib.XSync(self.display, 0)

    def grab(self, top=0, w=800, h=600):
        """The window's pixels as rows of (r, g, b), read from the X server: unlike F11 this works while a
        modal loop (a conversation) holds the frames. Rows above top are left out (None)."""
        image = xlib.XGetImage(self.display, self.window, 0, top, w, h - top, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            fail("could not read the window's pixels")
        im = image.contents
        if im.bits_per_pixel != 32:
            fail("the window has %d bits a pixel" % im.bits_per_pixel)
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        order = "big" if im.byte_order == 1 else "little"

        def shift(m):
            n = 0
            while m and not m & 1:
                m >>= 1
                n += 1
            return n, m

        (rs, rm), (gs, gm), (bs, bm) = shift(im.red_mask), shift(im.green_mask), shift(im.blue_mask)
        rows = [None] * top
        for y in range(im.height):
            line = data[y * im.bytes_per_line:y * im.bytes_per_line + 4 * im.width]
            row = []
            for x in range(im.width):
                v = int.from_bytes(line[4 * x:4 * x + 4], order)
                row.append(((v >> rs & rm) * 255 // rm, (v >> gs & gm) * 255 // gm, (v >> bs & bm) * 255 // bm))
            rows.append(row)
        xlib.XFree(im.data)
        xlib.XFree(image)
        return rows

    def close_window(self):
        """What a window manager sends when the window's close button is pressed."""
        e = XEvent()
        e.xclient.type = 33  # ClientMessage
        e.xclient.window = self.window
        e.xclient.message_type = xlib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        e.xclient.format = 32
        e.xclient.data[0] = xlib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(self.display, self.window, 0, 0, ctypes.byref(e))
        xlib.XSync(self.display, 0)

    def save(self, timeout=20):
        """Ctrl+S until a new save appears; its text."""
        path = os.path.join(self.userdata, "save.cfg")
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(path):
                os.remove(path)
            self.key("s", "Control_L")
            # A press the game did not see in time (during a transition the
            # modifier is up again when the key is read) is simply repeated.
            for _ in range(6):
                if os.path.exists(path):
                    with open(path) as f:
                        return f.read()
                time.sleep(0.05)
            if not self.alive():
                fail("the program ended:\n" + self.output())
        fail("Ctrl+S wrote no save")

    def save_stamp(self):
        """What tells one save file from the next (a save is renamed into place), or None."""
        try:
            st = os.stat(os.path.join(self.userdata, "save.cfg"))
        except FileNotFoundError:
            return None
        return (st.st_ino, st.st_mtime_ns, st.st_size)

    def state(self, timeout=20, press=None):
        """Ctrl+S until the game answers, leaving any saved game in place: (level id, cycle, the save's
        text), the text None where the level is not saved (the title), whose id and cycle are read from
        the line the game prints then. press makes the key press (a quick one, say)."""
        path = os.path.join(self.userdata, "save.cfg")
        end = time.time() + timeout
        while time.time() < end:
            before, told = self.save_stamp(), len(NOT_SAVED.findall(self.output()))
            (press or (lambda: self.key("s", "Control_L")))()
            for _ in range(10):
                if self.save_stamp() != before:
                    with open(path) as f:
                        text = f.read()
                    return level_attr(text, "id"), int(level_attr(text, "cycle") or 0), text
                found = NOT_SAVED.findall(self.output())
                if len(found) > told:
                    self.not_saved = found[-1]
                    return found[-1][0], int(found[-1][1]), None
                time.sleep(0.05)
            if not self.alive():
                fail("the program ended:\n" + self.output())
        fail("Ctrl+S had no answer")

    def look(self, timeout=20, press=None):
        """Ctrl+S until the game answers: (level id, cycle, the player's attributes or None, the save's text
        or None), the player read from the save or, where Ctrl+S saved nothing, from the line the game
        printed ("x", "y", "hitpoints" and "sign", the sign it showed)."""
        name, cycle, text = self.state(timeout, press)
        if text is not None:
            return name, cycle, player_of(text), text
        _, _, x, y, hp, sign = self.not_saved
        player = {"x": x, "y": y, "hitpoints": hp, "sign": sign} if x else None
        return name, cycle, player, None

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("the program did not end")


def level_attr(text, key):
    """An attribute of the saved level element itself (before its first child)."""
    m = re.search(r'^' + key + r'="([^"]*)"', text.split("[character]")[0], re.M)
    return m.group(1) if m else None


def player_of(text):
    """The attributes of the saved human player."""
    for block in re.findall(r"\[character\](.*?)\[/character\]", text, re.S):
        attrs = dict(re.findall(r'^\s*([a-z_]+)="([^"]*)"', block, re.M))
        if attrs.get("is_human") in ("yes", "true", "1") or attrs.get("type") == "quillby_playable":
            return attrs
    return None


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, w, h, colour = 8, b"", 0, 0, 2
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
            colour = body[9]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    if colour not in (2, 6):
        fail("the screenshot is not 8-bit RGB or RGBA")
    bpp = 3 if colour == 2 else 4
    stride = bpp * w
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(h):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xff
            elif kind == 2:
                line[i] = (line[i] + b) & 0xff
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xff
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xff
        rows.append([bytes(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


def earth_rows(shot, sheet_path):
    """How many rows of 32-pixel tiles of the picture, from x 32 to 736, are the sheet's cell "03"
    (plain earth, 16 pixels at (48, 0)) scaled to twice its size. Colours may differ by the
    window's 16-bit depth."""
    sw, sh, sheet = read_png(sheet_path)
    cell = [[sheet[y // 2][48 + x // 2] for x in range(32)] for y in range(32)]

    def close(a, b):
        return all(abs(p - q) <= 8 for p, q in zip(a, b))

    def block_is_cell(x0, y0):
        return all(close(shot[y0 + y][x0 + x], cell[y][x]) for y in range(0, 32, 3) for x in range(0, 32, 3))

    h = len(shot)
    rows = 0
    for y0 in range(0, h - 31):
        if all(block_is_cell(x0, y0) for x0 in range(32, 737, 32)):
            rows += 1
    return rows


# The title on an 800 by 600 view: the game's name (white with a dark rim, over the hills, below the
# lines of the messages the game tells and above the signs it shows in the middle), the caption that
# offers the saved game, left of the middle, over the trees, and the note over "Start anew" that the next
# save replaces the saved game (titlescreen.cfg places them).
TITLE_NAME_BOX = (200, 180, 600, 260)
TITLE_GO_ON_BOX = (20, 385, 340, 410)
TITLE_REPLACES_BOX = (500, 346, 800, 366)


def white_pixels(rows, box):
    return count_pixels(rows, box, lambda c: c == (255, 255, 255))


def walk_off_the_title(game):
    """Right held until the game is out of the title, a minute at most: the level then played and its
    saved text."""
    game.hold("Right", True)
    try:
        name, _, text = game.state(timeout=60)
        for _ in range(100):
            if name != "titlescreen.cfg":
                break
            time.sleep(0.1)
            name, _, text = game.state(timeout=60)
    finally:
        game.hold("Right", False)
    return name, text


def wait_for_title_name(game):
    """Waits, up to a minute, until the title shows the game's name."""
    deadline = time.time() + 60
    while white_pixels(title_rows(game), TITLE_NAME_BOX) < 2000:
        if time.time() > deadline:
            fail("the title never showed the game's name")
        time.sleep(0.2)


def title_rows(game):
    """F11's picture of the frame being played, 800 by 600, as rows of (r, g, b)."""
    w, h, rows = screenshot(game)
    if (w, h) != (800, 600):
        fail("the screenshot is %dx%d" % (w, h))
    return rows


def session_title(program, sample):
    game = Game(program, sample, [])
    try:
        game.find_window()
        # The saves below come only once the title is drawn: its stone asks whether there is a saved game
        # when it is made, so a Ctrl+S before the level's first cycle would already be offered.
        wait_for_title_name(game)
        rows = title_rows(game)
        before_sign = rows
        name_rows = [y for y in range(340) if any(tuple(rows[y][x]) == (255, 255, 255) for x in range(200, 600))]
        # The title waits for the player: its cycle goes on past four seconds and it is still the title.
        # (Ctrl+S saves nothing there: the game prints which level it kept from the save, and its cycle.)
        saves = []
        while not saves or saves[-1][1] < 200:
            name, cycle, text = game.state(timeout=60)
            if text is not None:
                fail("Ctrl+S on the title wrote a saved game")
            # There is no saved game yet: none is said to be kept.
            if game.not_saved[5] != "Nothing is saved here":
                fail("Ctrl+S on the title without a saved game said: " + game.not_saved[5])
            saves.append((name, cycle))
            if saves[-1][0] != "titlescreen.cfg":
                fail("the title did not wait for the player: " + str(saves))
            if len(saves) > 400:
                fail("the title level's cycle does not advance: " + str(saves[-3:]))
            time.sleep(0.2)
        print("saves:", saves[:3], "...", saves[-3:], len(saves))
        # The sign that says so shows in the middle, clear of the name's rows: its white is what the
        # title had not before.
        game.key("s", "Control_L")
        time.sleep(0.3)
        rows = title_rows(game)
        sign_rows = [y for y in range(340) if any(tuple(rows[y][x]) == (255, 255, 255) and
                                                  tuple(before_sign[y][x]) != (255, 255, 255)
                                                  for x in range(100, 700))]
        print("title: the name in rows %s to %s, the sign in rows %s to %s" %
              (name_rows[:1], name_rows[-1:], sign_rows[:1], sign_rows[-1:]))
        if not sign_rows or not name_rows or sign_rows[0] <= name_rows[-1]:
            fail("the sign on the title runs into the game's name: rows %s, the name's %s to %s" %
                 (sign_rows[:1] + sign_rows[-1:], name_rows[:1], name_rows[-1:]))
        title = [c for (name, c) in saves]
        if any(b <= a for a, b in zip(title, title[1:])):
            fail("the title level's cycle did not advance: " + str(title))
        # Its name is drawn; the saved game is not offered, there was none when it began.
        rows = title_rows(game)
        name, go_on = white_pixels(rows, TITLE_NAME_BOX), white_pixels(rows, TITLE_GO_ON_BOX)
        replaces = white_pixels(rows, TITLE_REPLACES_BOX)
        print("title without a save: %d pixels of the name, %d of the offer to go on, %d of the note that the "
              "next save replaces it" % (name, go_on, replaces))
        if name < 2000:
            fail("the title does not show the game's name: %d white pixels" % name)
        if go_on != 0 or replaces != 0:
            fail("the title offers a saved game before there is one: %d, %d pixels" % (go_on, replaces))

        # Starting anew: right, off the meadow, onto the cottage walk.
        name, text = walk_off_the_title(game)
        if name != "to-the-cottage.cfg" or text is None:
            fail("walking right on the title did not start the cottage walk: " + str(name))

        # The pace the game keeps, for the record (never asserted: the machine is shared).
        t0, c0 = time.time(), int(level_attr(text, "cycle") or 0)
        time.sleep(6)
        saved = game.save()
        t1, c1 = time.time(), int(level_attr(saved, "cycle") or 0)
        if level_attr(saved, "id") != "to-the-cottage.cfg":
            fail("the cottage walk did not go on: " + str(level_attr(saved, "id")))
        if c1 > c0:
            print("frame time over %.1f s: %.2f ms" % (t1 - t0, 1000.0 * (t1 - t0) / (c1 - c0)))
        # The cottage's earth: every tile of a row under the grass is the sheet's plain-earth cell drawn at
        # twice its size.
        matched = earth_rows(title_rows(game), os.path.join(sample, "images", "tiles", "forest.png"))
        if matched < 2:
            fail("the screenshot does not show the cottage's earth tiles (%d rows matched)" % matched)
        print("screenshot: %d tile rows of earth match the sheet cell" % matched)

        # Back to the title through the pause menu: now it offers the game just saved.
        on_title = False
        for _ in range(3):
            # A busy machine may show the menu late: the pair is tried again until the title is there.
            game.key("Escape")
            time.sleep(1.5)
            game.click(*MENU_TITLESCREEN)
            for _ in range(25):
                time.sleep(0.2)
                rows = title_rows(game)
                go_on = white_pixels(rows, TITLE_GO_ON_BOX)
                if white_pixels(rows, TITLE_NAME_BOX) >= 2000 and go_on > 0:
                    on_title = True
                    break
            if on_title:
                break
        replaces = white_pixels(rows, TITLE_REPLACES_BOX)
        print("title with a save: %d pixels of the offer to go on, %d of the note that starting anew replaces it at "
              "the next save" % (go_on, replaces))
        if go_on < 200:
            fail("the title does not offer the saved game: %d pixels of its caption" % go_on)
        if replaces < 200:
            fail("the title does not say that the next save replaces the saved game: %d pixels" % replaces)

        # Going on from it: left, to the stone, until the title is gone (the pace of the frames decides
        # how long the walk takes); the saved cottage walk goes on from its saved cycle.
        game.hold("Left", True)
        for _ in range(100):
            time.sleep(0.2)
            if white_pixels(title_rows(game), TITLE_NAME_BOX) < 100:
                break
        time.sleep(0.5)
        game.hold("Left", False)
        text = game.save()
        cycle = int(level_attr(text, "cycle") or 0)
        print("went on in %s at cycle %d (saved at %d)" % (level_attr(text, "id"), cycle, c1))
        if level_attr(text, "id") != "to-the-cottage.cfg":
            fail("walking left to the stone did not go on from the save: " + str(level_attr(text, "id")))
        if cycle < c1:
            fail("the cottage walk began afresh (cycle %d) instead of going on from the save (%d)" % (cycle, c1))

        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        if not os.path.exists(os.path.join(game.userdata, "preferences.cfg")):
            fail("no preferences.cfg was written")
        print("title session passed")
    finally:
        game.close()


def session_death(program, sample):
    """The hedgehog starts over a pit, falls out of the level and loses its hit points there. While it
    falls and while it is down Ctrl+S saves nothing (a save of it could only be loaded into another
    death) and says why; the game's line tells where it is. The reload comes 30 cycles after the death,
    in a fresh level (its cycle counted from 0 again), with the hedgehog back at its start with full hit
    points; it then falls again."""
    game = Game(program, sample, ["--level", "test.cfg"])
    try:
        game.find_window()
        states, signs = [], set()
        for _ in range(600):
            name, cycle, p, text = game.look(timeout=60)
            if p is None:
                fail("the game tells no player in " + str(name))
            hp, x, y = int(p.get("hitpoints", "4")), int(p.get("x", "0")), int(p.get("y", "0"))
            states.append((cycle, hp, x, y))
            if os.environ.get("PLAY_DEBUG"):
                print(states[-1], p.get("sign"), flush=True)
            if text is not None:
                fail("Ctrl+S saved the hedgehog falling into the pit: " + str(states[-3:]))
            signs.add(p["sign"])
            fell = any(s[3] > states[0][3] + 100 for s in states[:-1])
            if fell and cycle < states[-2][0] and hp == 4 and x == 384 and y < 600:
                print("states:", states[-6:], "signs:", sorted(signs))
                if signs != {"No saving in mid-air", "No saving while down"}:
                    fail("Ctrl+S did not say why it saved nothing: " + str(sorted(signs)))
                game.close_window()
                rc = game.wait_exit()
                if rc != 0:
                    fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
                print("death session passed")
                return
        fail("the hedgehog never died and came back: " + str(states))
    finally:
        game.close()


def write_png(path, w, h, rows):
    raw = b"".join(b"\0" + b"".join(row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


POND_REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pond-reference.png")
# The hedgehog's box standing on the left bank: its stand animation moves on with the cycles.
POND_SKIP = (88, 414, 176, 494)
# Where the leaky pipe's drops fall (its strip, with a pixel more round it for the two-pixel dots), and
# their colour in the air above the pond's surface line.
POND_DRIPS = (454, 330, 506, 536)
POND_DRIP_COLOR = (90, 150, 255)
# The strip the raft goes to and fro in above the pond.
POND_RAFT = (296, 356, 532, 380)
# The strip across the middle of the view where the level's title and the saves' sign are written: overlays
# of their own (the session "save_sign" looks at the sign), not the scene.
POND_CAPTION = (0, 280, 800, 320)
POND_SURFACE_Y = 496
POND_TOLERANCE = 8


def screenshot(game):
    shot = os.path.join(game.userdata, "screenshot.png")
    if os.path.exists(shot):
        os.remove(shot)
    for _ in range(5):
        game.key("F11")
        for _ in range(40):
            if os.path.exists(shot):
                time.sleep(0.3)
                return read_png(shot)
            time.sleep(0.05)
    fail("F11 wrote no screenshot")


def session_pond(program, sample):
    """The pond level: its inline sky and hills, the water's tint with its surface line between the banks,
    and the lid the level's movement script keeps from drifting away, all as in the reference picture."""
    game = Game(program, sample, ["--level", "pond.cfg"])
    try:
        game.find_window()
        while True:
            text = game.save(timeout=60)
            if level_attr(text, "id") != "pond.cfg":
                fail("the game did not start on pond.cfg")
            if int(level_attr(text, "cycle") or 0) >= 100:
                break
            time.sleep(0.2)
        w, h, rows = screenshot(game)
        if (w, h) != (800, 600):
            fail("the screenshot is %dx%d" % (w, h))
        if os.environ.get("POND_WRITE_REFERENCE"):
            write_png(POND_REFERENCE, w, h, rows)
            print("wrote " + POND_REFERENCE)
        rw, rh, ref = read_png(POND_REFERENCE)
        if (rw, rh) != (w, h):
            fail("the reference is %dx%d" % (rw, rh))
        def masked(x, y):
            return any(x1 <= x < x2 and y1 <= y < y2
                       for x1, y1, x2, y2 in (POND_SKIP, POND_DRIPS, POND_RAFT, POND_CAPTION))

        bad = []
        for y in range(h):
            for x in range(w):
                if masked(x, y):
                    continue
                if any(abs(p - q) > POND_TOLERANCE for p, q in zip(rows[y][x], ref[y][x])):
                    bad.append((x, y))
        if bad:
            xs, ys = [p[0] for p in bad], [p[1] for p in bad]
            fail("%d pixels differ from the reference, within %d,%d to %d,%d; first at %s: %s, reference %s" %
                 (len(bad), min(xs), min(ys), max(xs), max(ys), bad[0], tuple(rows[bad[0][1]][bad[0][0]]),
                  tuple(ref[bad[0][1]][bad[0][0]])))
        # What the reference must show in the first place: the sky at the top, the water's surface line,
        # and in the pond the ground colour under the water's tint, unlike the same colour above it.
        sky = tuple(rows[5][400])
        if any(abs(p - q) > POND_TOLERANCE for p, q in zip(sky, (0x7f, 0xb2, 0xe0))):
            fail("no sky at the top: %s" % (sky,))
        under, beside = tuple(rows[540][420]), tuple(rows[460][420])
        print("pond: sky %s, above the water %s, in the water %s" % (sky, beside, under))
        if max(abs(p - q) for p, q in zip(under, beside)) <= POND_TOLERANCE:
            fail("no water tint in the pond: %s against %s" % (under, beside))
        if tuple(rows[496][420]) != (255, 255, 255):
            fail("no surface line on the pond: %s" % (tuple(rows[496][420]),))
        # The hedgehog stands on the bank: its brown body fills the rows just above the grass line (it
        # blinks, so it is left out of the comparison and looked for here).
        x1, y1, x2, y2 = POND_SKIP
        body = sum(1 for y in range(460, 478) for x in range(x1, x2)
                   if rows[y][x][0] > rows[y][x][2] + 40)
        print("pond: %d hedgehog pixels just above the bank" % body)
        if body < 40:
            fail("the hedgehog does not stand on the bank: %d of its pixels above the grass" % body)
        # The drops: left out of the comparison, so counted here. Some dozens fall at any time; a handful
        # is enough to tell that they are drawn.
        x1, y1, x2, y2 = POND_DRIPS
        drops = sum(1 for y in range(y1, POND_SURFACE_Y) for x in range(x1, x2)
                    if all(abs(p - q) <= POND_TOLERANCE for p, q in zip(rows[y][x], POND_DRIP_COLOR)))
        print("pond: %d drop pixels under the pipe" % drops)
        if drops < 8:
            fail("no drops under the leaky pipe: %d pixels of %s" % (drops, POND_DRIP_COLOR))
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("pond session passed")
    finally:
        game.close()


def session_walk(program, sample):
    """The cottage walk as a player who has read nothing plays it: Right held all the way and the jump
    key (A) pressed now and then, over the ants, out of the pit and up onto the cellar the lever brings,
    until the portal at its end leads to the stairway."""
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        if level_attr(game.save(timeout=60), "id") != "to-the-cottage.cfg":
            fail("the game did not start on to-the-cottage.cfg")
        game.hold("Right", True)
        seen = []
        end = time.time() + 120
        while time.time() < end:
            for _ in range(3):
                game.key("a")
                time.sleep(0.3)
            game.hold("Right", False)
            text = game.save()
            game.hold("Right", True)
            player = player_of(text) or {}
            seen.append((level_attr(text, "id"), player.get("x"), player.get("hitpoints")))
            if seen[-1][0] == "stairway-to-the-sky.cfg":
                break
        game.hold("Right", False)
        print("walk:", seen)
        if not seen or seen[-1][0] != "stairway-to-the-sky.cfg":
            fail("the walk did not reach the stairway: " + str(seen[-5:]))
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("walk session passed")
    finally:
        game.close()


def text_lines(rows, top, bottom, lit, least_height=5):
    """The lines of text between rows top and bottom: rows where lit(row) holds, run together, the first
    and last row of each run at least least_height rows tall."""
    on = [lit(rows[y]) for y in range(top, bottom)]
    lines, start = [], None
    for y, row_lit in enumerate(on + [False]):
        if row_lit and start is None:
            start = y
        elif not row_lit and start is not None:
            if y - start >= least_height:
                lines.append((top + start, top + y - 1))
            start = None
    return lines


def white_in_middle(game):
    """The white pixels of the band across the middle of the view, where the scene's title and the save's
    sign are written."""
    rows = game.grab(top=280, h=320)
    return sum(1 for row in rows[280:] for (r, g, b) in row if r > 240 and g > 240 and b > 240)


def session_save_sign(program, sample):
    """Ctrl+S tells the player the game was saved: "Game saved" in white across the middle of the view,
    read from the window's pixels right after the save was written, and gone again a few seconds later."""
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        # The level's own title goes first.
        end = time.time() + 30
        while white_in_middle(game) > 0:
            if time.time() > end:
                fail("the middle of the view never cleared: %d white pixels" % white_in_middle(game))
            time.sleep(0.3)
        game.save(timeout=60)
        shown = white_in_middle(game)
        if shown < 50:
            fail("no sign of the save on screen: %d white pixels" % shown)
        end = time.time() + 15
        while white_in_middle(game) > 0:
            if time.time() > end:
                fail("the sign of the save stayed on screen")
            time.sleep(0.3)
        print("save sign: %d white pixels, then gone" % shown)
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("save_sign session passed")
    finally:
        game.close()


def wait_for_title(game, offer, timeout=60, must=True):
    """Until the title shows the game's name, with the offer to go on from the save when offer is set:
    the picture, or None when it did not come in time and need not."""
    end = time.time() + timeout
    while True:
        rows = title_rows(game)
        if white_pixels(rows, TITLE_NAME_BOX) >= 2000 and (white_pixels(rows, TITLE_GO_ON_BOX) > 200) == offer:
            return rows
        if time.time() > end:
            if not must:
                return None
            fail("the title never showed its name%s" % (" and the offer to go on" if offer else ""))
        time.sleep(0.2)


# Where starting anew puts the hedgehog on the cottage walk (the title's portal).
COTTAGE_START_X = 64


def session_saved_game(program, sample):
    """The saved game kept whole: from the title, starting anew leads to the cottage, where every quick
    Ctrl+S (both keys let go of at once) saves; back on the title through the pause menu, Ctrl+S, slowly
    and quickly, keeps the saved game as it is and says so across the middle of the view; walking left
    to the stone goes on in the cottage where the game was saved."""
    game = Game(program, sample, [])
    try:
        game.find_window()
        wait_for_title(game, offer=False)
        name, text = walk_off_the_title(game)
        if name != "to-the-cottage.cfg":
            fail("starting anew did not lead to the cottage: " + str(name))

        # A few steps along, where a new cottage walk does not start; then ten quick presses, ten saves.
        game.hold("Right", True)
        time.sleep(1.2)
        game.hold("Right", False)
        time.sleep(0.5)
        saved = 0
        for i in range(10):
            name, cycle, text = game.state(timeout=3, press=lambda: game.quick_key("s", "Control_L"))
            if text is None or name != "to-the-cottage.cfg":
                fail("quick Ctrl+S number %d in the cottage did not save: %s" % (i + 1, name))
            saved += 1
        saved_text = text
        saved_x, saved_cycle = int(player_of(text)["x"]), cycle
        print("cottage: %d quick saves of %d, the last at x %d, cycle %d" % (saved, 10, saved_x, saved_cycle))

        # To the title through the pause menu; it offers the save.
        for _ in range(3):
            game.key("Escape")
            time.sleep(1.5)
            game.click(*MENU_TITLESCREEN)
            if wait_for_title(game, offer=True, timeout=8, must=False):
                break
        else:
            fail("the pause menu did not lead to the title")
        path = os.path.join(game.userdata, "save.cfg")
        for how, press in (("slow", None), ("quick", lambda: game.quick_key("s", "Control_L"))):
            # The sign of the press before goes first.
            end = time.time() + 15
            while white_in_middle(game) > 0 and time.time() < end:
                time.sleep(0.3)
            quiet = white_in_middle(game)
            name, cycle, text = game.state(press=press)
            # The line comes when the key is read, the sign with the next frame drawn: it is waited for.
            shown = white_in_middle(game)
            end = time.time() + 5
            while shown < quiet + 50 and time.time() < end:
                time.sleep(0.05)
                shown = white_in_middle(game)
            with open(path) as f:
                now = f.read()
            print("%s Ctrl+S on the title: %s cycle %d not saved, %d white pixels in the middle (%d before)" %
                  (how, name, cycle, shown, quiet))
            if text is not None or now != saved_text:
                fail("%s Ctrl+S on the title wrote over the saved game" % how)
            if name != "titlescreen.cfg":
                fail("%s Ctrl+S was not on the title: %s" % (how, name))
            if shown < quiet + 50:
                fail("%s Ctrl+S on the title said nothing on screen: %d white pixels" % (how, shown))

        # Going on from the save: Left is let go of as soon as the title is gone (read from the window,
        # which is quicker than F11), so that the hedgehog walks on little in the cottage.
        game.hold("Left", True)
        end = time.time() + 30
        while white_pixels(game.grab(top=TITLE_NAME_BOX[1], h=TITLE_NAME_BOX[3]), TITLE_NAME_BOX) >= 100:
            if time.time() > end:
                fail("walking left to the stone did not leave the title")
            time.sleep(0.05)
        game.hold("Left", False)
        time.sleep(0.5)
        name, cycle, text = game.state()
        if name != "to-the-cottage.cfg" or text is None:
            fail("walking left to the stone did not go on in the cottage: " + str(name))
        x = int(player_of(text)["x"])
        print("went on in %s at x %d, cycle %d" % (name, x, cycle))
        if cycle < saved_cycle or abs(x - saved_x) > 80 or x < COTTAGE_START_X + 100:
            fail("the cottage did not go on from the save (x %d, cycle %d; saved at x %d, cycle %d)" %
                 (x, cycle, saved_x, saved_cycle))
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("saved_game session passed")
    finally:
        game.close()


# Saved games that cannot be played, and the line of each that tells why.
BROKEN_SAVES = {
    "cut short": ("[level]\nid=\"to-the-cottage.cfg\"\ntitle=\"Cut\"\n[tile_map\nx=\"0\"\n", 4),
    "unknown type": ("[level]\nid=\"to-the-cottage.cfg\"\n[character]\ntype=\"no_such_type\"\nx=\"10\"\n"
                     "y=\"10\"\n[/character]\n[/level]\n", 4),
}
# Where the game's shown messages begin, left of the title's name (their light text on a dark band).
MESSAGE_BOX = (5, 80, 195, 98)


def session_broken_save(program, sample):
    """A saved game that cannot be played (cut short, or naming an object type the game does not have)
    is not offered on the title, which tells why with the file and line, on screen and in the log; the
    hedgehog walking to the stone stays on the title, and the file is left as it was. Started with
    "--level save.cfg", the game ends saying the same, and the preferences are written."""
    for kind, (text, line) in sorted(BROKEN_SAVES.items()):
        game = Game(program, sample, [], files={"save.cfg": text})
        try:
            game.find_window()
            rows = wait_for_title(game, offer=False)
            if os.environ.get("PLAY_DEBUG"):
                write_png("/tmp/broken-save-%s.png" % kind.replace(" ", "-"), 800, 600, rows)
            told = count_pixels(rows, MESSAGE_BOX, lambda c: min(c) > 180)
            where = os.path.join(game.userdata, "save.cfg") + " line %d" % line
            print("%s: %d white pixels of the message on the title" % (kind, told))
            if told < 30:
                fail("%s: the title does not tell that the save cannot be read" % kind)
            if "COULD NOT LOAD SAVED GAME save.cfg: " + where not in game.output():
                fail("%s: the log does not name %s:\n%s" % (kind, where, game.output()[-3000:]))
            game.hold("Left", True)
            time.sleep(4)
            game.hold("Left", False)
            name, _, saved = game.state()
            if name != "titlescreen.cfg" or saved is not None:
                fail("%s: walking to the stone left the title for %s" % (kind, name))
            with open(os.path.join(game.userdata, "save.cfg")) as f:
                if f.read() != text:
                    fail("%s: the save file was changed" % kind)
            game.close_window()
            rc = game.wait_exit()
            if rc != 0:
                fail("%s: closing the window ended the program with %d:\n%s" % (kind, rc, game.output()[-3000:]))
        finally:
            game.close()

        game = Game(program, sample, ["--level", "save.cfg"], files={"save.cfg": text})
        try:
            rc = game.wait_exit(60)
            out = game.output()
            where = os.path.join(game.userdata, "save.cfg") + " line %d" % line
            print("%s, --level save.cfg: ended with %d: %s" % (kind, rc, out.strip().splitlines()[-1]))
            if rc != 1 or "DATA ERROR: " + where not in out:
                fail("%s: --level save.cfg did not end with the data error at %s:\n%s" % (kind, where, out[-3000:]))
            if not os.path.exists(os.path.join(game.userdata, "preferences.cfg")):
                fail("%s: --level save.cfg wrote no preferences" % kind)
        finally:
            game.close()
    print("broken_save session passed")


def session_compiled(program, sample):
    """SAMPLE_DIR here is a copy of the sample both compilers wrote their data into without a display
    (tests/program_tests.cmake): started with "--compiled" on "to-the-cottage.cfg", the level plays, the
    hedgehog walks right while Right is held, closing the window ends the program with 0, and nothing
    said it could not load a picture, a tile or an object."""
    game = Game(program, sample, ["--compiled", "--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        first = game.save(timeout=60)
        if level_attr(first, "id") != "to-the-cottage.cfg":
            fail("the game did not start on to-the-cottage.cfg")
        start = int((player_of(first) or {}).get("x", "0"))
        game.hold("Right", True)
        time.sleep(1.5)
        game.hold("Right", False)
        text = game.save()
        moved = int((player_of(text) or {}).get("x", "0")) - start
        cycles = int(level_attr(text, "cycle") or 0) - int(level_attr(first, "cycle") or 0)
        print("compiled: %d cycles, the hedgehog %d pixels right" % (cycles, moved))
        if cycles <= 0 or moved <= 0:
            fail("the compiled level did not play: %d cycles, %d pixels" % (cycles, moved))
        game.close_window()
        rc = game.wait_exit()
        out = game.output()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, out[-3000:]))
        bad = [line for line in out.splitlines() if re.search(r"could not|COULD NOT|ASSERT|ERROR", line)]
        if bad:
            fail("the compiled data did not load whole:\n" + "\n".join(bad[:20]))
        print("compiled session passed")
    finally:
        game.close()


# Where the messages the game tells the player are written: from the left edge under the status layer,
# light text on a darkened strip (the title's name, white, lies right of it).
MESSAGE_BOX = (0, 78, 190, 140)


def message_pixels(game):
    """The pixels of the told messages' text: light in every channel, which the skies and hills of the
    sample's scenes there are not."""
    x1, y1, x2, y2 = MESSAGE_BOX
    rows = game.grab(top=y1, h=y2)
    return sum(1 for row in rows[y1:y2] for (r, g, b) in row[x1:x2] if min(r, g, b) >= 150)


def broken_sample(sample, level, breaker):
    """A copy of the sample, without its user data, whose level file is broken by breaker (text to text)."""
    copy = tempfile.mkdtemp(prefix="quillby-sample-")
    shutil.copytree(sample, copy, dirs_exist_ok=True)
    shutil.rmtree(os.path.join(copy, "userdata"), ignore_errors=True)
    path = os.path.join(copy, "data", "level", level)
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(breaker(text))
    return copy


def cut_in_half(text):
    return text[:len(text) // 2]


def wait_until_told(game, pattern, timeout, keep_going=None):
    """Plays on (keep_going is called between looks) until the program's output holds the pattern; fails
    when the program ends first. The output."""
    end = time.time() + timeout
    while time.time() < end:
        if not game.alive():
            fail("the program ended instead of telling the broken level:\n" + game.output()[-3000:])
        out = game.output()
        if re.search(pattern, out):
            return out
        if keep_going:
            keep_going()
        else:
            time.sleep(0.5)
    fail("the broken level was never told (%s):\n%s" % (pattern, game.output()[-3000:]))


def told_and_played_on(game, level, pattern, seconds=3):
    """The broken level is told on screen, the program lives on for some seconds, and its window closes
    with 0."""
    shown = message_pixels(game)
    print("told: %d pixels of the message on screen" % shown)
    if shown < 200:
        fail("the broken level is not told on screen: %d pixels of text" % shown)
    if not re.search(r"COULD NOT LOAD LEVEL " + re.escape(level) + ": .*" + pattern, game.output()):
        fail("standard error does not name the level at fault:\n" + game.output()[-3000:])
    time.sleep(seconds)
    if not game.alive():
        fail("the program ended after telling the broken level:\n" + game.output()[-3000:])
    game.close_window()
    rc = game.wait_exit()
    if rc != 0:
        fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))


def plays_on(game, level_id, seconds):
    """Saves once a second for so many seconds: each save must be of the level, a later cycle each time.
    The cycles saved."""
    cycles = []
    for _ in range(seconds):
        time.sleep(1)
        text = game.save(timeout=60)
        if level_attr(text, "id") != level_id:
            fail("%s is not being played: %s" % (level_id, level_attr(text, "id")))
        cycles.append(int(level_attr(text, "cycle") or 0))
    if any(b <= a for a, b in zip(cycles, cycles[1:])):
        fail("%s did not play on: %s" % (level_id, cycles))
    return cycles


def session_neighbour(program, sample):
    """A neighbour level whose file is cut short does not end the level being played: the long meadow
    plays on while the pond, its neighbour, waits unreadable; walking out of the meadow's exit tells the
    pond's parse error with its file and line, on screen and on standard error, and the hedgehog goes on
    in the meadow with its hit points, held inside it by the exit that leads nowhere."""
    copy = broken_sample(sample, "pond.cfg", cut_in_half)
    game = None
    try:
        game = Game(program, copy, ["--level", "long-meadow.cfg"])
        game.find_window()
        cycles = plays_on(game, "long-meadow.cfg", 8)
        if message_pixels(game) != 0:
            fail("a message is on screen before the hedgehog went anywhere")
        game.hold("Right", True)
        try:
            out = wait_until_told(game, r"data/level/pond\.cfg line \d+", 120)
            # On against the exit for a while: it holds the hedgehog.
            time.sleep(3)
            text = game.save()
        finally:
            game.hold("Right", False)
        player = player_of(text) or {}
        print("neighbour: the meadow played %d cycles; then: %s; the hedgehog at x %s with HP %s" %
              (cycles[-1], out.strip().splitlines()[-1], player.get("x"), player.get("hitpoints")))
        if level_attr(text, "id") != "long-meadow.cfg" or int(level_attr(text, "cycle") or 0) <= cycles[-1]:
            fail("the meadow is not played on after the broken pond: " + str(level_attr(text, "id")))
        if not player or int(player.get("x", "0")) > 1919 or int(player.get("hitpoints", "0")) <= 0:
            fail("the hedgehog did not stay in the meadow with its hit points: " + str(player))
        # Told with the level and line that name the pond (the exit to it), as well as the pond's own fault.
        told_and_played_on(game, "pond.cfg", r"ERROR PARSING LEVEL ZML: data/level/pond\.cfg line \d+")
        if not re.search(r"COULD NOT LOAD LEVEL pond\.cfg: named at data/level/long-meadow\.cfg line 77, ",
                         game.output()):
            fail("the level naming the broken pond is not told:\n" + game.output()[-3000:])
        print("neighbour session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def walk_on(game):
    """One stretch of the cottage walk: Right held, the jump key now and then (as session_walk does)."""
    game.hold("Right", True)
    for _ in range(3):
        game.key("a")
        time.sleep(0.3)


def session_broken_preload(program, sample):
    """The cottage names the stairway among its preloads; with the stairway cut short, the cottage entered
    from the title plays on past the preload, which tells nothing, and the stairway's fault is told, with
    its file and line, only when the hedgehog walks through the cottage's portal to it, after which the
    cottage goes on."""
    copy = broken_sample(sample, "stairway-to-the-sky.cfg", cut_in_half)
    game = None
    try:
        game = Game(program, copy, [])
        game.find_window()
        wait_for_title_name(game)
        # Right, off the title's meadow, into the cottage (saves on the title, if it makes any, are the
        # title's and are passed over).
        name, _ = walk_off_the_title(game)
        if name != "to-the-cottage.cfg":
            fail("walking right on the title did not enter the cottage: " + str(name))
        cycles = plays_on(game, "to-the-cottage.cfg", 5)
        if "stairway" in game.output() or message_pixels(game) != 0:
            fail("the stairway was told before the hedgehog went there:\n" + game.output()[-3000:])
        try:
            wait_until_told(game, r"data/level/stairway-to-the-sky\.cfg line \d+", 150, lambda: walk_on(game))
        finally:
            game.hold("Right", False)
        time.sleep(1)
        text = game.save()
        player = player_of(text) or {}
        print("preload: the cottage played past cycle %d; the hedgehog at x %s with HP %s" %
              (cycles[-1], player.get("x"), player.get("hitpoints")))
        if level_attr(text, "id") != "to-the-cottage.cfg" or not player:
            fail("the hedgehog is not in the cottage after the broken stairway: " + str(level_attr(text, "id")))
        told_and_played_on(game, "stairway-to-the-sky.cfg",
                           r"ERROR PARSING LEVEL ZML: data/level/stairway-to-the-sky\.cfg line \d+")
        print("broken_preload session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def session_broken_portal(program, sample):
    """The title's portal leads to the cottage, which here names an object type the game does not have:
    walking right on the title tells the cottage's fault with its file and the line of the type, below the
    line that tells the empty saved game, all above the game's name, and the title goes on (its name
    still drawn)."""
    def unknown_type(text):
        return text.replace('type="ant_black"', 'type="no_such_type"', 1)

    copy = broken_sample(sample, "to-the-cottage.cfg", unknown_type)
    game = None
    try:
        with open(os.path.join(copy, "data", "level", "to-the-cottage.cfg")) as f:
            line = next(n for n, l in enumerate(f, 1) if 'type="no_such_type"' in l)
        # An empty save, told on the title too: the lines of both stand above the name.
        game = Game(program, copy, [], files={"save.cfg": ""})
        game.find_window()
        wait_for_title_name(game)
        rows = title_rows(game)
        name_rows = [y for y in range(370) if any(tuple(rows[y][x]) == (255, 255, 255) for x in range(200, 600))]
        game.hold("Right", True)
        try:
            pattern = r"data/level/to-the-cottage\.cfg line %d: Could not find file for object 'no_such_type'" % line
            wait_until_told(game, pattern, 60)
            time.sleep(1)
        finally:
            game.hold("Right", False)
        rows = title_rows(game)
        name = white_pixels(rows, TITLE_NAME_BOX)
        # The told lines' light text, left of the name and above the captions, must end above the name.
        told_rows = [y for y in range(60, 370) if any(min(rows[y][x]) >= 150 for x in range(0, 200))]
        print("portal: told in rows %s to %s; %d pixels of the title's name, in rows %d to %d" %
              (told_rows[:1], told_rows[-1:], name, name_rows[0], name_rows[-1]))
        if name < 2000:
            fail("the title is not played on after the broken cottage: %d pixels of its name" % name)
        # On against the closed exit for a while: the hedgehog stays at the meadow's end, not walking out
        # of the level and falling back to the start.
        game.hold("Right", True)
        try:
            time.sleep(4)
            _, _, player, _ = game.look()
        finally:
            game.hold("Right", False)
        print("portal: the hedgehog at x %s after walking on against the closed exit" % (player or {}).get("x"))
        if not player or int(player["x"]) < 600 or int(player["x"]) > 800:
            fail("the hedgehog did not stay at the closed exit: " + str(player))
        if not told_rows or told_rows[-1] >= name_rows[0]:
            fail("the told level error runs into the game's name: its text down to row %s, the name from row %d" %
                 (told_rows[-1:], name_rows[0]))
        told_and_played_on(game, "to-the-cottage.cfg", pattern)
        print("broken_portal session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


# Every cycle, far past what the engine computes in: each is held and told once for the type.
WILD_SETS = [("velocity_x", "set(velocity_x, 2147483647)"), ("accel_y", "set(accel_y, 2147483647)"),
             ("gravity_shift", "set(gravity_shift, 2147483647)"), ("cycle", "set(cycle, 2147483647)"),
             ("y", "set(y, -2147483648)"), ("platform_motion_x", "set(platform_motion_x, 2147483647)")]
SHAKE_KEYS = ["shake_screen x_offset", "shake_screen y_offset", "shake_screen x_velocity",
              "shake_screen y_velocity"]
def prop_type(type_id, on_process):
    """The text of a prop type (a crate's picture) whose "process" handler is on_process."""
    return """[custom_object]
id="%s"
[editor_info]
category="props"
[/editor_info]
on_process="%s"
[animation]
id="normal"
image="objects/crate.png"
rect="0,32,31,39"
[/animation]
[/custom_object]
""" % (type_id, on_process)


WILD_TYPE = prop_type("wild", "[%s, shake_screen(2147483647, 2147483647, 2147483647, 2147483647), "
                      "set(level.dimensions, [-2147483648, -2147483648, 2147483647, 2147483647])]" %
                      ", ".join(f for _, f in WILD_SETS))


def told_once(out, what, pattern):
    """The pattern is in the output exactly once."""
    n = len(re.findall(pattern, out))
    print("%s: told %d times" % (what, n))
    if n != 1:
        fail("%s is told %d times, not once:\n%s" % (what, n, out[-3000:]))


def pond_with_prop(sample, type_id, type_text, xs):
    """A copy of the sample with a prop type of its own (data/objects/props/TYPE_ID.cfg), placed in the
    pond, always active, at each x of xs."""
    placed = "".join('[character]\ntype="%s"\nx="%d"\ny="100"\nalways_active="yes"\n[/character]\n' %
                     (type_id, x) for x in xs)
    copy = broken_sample(sample, "pond.cfg", lambda t: t.replace("[/level]", placed + "[/level]"))
    with open(os.path.join(copy, "data", "objects", "props", type_id + ".cfg"), "w") as f:
        f.write(type_text)
    return copy


def session_held_values(program, sample):
    """Values set past what the engine computes in are held: the pond plays on, and each is told once."""
    copy = pond_with_prop(sample, "wild", WILD_TYPE, (200, 500))
    game = None
    try:
        game = Game(program, copy, ["--level", "pond.cfg"])
        game.find_window()
        cycles = plays_on(game, "pond.cfg", 12)
        out = game.output()
        where = re.escape("data/objects/props/wild.cfg: ")
        for key, _ in WILD_SETS:
            told_once(out, key, where + re.escape(key) + "=-?[0-9]+ set by a formula lies outside ")
        for key in SHAKE_KEYS:
            told_once(out, key, where + re.escape(key) + "=2147483647 set by a formula lies outside ")
        told_once(out, "dimensions", r"level pond\.cfg: dimensions=\[-2147483648, .* set by a formula lies outside ")
        print("held_values: the pond played %d cycles" % cycles[-1])
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)

    # A save of values past their bounds: read again and again as the level starts and plays, each is said
    # once.
    with open(os.path.join(sample, "data", "level", "pond.cfg")) as f:
        text = f.read()
    text = text.replace('id="pond.cfg"\n', 'id="pond.cfg"\ncycle="2147483647"\n', 1)
    text = text.replace('dimensions="0,0,799,599"', 'dimensions="-2147483648,0,799,599"', 1)
    # The hedgehog, flung out of the level by its velocity, dies: each death reads the save again.
    text = text.replace('label="quillby"\n', 'label="quillby"\nvelocity_x="2147483647"\n', 1)
    game = Game(program, sample, ["--level", "save.cfg"], files={"save.cfg": text})
    try:
        game.find_window()
        time.sleep(12)
        if not game.alive():
            fail("the saved game ended:\n" + game.output()[-3000:])
        out = game.output()
        save = re.escape(os.path.join(game.userdata, "save.cfg")) + " line [0-9]+: "
        for key, value in (("cycle", "2147483647"), ("dimensions", "-2147483648,0,799,599"),
                           ("velocity_x", "2147483647")):
            told_once(out, "saved " + key, save + key + '="' + value + '" lies outside ')
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
    finally:
        game.close()
    print("held_values session passed")


# Each cycle wraps the list in itself 300 levels deeper (about 44,000 deep once ended the game when it
# was written out, by str() or a save, and when it was freed), and writes it with str().
DEEP_WRAP = 300
DEEP_TYPE = prop_type("deep", "[set(vars.h, %s), set(vars.s, str(vars.h) != '')]" %
                      ("[" * DEEP_WRAP + "vars.h, cycle" + "]" * DEEP_WRAP))


def closes_with_zero(game):
    """Closing the window ends the program with 0."""
    game.close_window()
    rc = game.wait_exit()
    if rc != 0:
        fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))


def session_deep_values(program, sample):
    """A list a formula nests deeper each cycle is held to the depth a value may have, told once: the
    pond plays on and saves, the save reads back whole, and closing the window ends the program with 0
    and writes the preferences."""
    copy = pond_with_prop(sample, "deep", DEEP_TYPE, (300,))
    game = None
    try:
        game = Game(program, copy, ["--level", "pond.cfg"])
        game.find_window()
        cycles = plays_on(game, "pond.cfg", 8)
        if cycles[-1] * DEEP_WRAP < 50000:
            fail("the list grew only %d levels" % (cycles[-1] * DEEP_WRAP))
        text = game.save(timeout=60)
        told_once(game.output(), "the held depth", re.escape("ERROR: data/objects/props/deep.cfg line ") +
                  "[0-9]+" + re.escape(": a list or map nested more than 1000 deep: what lies deeper is null there"))
        print("deep_values: the pond played %d cycles" % cycles[-1])
        closes_with_zero(game)
        if not os.path.exists(os.path.join(game.userdata, "preferences.cfg")):
            fail("the preferences were not written at the end")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)
    # The save goes on whole: its deep list is read as the value it was, not dropped by the formula reader.
    def read_whole(game):
        time.sleep(5)
        if not game.alive():
            fail("the saved game ended:\n" + game.output()[-3000:])
        if "nested more than 1000 levels deep" in game.output():
            fail("the saved list was not read back:\n" + game.output()[-3000:])

    save_goes_on(program, sample, "deep", DEEP_TYPE, text, read_whole)
    print("deep_values session passed")


def save_goes_on(program, sample, type_id, type_text, text, check):
    """The save's text played with "--level save.cfg" in a copy of the sample holding the prop type: check
    (given the game) passes, and closing the window ends the program with 0."""
    copy = pond_with_prop(sample, type_id, type_text, ())
    game = Game(program, copy, ["--level", "save.cfg"], files={"save.cfg": text})
    try:
        game.find_window()
        check(game)
        closes_with_zero(game)
    finally:
        game.close()
        shutil.rmtree(copy, ignore_errors=True)


# Every cycle names variables and a tag as no save can (tmp's and globals' are never saved) and keeps in
# variables a mapping() and a command, which no save can write.
UNSAVEABLE_TYPE = prop_type("unsaveable", "[set_var('a b', 1), set(tmp, 'a b', 1), set(globals, 'a b', 1), "
                            "set(tags, ['fine', 'enemy type']), set(vars.m, mapping('k', 1)), "
                            "set(vars.c, set(x, 1)), set(vars.kept, cycle)]")


def session_unsaveable_values(program, sample):
    """Names and values a save cannot hold end nothing: the pond plays on and saves again and again, each
    left out or written null and told once with the object's type, and the save plays on read back."""
    copy = pond_with_prop(sample, "unsaveable", UNSAVEABLE_TYPE, (300,))
    game = None
    try:
        game = Game(program, copy, ["--level", "pond.cfg"])
        game.find_window()
        cycles = plays_on(game, "pond.cfg", 4)
        text = game.save(timeout=60)
        out = game.output()
        moth = re.escape("ERROR: the object of type 'unsaveable': ")
        left_out = re.escape(" is not one a save can hold (letters, digits and '_' only): it is left out\n")
        told_once(out, "the variable 'a b'", moth + re.escape("the variable name 'a b'") + left_out)
        told_once(out, "the tag 'enemy type'", moth + re.escape("the tag name 'enemy type'") + left_out)
        for name in ("c", "m"):
            told_once(out, "the variable '%s'" % name, moth + re.escape("the variable '%s' holds an object a save "
                                                                        "cannot write: null() is written for it\n" % name))
        if "a b" in text or "enemy type" in text:
            fail("the save holds a name it cannot read back:\n" + text[-3000:])
        saved = character_of(text, "unsaveable")
        if not saved:
            fail("the save holds no unsaveable object:\n" + text[-3000:])
        for name in ("c", "m"):
            if not re.search(r"\n\s*%s=\"null\(\)\"\n" % name, text):
                fail("the save does not write %s as null:\n%s" % (name, text[-3000:]))
        if not re.search(r"\n\s*kept=\"[1-9][0-9]*\"\n", text):
            fail("the save lost the variable it can write:\n" + text[-3000:])
        print("unsaveable_values: the pond played %d cycles" % cycles[-1])
        closes_with_zero(game)
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)
    save_goes_on(program, sample, "unsaveable", UNSAVEABLE_TYPE, text, lambda game: plays_on(game, "pond.cfg", 3))
    print("unsaveable_values session passed")


def character_of(text, type_id):
    """The attributes of the first saved object of a type."""
    for block in re.findall(r"\[character\](.*?)\[/character\]", text, re.S):
        attrs = dict(re.findall(r'^\s*([a-z_]+)="([^"]*)"', block, re.M))
        if attrs.get("type") == type_id:
            return attrs
    return None


def session_dialog(program, sample):
    """Up beside the signpost starts its conversation; Return reads each page and confirms the answer
    selected first ("Yes please"), whose commands light the sign. Saving works again afterwards, so the
    modal loop has given the frames back to the level runner."""
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        text = game.save(timeout=60)
        sign = character_of(text, "signpost")
        if sign is None or sign.get("current_frame", "normal") != "normal":
            fail("the cottage level holds no unlit signpost: " + str(sign))
        before = int(level_attr(text, "cycle") or 0)
        game.key("Up")
        for _ in range(8):
            time.sleep(0.5)
            game.key("Return")
        text = game.save(timeout=60)
        sign = character_of(text, "signpost")
        if sign is None or sign.get("current_frame") != "lit":
            fail("the answer did not light the signpost: " + str(sign))
        after = int(level_attr(text, "cycle") or 0)
        if after <= before:
            fail("the level did not play on: cycle %d, then %d" % (before, after))
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("dialog session passed")
    finally:
        game.close()


# The pause menu on an 800 by 600 view: one column 312 wide at (244, 44); the music slider's knob, the
# buttons' centres (gui/pause_game_dialog.cpp lays them out); the music starts at full volume.
MENU_MUSIC_KNOB_AT_FULL = (496, 118)
MENU_RESUME = (400, 281)
MENU_TITLESCREEN = (400, 421)
MENU_EXIT = (400, 491)


def session_pause(program, sample):
    """Escape opens the pause menu and Escape resumes the same level; the music slider dragged to its left
    end, "Return to Titlescreen" goes to the title level; "Exit Game" ends the program with 0 and the
    silenced music is in preferences.cfg."""
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        before = game.save()
        c0 = int(level_attr(before, "cycle") or 0)
        game.key("Escape")
        time.sleep(1.5)
        game.key("Escape")
        time.sleep(0.5)
        after = game.save()
        if level_attr(after, "id") != "to-the-cottage.cfg":
            fail("Escape twice left the cottage: " + str(level_attr(after, "id")))
        if int(level_attr(after, "cycle") or 0) <= c0:
            fail("play did not go on after the menu")

        game.key("Escape")
        time.sleep(1.0)
        # The knob sits where the volume is; grab it and pull it past the track's left end.
        prefs = os.path.join(game.userdata, "preferences.cfg")
        game.move(*MENU_MUSIC_KNOB_AT_FULL)
        game.button(True)
        game.move(250, MENU_MUSIC_KNOB_AT_FULL[1])
        game.button(False)
        game.click(*MENU_TITLESCREEN)
        time.sleep(1.0)
        name, _, _ = game.state(timeout=60)
        if name != "titlescreen.cfg":
            fail("\"Return to Titlescreen\" led to " + str(name))

        game.key("Escape")
        time.sleep(1.0)
        game.click(*MENU_EXIT)
        rc = game.wait_exit()
        if rc != 0:
            fail("\"Exit Game\" ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        if not os.path.exists(prefs):
            fail("no preferences.cfg was written")
        with open(prefs) as f:
            saved = f.read()
        if not re.search(r'^music_volume="0"', saved, re.M):
            fail("the music volume was not saved as 0:\n" + saved)
        print("pause session passed")
    finally:
        game.close()


def near(colour, target, tolerance=POND_TOLERANCE):
    return all(abs(p - q) <= tolerance for p, q in zip(colour, target))


def count_pixels(rows, box, test):
    x1, y1, x2, y2 = box
    return sum(1 for y in range(y1, y2) for x in range(x1, x2) if test(tuple(rows[y][x])))


def is_gold(c):
    """The speech text's colour, (255, 187, 10), on any art."""
    return c[0] > 200 and 120 < c[1] < 230 and c[2] < 60


# The speech box on an 800 by 600 view with the sample's 16 by 16 frame pieces: its pane, the band above it
# where the tail stands, and the fill the game paints the pane with; the answer window's interior.
SPEECH_PANE = (40, 532, 720, 576)
SPEECH_ABOVE = (0, 440, 800, 498)
SPEECH_FILL = (85, 53, 53)
# The sample's status layer: the beating heart at the top left, and the level's name below it.
STATUS_HEART = (10, 8, 60, 44)
STATUS_NAME = (10, 34, 300, 56)
HEART = (220, 40, 60)


def wait_for(game, test, what, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        rows = game.grab()
        if test(rows):
            return rows
        time.sleep(0.2)
    fail(what)


def read_on_to_the_answers(game, answers_shown, pane=SPEECH_PANE, is_text=is_gold, timeout=60):
    """Return pressed whenever a conversation's page is shown whole (its text no longer grows), until
    answers_shown(rows) sees the answer window: with the answers up a Return would take one."""
    end = time.time() + timeout
    before = None
    while True:
        rows = game.grab(top=340)
        if answers_shown(rows):
            return
        if time.time() > end:
            fail("no answer window came up")
        text = count_pixels(rows, pane, is_text)
        if text == before:
            game.key("Return")
            before = None
        else:
            before = text
        time.sleep(0.3)


def session_speech(program, sample):
    """The status layer over the cottage, then the signpost's conversation in the GUI art."""
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        if level_attr(game.save(timeout=60), "id") != "to-the-cottage.cfg":
            fail("the game did not start on to-the-cottage.cfg")
        # The first save can come before the first frame is on screen: the layer is waited for.
        def status_layer(rows):
            return (count_pixels(rows, STATUS_HEART, lambda c: near(c, HEART, 40)),
                    count_pixels(rows, STATUS_NAME, lambda c: sum(c) > 600))
        end = time.time() + 30
        while True:
            rows = game.grab()
            heart, name = status_layer(rows)
            if (heart >= 30 and name >= 100) or time.time() > end:
                break
            time.sleep(0.2)
        print("status layer: %d heart pixels, %d pixels of the level's name" % (heart, name))
        if os.environ.get("PLAY_DEBUG"):
            write_png("/tmp/speech-session-status.png", 800, 600, [[bytes(c) for c in row] for row in rows])
        if heart < 30 or name < 100:
            fail("the cottage shows no status layer: %d heart pixels, %d of the name" % (heart, name))

        game.key("Up")

        def box_shown(r):
            return count_pixels(r, SPEECH_PANE, lambda c: near(c, SPEECH_FILL)) > 10000

        rows = wait_for(game, box_shown, "Up beside the signpost drew no speech box at the bottom of the view")
        # The text comes a letter a cycle: a key shows it all.
        game.key("Return")
        rows = wait_for(game, lambda r: count_pixels(r, SPEECH_PANE, is_gold) > 300,
                        "the greeting is not written in the box")
        fill = count_pixels(rows, SPEECH_PANE, lambda c: near(c, SPEECH_FILL))
        gold = count_pixels(rows, SPEECH_PANE, is_gold)
        # The frame: the row above the pane, under its outline, is neither scene nor fill along the whole
        # width, and the tail stands over the box.
        rim = count_pixels(rows, (40, 502, 720, 504), lambda c: c[0] > 180 and c[1] > 150 and c[2] > 90)
        tail = count_pixels(rows, SPEECH_ABOVE, lambda c: c[0] > 180 and c[1] > 150 and 90 < c[2] < 140)
        print("speech box: %d fill pixels, %d of gold text, %d of the frame's rim, %d of the tail" %
              (fill, gold, rim, tail))
        if rim < 1000:
            fail("the speech box has no frame: %d rim pixels" % rim)
        if tail < 50:
            fail("no tail over the speech box points at the speaker: %d pixels" % tail)
        if os.environ.get("PLAY_DEBUG"):
            write_png("/tmp/speech-session-box.png", 800, 600, [[bytes(c) for c in row] for row in rows])

        # Ctrl+S in the conversation saves the game and leaves the page where it is: Ctrl, pressed first,
        # is no answer of its own.
        page, before = None, -1
        while page != before:
            before, page = page, count_pixels(game.grab(top=340), SPEECH_PANE, is_gold)
            time.sleep(0.3)
        game.save(timeout=60)
        time.sleep(0.5)
        after = count_pixels(game.grab(top=340), SPEECH_PANE, is_gold)
        print("Ctrl+S in the conversation: %d pixels of the page's text before, %d after" % (page, after))
        if after != page:
            fail("Ctrl+S turned the conversation's page: %d pixels of its text, then %d" % (page, after))

        # Two pages more to the question; its answers come in a window with the cursor at the first. Return
        # is pressed only while no answers show and the page is shown whole (its text no longer grows):
        # with the answers up it would take one.
        window = (480, 350, 660, 480)

        def answers_shown(r):
            return count_pixels(r, window, lambda c: near(c, SPEECH_FILL)) > 8000

        read_on_to_the_answers(game, answers_shown)
        # Drawn whole, with the cursor, in the frames after.
        time.sleep(0.5)

        def cursor_at(r, top):
            # The cursor's orange: the sample's cursor tinted with the text's gold.
            return count_pixels(r, (600, top, 680, top + 36), lambda c: c[0] > 200 and 100 < c[1] < 170 and c[2] < 30)

        rows = game.grab(top=340)
        first, second = cursor_at(rows, 376), cursor_at(rows, 426)
        if os.environ.get("PLAY_DEBUG"):
            write_png("/tmp/speech-session-answers.png", 800, 600,
                      [[bytes(c) for c in row] if row else [b"\0\0\0"] * 800 for row in rows])
        print("answers: cursor pixels %d by the first, %d by the second" % (first, second))
        if first < 40 or second > 0:
            fail("the cursor is not at the first answer: %d and %d pixels" % (first, second))
        # Down moves it to the second, Up back to the first, which Return takes.
        game.key("Down")
        time.sleep(0.5)
        rows = game.grab(top=340)
        first, second = cursor_at(rows, 376), cursor_at(rows, 426)
        print("after Down: cursor pixels %d by the first, %d by the second" % (first, second))
        if second < 40 or first > 0:
            fail("Down did not move the cursor to the second answer: %d and %d pixels" % (first, second))
        game.key("Up")
        time.sleep(0.2)
        game.key("Return")
        text = game.save(timeout=60)
        sign = character_of(text, "signpost")
        if sign is None or sign.get("current_frame") != "lit":
            fail("the answer did not light the signpost: " + str(sign))
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("speech session passed")
    finally:
        game.close()


# The controls dialog over the pause menu on an 800 by 600 view (gui/controls_dialog.cpp lays it out).
MENU_CONTROLS = (400, 351)
CONTROLS_JUMP = (320, 369)
CONTROLS_BACK = (400, 449)
# Less than the sample hedgehog's jump (some 140 pixels), more than an ant's bite throws it.
JUMP_HEIGHT = 80


def jump_seen(game, key, seconds=1.5):
    """Whether a press of the key lifts the standing hedgehog higher than an ant's bite would: once it
    stands still (two saves alike), the key is pressed and the saves watched."""
    game.hold(key, False)
    ys = [int(player_of(game.save())["y"])]
    while len(ys) < 2 or ys[-1] != ys[-2]:
        ys.append(int(player_of(game.save())["y"]))
        if len(ys) > 40:
            fail("the hedgehog never stands still: " + str(ys[-5:]))
    start = ys[-1]
    game.hold(key, True)
    time.sleep(0.15)
    game.hold(key, False)
    least = start
    end = time.time() + seconds
    while time.time() < end:
        # In the air nothing is saved: the game's line tells where the hedgehog is.
        least = min(least, int(game.look()[2]["y"]))
    print("%s: y %d, highest %d" % (key, start, least))
    return least <= start - JUMP_HEIGHT


def jumps(game, key, tries=3):
    """A jump seen in one of a few tries: an ant's bite in mid-press may throw the hedgehog first."""
    return any(jump_seen(game, key) for _ in range(tries))


def session_controls(program, sample):
    """"Controls..." rebinds jump from A to J: J jumps, A does not."""
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"])
    try:
        game.find_window()
        if level_attr(game.save(timeout=60), "id") != "to-the-cottage.cfg":
            fail("the game did not start on to-the-cottage.cfg")
        if not jumps(game, "a"):
            fail("A does not make the hedgehog jump to begin with")
        game.key("Escape")
        time.sleep(1.0)
        game.click(*MENU_CONTROLS)
        time.sleep(1.0)
        game.click(*CONTROLS_JUMP)
        time.sleep(0.3)
        game.key("j")
        time.sleep(0.3)
        game.click(*CONTROLS_BACK)
        time.sleep(1.0)
        game.key("Escape")
        time.sleep(1.5)
        if any(jump_seen(game, "a") for _ in range(2)):
            fail("A still makes the hedgehog jump after jump was rebound to J")
        if not jumps(game, "j"):
            fail("J does not make the hedgehog jump after jump was rebound to it")
        game.close_window()
        rc = game.wait_exit()
        if rc != 0:
            fail("closing the window ended the program with %d:\n%s" % (rc, game.output()[-3000:]))
        print("controls session passed")
    finally:
        game.close()


def gone_pid():
    """The id of a process that has ended (and been waited for): no writer of that id is running."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def session_no_player_save(program, sample):
    """In the cottage Ctrl+S saves (and removes the temporary file a save killed while writing left
    beside it); Ctrl+W then leads to the cellar, which has no hedgehog of its own: Ctrl+S there keeps the
    saved game and says so, as the title does. A saved game that holds no player (older runs wrote them)
    is not offered on the title, which tells why with the file and line."""
    stale = "save.cfg.tmp-%d-0" % gone_pid()
    game = Game(program, sample, ["--level", "to-the-cottage.cfg"], files={stale: "[level]\nid=\"cut"})
    try:
        game.find_window()
        good = game.save(timeout=60)
        if level_attr(good, "id") != "to-the-cottage.cfg" or not player_of(good):
            fail("the cottage's save holds no hedgehog")
        if os.path.exists(os.path.join(game.userdata, stale)):
            fail("the save left the temporary file of a writer that is gone: " + stale)
        for _ in range(5):
            game.key("w", "Control_L")
            name, _, text = game.state(timeout=30)
            if name != "to-the-cottage.cfg":
                break
        print("Ctrl+W from the cottage: %s; Ctrl+S there: %s" % (name, game.not_saved[5] if text is None else "saved"))
        if name != "cottage-cellar.cfg":
            fail("Ctrl+W did not lead from the cottage to the cellar: " + str(name))
        with open(os.path.join(game.userdata, "save.cfg")) as f:
            kept = f.read()
        if text is not None or kept != good:
            fail("Ctrl+S in the cellar, which has no hedgehog, wrote over the saved game")
        if game.not_saved[5] != "Nothing is saved here: the saved game is kept":
            fail("Ctrl+S in the cellar did not say the saved game is kept: " + game.not_saved[5])
        game.close_window()
        if game.wait_exit() != 0:
            fail("closing the window did not end the program with 0")
    finally:
        game.close()

    playerless = "[level]\nid=\"cottage-cellar.cfg\"\ntitle=\"The cellar\"\n[/level]\n"
    game = Game(program, sample, [], files={"save.cfg": playerless})
    try:
        game.find_window()
        rows = wait_for_title(game, offer=False)
        told = count_pixels(rows, MESSAGE_BOX, lambda c: min(c) >= 150)
        where = os.path.join(game.userdata, "save.cfg") + " line 2: the saved level has no player to go on with"
        print("a save without a player: %d pixels of the message on the title" % told)
        if "COULD NOT LOAD SAVED GAME save.cfg: " + where not in game.output():
            fail("the log does not tell the save without a player:\n" + game.output()[-3000:])
        if told < 30:
            fail("the title does not tell why the save without a player is not offered")
        game.close_window()
        if game.wait_exit() != 0:
            fail("closing the window did not end the program with 0")
    finally:
        game.close()
    print("no_player_save session passed")


def session_dying_jump(program, sample):
    """Ctrl+W while the hedgehog is dying in the test level shows the next level (the title), and the
    death is left behind with its level: no save point is brought back over the title afterwards."""
    game = Game(program, sample, ["--level", "test.cfg"])
    try:
        game.find_window()
        end = time.time() + 60
        while True:
            name, cycle, p, _ = game.look(timeout=60)
            if p and p.get("sign") == "No saving while down":
                break
            if time.time() > end:
                fail("the hedgehog never went down")
        game.key("w", "Control_L")
        end = time.time() + 20
        while name != "titlescreen.cfg":
            if time.time() > end:
                fail("Ctrl+W did not lead from the dying hedgehog's level to the title: " + str(name))
            name, cycle, _, _ = game.look()
        seen = []
        end = time.time() + 3
        while time.time() < end:
            seen.append(game.look()[0])
        print("down at cycle %d; after Ctrl+W: %s" % (cycle, sorted(set(seen))))
        if set(seen) != {"titlescreen.cfg"}:
            fail("the death went on over the level jumped to: " + str(seen))
        game.close_window()
        if game.wait_exit() != 0:
            fail("closing the window did not end the program with 0")
        print("dying_jump session passed")
    finally:
        game.close()


def session_falling_save(program, sample):
    """Ctrl+W from the stairway leads to the test level, whose hedgehog starts over its pit; Ctrl+S there
    right after, while it falls, saves nothing and says why: the saved game stays the stairway's, which
    the player can go on from."""
    game = Game(program, sample, ["--level", "stairway-to-the-sky.cfg"])
    try:
        game.find_window()
        good = game.save(timeout=60)
        if level_attr(good, "id") != "stairway-to-the-sky.cfg":
            fail("the game did not start on the stairway")
        game.key("w", "Control_L")
        answers = []
        end = time.time() + 20
        while len([a for a in answers if a[0] == "test.cfg"]) < 5:
            if time.time() > end:
                fail("Ctrl+W did not lead from the stairway to the test level: " + str(answers[-3:]))
            name, cycle, p, text = game.look(press=lambda: game.quick_key("s", "Control_L"))
            answers.append((name, cycle, (p or {}).get("sign"), text is not None))
        print("Ctrl+S after Ctrl+W:", answers)
        falling = [a for a in answers if a[0] == "test.cfg"]
        if any(a[3] for a in falling):
            fail("Ctrl+S saved the hedgehog falling into the test level's pit: " + str(falling))
        if falling[0][2] != "No saving in mid-air":
            fail("Ctrl+S in mid-air did not say why it saved nothing: " + str(falling[0]))
        with open(os.path.join(game.userdata, "save.cfg")) as f:
            if f.read() != good:
                fail("the stairway's saved game was written over")
        game.close_window()
        if game.wait_exit() != 0:
            fail("closing the window did not end the program with 0")
        print("falling_save session passed")
    finally:
        game.close()


def session_kept_keys(program, sample):
    """The keys preferences.cfg binds are the game's from the start: with jump on J there, J jumps and A
    does not, and the file keeps J at exit. A key that cannot be read is told with the file and line, and
    its control keeps the default key."""
    copy = tempfile.mkdtemp(prefix="quillby-sample-")
    game = None
    try:
        shutil.copytree(sample, copy, dirs_exist_ok=True)
        userdata = os.path.join(copy, "userdata")
        shutil.rmtree(userdata, ignore_errors=True)
        prefs = "[preferences]\nkey_jump=\"106\"\nkey_attack=\"d-key\"\n[/preferences]\n"
        game = Game(program, copy, ["--level", "to-the-cottage.cfg"], files={"preferences.cfg": prefs},
                    userdata=userdata)
        game.find_window()
        told = "userdata/preferences.cfg line 3: unreadable key_attack=\"d-key\""
        if told not in game.output():
            fail("the key that cannot be read is not told with its file and line:\n" + game.output()[-3000:])
        if not jumps(game, "j"):
            fail("J, the jump key preferences.cfg names, does not make the hedgehog jump")
        if any(jump_seen(game, "a") for _ in range(2)):
            fail("A, the default jump key, still makes the hedgehog jump")
        game.close_window()
        if game.wait_exit() != 0:
            fail("closing the window did not end the program with 0")
        with open(os.path.join(userdata, "preferences.cfg")) as f:
            saved = f.read()
        if not re.search(r'^key_jump="106"', saved, re.M) or not re.search(r'^key_attack="100"', saved, re.M):
            fail("preferences.cfg does not keep the keys:\n" + saved)
        print("kept_keys session passed")
    finally:
        if game:
            game.close()
        shutil.rmtree(copy, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    program, sample, session = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    {"title": session_title, "death": session_death, "pond": session_pond, "dialog": session_dialog,
     "pause": session_pause, "walk": session_walk, "speech": session_speech,
     "controls": session_controls, "save_sign": session_save_sign,
     "neighbour": session_neighbour, "compiled": session_compiled, "saved_game": session_saved_game,
     "broken_save": session_broken_save, "broken_preload": session_broken_preload,
     "broken_portal": session_broken_portal, "no_player_save": session_no_player_save,
     "dying_jump": session_dying_jump, "falling_save": session_falling_save,
     "kept_keys": session_kept_keys, "held_values": session_held_values,
     "deep_values": session_deep_values, "unsaveable_values": session_unsaveable_values}[session](program, sample)


if __name__ == "__main__":
    main()
