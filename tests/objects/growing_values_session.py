#!/usr/bin/env python3
"""The real program on a copy of the sample game with the levels and object types of OVERLAY_DIR, each
level started on its own with the program's data held to 1.5 GB (as a machine of modest memory would hold
it): values that grow past the bound of range() end the game on the formula error naming the formula's
file and line, and memory that runs out names what was being done, never a bare "std::bad_alloc" or an
"unknown error".

    growing_values_session.py PROGRAM SAMPLE_DIR OVERLAY_DIR

The game runs in the display given by DISPLAY."""

import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import play_session  # noqa: E402

# More than the game needs with a value at the bound, far less than a value doubled past it.
DATA_BOUND = 1536 << 20

# level: what the end of the output must hold, in order.
CASES = {
    "doubling-string.cfg": [
        r"ERROR: joined string of 29360128 characters is more than the 16777216 a string may get from it\n",
        r"data/level/doubling-string\.cfg",
        r"quillby: stopped by the formula error above\n$"],
    "doubling-list.cfg": [
        r"ERROR: joined list of 33554432 elements is more than the 16777216 a list may get from it\n",
        r"data/level/doubling-list\.cfg",
        r"quillby: stopped by the formula error above\n$"],
    "long-text.cfg": [
        r"ERROR: str\(\) writes more than the 16777216 characters a string may get from it\n",
        r"data/objects/props/long_text\.cfg",
        r"quillby: stopped by the formula error above\n$"],
    "long-flattening.cfg": [
        r"ERROR: flatten\(\) gives more than the 16777216 elements a list may get from it\n",
        r"data/objects/props/long_flattening\.cfg",
        r"quillby: stopped by the formula error above\n$"],
    "hoarding-list.cfg": [
        r"quillby: stopped by an error: out of memory while running the event 'process' of an object of type "
        r"'crate'\n$"],
    "hoarding-type.cfg": [
        r"DATA ERROR: [^\n]*Out of memory loading custom object in data/objects/props/hoarding_type\.cfg\n$"],
}


def bound_data():
    resource.setrlimit(resource.RLIMIT_DATA, (DATA_BOUND, DATA_BOUND))


def run(program, game_dir, level):
    userdata = tempfile.mkdtemp(prefix="quillby-growing-")
    try:
        proc = subprocess.run([program, "--no-tests", "--config-path=" + userdata, "--level", level],
                              cwd=game_dir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              preexec_fn=bound_data, timeout=240)
        return proc.returncode, proc.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        play_session.fail(level + ": the game did not end")
    finally:
        shutil.rmtree(userdata, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        play_session.fail(__doc__)
    program, sample, overlay = (os.path.abspath(a) for a in sys.argv[1:])
    only = os.environ.get("GROWING_CASE")
    game_dir = tempfile.mkdtemp(prefix="quillby-growing-game-")
    try:
        for part in ("data", "images", "sounds", "music"):
            if os.path.isdir(os.path.join(sample, part)):
                shutil.copytree(os.path.join(sample, part), os.path.join(game_dir, part))
        shutil.copytree(overlay, game_dir, dirs_exist_ok=True)
        for level, patterns in CASES.items():
            if only and level != only:
                continue
            rc, out = run(program, game_dir, level)
            # The report's long lines (the formula quoted) are cut here for the log.
            tail = "\n".join(line[:300] for line in out.splitlines()[-12:])
            if rc == 0:
                play_session.fail("%s: the game ended with 0:\n%s" % (level, tail))
            if "std::bad_alloc" in out or "nknown error" in out:
                play_session.fail("%s: running out of memory is told without what was being done:\n%s" %
                                  (level, tail))
            at = 0
            for pattern in patterns:
                found = re.compile(pattern, re.M).search(out, at)
                if not found:
                    play_session.fail("%s: the output does not hold %r after what came before:\n%s" %
                                      (level, pattern, tail))
                at = found.end()
            print("%s: ended with %d: %s" % (level, rc, out.strip().splitlines()[-1][:200]))
        print("growing values session passed")
    finally:
        shutil.rmtree(game_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
