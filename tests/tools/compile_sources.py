#!/usr/bin/env python3
"""Sources the compilers cannot reach, on a compiled copy of the sample, with the real compilers: a level,
a GUI file or an object type that is a symbolic link leading nowhere (a disk not mounted) or to itself,
and a source folder that is such a link or is missing, are refused by name with exit status 1 and
"NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS", and the compiled data stays exactly the last good
compile's, which the game still reads. Only a source that is not there at all takes its compiled file
with it: a folder of object types removed whole, a level removed.

    compile_sources.py PROGRAM SAMPLE_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compile_interrupted_support as support  # noqa: E402

PROGRAM, SAMPLE, WORK = sys.argv[1:4]
USERDATA = os.path.join(WORK, "userdata")
NOTHING = "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def run(cwd, args, timeout=120):
    cmd = [PROGRAM, "--no-tests", "--config-path=" + USERDATA] + args
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                           env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    except subprocess.TimeoutExpired:
        return None, "(still running after %d s)" % timeout
    return p.returncode, p.stdout.decode("utf-8", "replace")


def game_reads(game, what):
    """The game on the compiled data finds the object of the title level."""
    rc, out = run(game, ["--compiled", "--utility=object_definition", "caption"])
    check(rc == 0 and "Could not find file for object" not in out,
          "%s: the game on the compiled data: %s\n%s" % (what, rc, out[-1500:]))


os.makedirs(WORK, exist_ok=True)
game, compiled = support.compiled_copy(SAMPLE, WORK, "game", run, check)
kept = os.path.join(WORK, "kept")

# A source, or a source folder, that is there but cannot be reached.
for source, utility, folder in (("data/level/titlescreen.cfg", "compile_levels", False),
                                ("data/gui/title.cfg", "object_compiler", False),
                                ("data/objects/props/caption.cfg", "object_compiler", False),
                                ("data/level", "compile_levels", True),
                                ("data/gui", "object_compiler", True),
                                ("data/objects/props", "object_compiler", True)):
    path = os.path.join(game, source)
    shutil.move(path, kept)
    top = folder and source != "data/objects/props"
    # The level folder is told as the game names it, with its slash.
    named = source + "/" if source == "data/level" else source
    said = "ERROR: could not read the folder %s: " % named if top else "ERROR: could not read file: %s: " % source
    for kind, target, reason in (("a link to a disk not mounted", "/mnt/not-mounted/" + os.path.basename(source),
                                  "No such file or directory"),
                                 ("a link to itself", os.path.basename(source), "Too many levels of symbolic links")):
        os.symlink(target, path)
        rc, out = run(game, ["--utility=" + utility])
        told = "%sit is a symbolic link to %s, which cannot be reached (%s)\n" % (said, target, reason)
        check(rc == 1 and told in out and out.endswith("%s: %s\n" % (utility, NOTHING)),
              "%s with %s %s: %s\n%s" % (utility, source, kind, rc, out[-1500:]))
        state = support.outputs(game)
        check(state == compiled, "%s with %s %s changed the compiled data: %s" %
              (utility, source, kind, sorted(p for p in set(state) | set(compiled) if state.get(p) != compiled.get(p))))
        os.remove(path)
    if top:
        # A source folder every game has, missing, is refused the same way rather than read as empty.
        rc, out = run(game, ["--utility=" + utility])
        check(rc == 1 and said + "No such file or directory\n" in out and out.endswith("%s: %s\n" % (utility, NOTHING)),
              "%s with %s missing: %s\n%s" % (utility, source, rc, out[-1500:]))
        check(support.outputs(game) == compiled, "%s with %s missing changed the compiled data" % (utility, source))
    game_reads(game, "after %s refused %s" % (utility, source))
    shutil.move(kept, path)

# Only a source no longer there at all takes its compiled file with it.
os.remove(os.path.join(game, "data", "level", "test.cfg"))
for utility, removed, gone in (("compile_levels", "data/compiled/level/test.cfg", None),
                               ("object_compiler", "data/compiled/objects/grasshopper.cfg", "enemies")):
    if gone:
        # A folder of object types removed whole (one the levels no longer need, once they are compiled).
        shutil.move(os.path.join(game, "data", "objects", gone), kept)
    rc, out = run(game, ["--utility=" + utility])
    check(rc == 0 and "%s: removed %s, which an earlier compile wrote and this one does not\n" % (utility, removed) in out,
          "%s with its source removed: %s\n%s" % (utility, rc, out[-1500:]))
    check(not os.path.exists(os.path.join(game, removed)), "%s left %s" % (utility, removed))
game_reads(game, "after the sources removed")

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("every source that could not be reached was refused, and only a source removed took its compiled file")
