#!/usr/bin/env python3
"""A game folder someone else made, with symbolic links in it, and commits whose journal the next run
must put back: real compilers and games on copies of the compiled sample.

    compile_links.py PROGRAM SAMPLE_DIR WORK_DIR

Nothing outside the game folder is removed, renamed, created or replaced because of a link inside it:
a journal through a link is told and kept, a compile into a linked output folder refuses before it
writes, a lock file that is a link is never created through. A source whose compiled name no journal
may hold is refused before anything is staged; a journal that cannot be read is told and kept; a
commit that cannot put back what it replaced keeps its journal and says so; a folder a list of outputs
names is left. Needs strace.
"""
import hashlib
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compile_interrupted_support as support  # noqa: E402

PROGRAM, SAMPLE, WORK = sys.argv[1:4]
USERDATA = os.path.join(WORK, "userdata")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def run(cwd, args, inject=None, timeout=180):
    cmd = [PROGRAM, "--no-tests", "--config-path=" + USERDATA] + args
    env = dict(os.environ)
    if inject:
        cmd = ["strace", "-f", "-o", os.devnull, "-e", "trace=renameat", "-e", "inject=renameat:" + inject] + cmd
        # LeakSanitizer cannot look at a process that strace traces.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None, "(still running after %d s)" % timeout
    return p.returncode, p.stdout.decode("utf-8", "replace")


GAME = ["--compiled", "--utility=object_definition", "crate"]
RUNS = (("the game", GAME), ("compile_levels", ["--utility=compile_levels"]),
        ("object_compiler", ["--utility=object_compiler"]))


def tree(root):
    """Every file and link under root with its digest or target."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                found[rel] = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[rel] = hashlib.md5(f.read()).hexdigest()
            elif name in files:
                found[rel] = "(special)"
    return found


def outside_folder():
    """A folder of the user's outside the game folder, as a home is."""
    outside = os.path.join(WORK, "outside")
    shutil.rmtree(outside, ignore_errors=True)
    os.makedirs(os.path.join(outside, "Documents"))
    for f in (".bashrc", "Documents/thesis.odt", "Documents/thesis.odt.tmp-1-1", "notes.txt", "settings.cfg"):
        with open(os.path.join(outside, f), "w") as out:
            out.write("the user's " + f)
    return outside


os.makedirs(WORK, exist_ok=True)
old_root, old = support.compiled_copy(SAMPLE, WORK, "old", run, check)


def game_copy(changed=False):
    game = os.path.join(WORK, "game")
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(old_root, game, symlinks=True)
    if changed:
        support.change_sources(game)
    return game


def compiled(game, *parts):
    return os.path.join(game, "data", "compiled", *parts)


# A journal through a link, relative or absolute, is no commit of this program's: told, kept, followed
# in nothing, and the game and both compilers end with exit 1.
for form in ("relative", "absolute"):
    game = game_copy()
    outside = outside_folder()
    os.symlink("../../../outside" if form == "relative" else outside, compiled(game, "x"))
    journal = compiled(game, ".commit-1")
    with open(journal, "w") as f:
        # A file new in that set (removed by a put-back) and one it kept (put back over the file).
        f.write("data/compiled/x/.bashrc\tdata/compiled/x/.bashrc.tmp-1-0\t\n"
                "data/compiled/x/Documents/thesis.odt\t\tdata/compiled/x/Documents/thesis.odt.tmp-1-1\n")
    before, outside_before = support.outputs(game), tree(outside)
    for what, args in RUNS:
        rc, out = run(game, args)
        check(rc == 1 and "ERROR: data/compiled/.commit-1 is not a journal of this program's compiles: it names "
              "data/compiled/x/.bashrc, and data/compiled/x is a symbolic link;" in out,
              "%s with a journal through a %s link: %s\n%s" % (what, form, rc, out))
        check(tree(outside) == outside_before, "%s with a journal through a %s link changed %s" % (what, form, outside))
        check(os.path.exists(journal), "%s removed the journal through a %s link" % (what, form))
        check(support.outputs(game) == before, "%s with a journal through a link changed the compiled data" % what)

# A journal line ending at a link: its keeping name a link to a file outside is never put in its place.
game = game_copy()
outside = outside_folder()
os.symlink(os.path.join(outside, "notes.txt"), compiled(game, "level_index.cfg.tmp-1-0"))
with open(compiled(game, ".commit-1"), "w") as f:
    f.write("data/compiled/level_index.cfg\t\tdata/compiled/level_index.cfg.tmp-1-0\n")
rc, out = run(game, GAME)
check(rc == 1 and "it names data/compiled/level_index.cfg, and data/compiled/level_index.cfg.tmp-1-0 is a symbolic "
      "link" in out, "the game with a journal ending at a link: %s\n%s" % (rc, out))
check(not os.path.islink(compiled(game, "level_index.cfg")), "the game put a link in place of the level index")

# An output folder (or the compiled data itself) that is a link: the compile refuses before it writes,
# naming the link, and nothing outside changes, not even a lock file.
for linked, utilities in (("data/compiled/level", ["compile_levels"]), ("data/compiled/objects", ["object_compiler"]),
                          ("images", ["compile_levels", "object_compiler"]),
                          ("data/compiled", ["compile_levels", "object_compiler"])):
    for utility in utilities:
        game = game_copy(changed=True)
        outside = outside_folder()
        there = os.path.join(outside, "moved")
        shutil.move(os.path.join(game, linked), there)
        for lock in (".lock", ".playing"):
            if os.path.exists(os.path.join(there, lock)):
                os.remove(os.path.join(there, lock))
        os.symlink(there, os.path.join(game, linked))
        # An earlier compile's list naming files the user keeps there.
        with open(compiled(game, "compile_levels-outputs.txt"), "a") as f:
            f.write("data/compiled/level/notes.txt\ndata/compiled/level/settings.cfg\n")
        for f in ("notes.txt", "settings.cfg", "gui.cfg"):
            with open(os.path.join(there, f), "w") as out_file:
                out_file.write("the user's")
        outside_before = tree(outside)
        rc, out = run(game, ["--utility=" + utility])
        check(rc == 1 and "ERROR: %s is a symbolic link: a compile writes nothing through a link in the game folder"
              % linked in out and "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS" in out,
              "%s with %s a link: %s\n%s" % (utility, linked, rc, out))
        check(tree(outside) == outside_before, "%s with %s a link changed what it points to: %s" %
              (utility, linked, sorted(set(tree(outside)) ^ set(outside_before))))

# A lock file that is a link to nothing: neither the game nor a compile makes that file.
for lock in (".lock", ".playing"):
    for what, args in RUNS:
        game = game_copy()
        outside = outside_folder()
        target = os.path.join(outside, "made" + lock)
        if os.path.lexists(compiled(game, lock)):
            os.remove(compiled(game, lock))
        os.symlink(target, compiled(game, lock))
        rc, out = run(game, args)
        check(not os.path.lexists(target), "%s made %s through the link %s" % (what, target, lock))
        if lock == ".lock":
            check("data/compiled/.lock is a symbolic link, which a lock is never opened through" in out,
                  "%s with .lock a link did not say so: %s\n%s" % (what, rc, out))

# A GUI file whose name holds a control byte: refused before anything is staged, naming the source.
game = game_copy(changed=True)
shutil.copy(os.path.join(game, "data", "gui", os.listdir(os.path.join(game, "data", "gui"))[0]),
            os.path.join(game, "data", "gui", "menu\r.cfg"))
before = support.outputs(game)
rc, out = run(game, ["--utility=object_compiler"])
check(rc == 1 and 'ERROR: data/gui/"menu\\x0d.cfg": its compiled file could not be named in the journal' in out,
      "the object compiler with a GUI file named with a control byte: %s\n%s" % (rc, out))
check(support.outputs(game) == before, "the refused compile changed the compiled data or left temporaries")
os.remove(os.path.join(game, "data", "gui", "menu\r.cfg"))

# A GUI file named as a compile's temporary: its compiled file would be taken for one a killed compile
# left and removed by the next compile, so it is refused the same way.
shutil.copy(os.path.join(game, "data", "gui", os.listdir(os.path.join(game, "data", "gui"))[0]),
            os.path.join(game, "data", "gui", "menu.cfg.tmp-5-0"))
rc, out = run(game, ["--utility=object_compiler"])
check(rc == 1 and 'ERROR: data/gui/"menu.cfg.tmp-5-0": its compiled file could not be named in the journal'
      in out and "its name ends as a compile's temporary files do" in out,
      "the object compiler with a GUI file named as a temporary: %s\n%s" % (rc, out))
check(support.outputs(game) == before, "the refused compile changed the compiled data or left temporaries")
os.remove(os.path.join(game, "data", "gui", "menu.cfg.tmp-5-0"))

# A journal of a killed compile that cannot be read (a FIFO, a folder) is not an empty journal: the game
# and the compilers tell it and keep it, exit 1; once it reads again, the old set is put back.
for kind in ("fifo", "folder"):
    game = game_copy(changed=True)
    rc, out = run(game, ["--utility=object_compiler"], "signal=KILL:when=5")
    journals = [n for n in os.listdir(compiled(game)) if n.startswith(".commit-") and ".tmp-" not in n]
    check(rc != 0 and len(journals) == 1, "the compile killed at rename 5: %s, %s\n%s" % (rc, journals, out))
    if len(journals) != 1:
        continue
    journal = compiled(game, journals[0])
    with open(journal, "rb") as f:
        text = f.read()
    os.remove(journal)
    (os.mkfifo if kind == "fifo" else os.mkdir)(journal)
    # Not support.outputs: it would open the FIFO and wait on it.
    half = tree(game)
    for what, args in RUNS:
        rc, out = run(game, args, timeout=60)
        check(rc == 1 and "ERROR: data/compiled/%s could not be read (" % journals[0] in out and
              "): it is kept, and what it names is not put back" in out,
              "%s with the journal a %s: %s\n%s" % (what, kind, rc, out))
        check(os.path.lexists(journal) and tree(game) == half,
              "%s with the journal a %s removed it or changed the compiled data" % (what, kind))
    (os.remove if kind == "fifo" else os.rmdir)(journal)
    with open(journal, "wb") as f:
        f.write(text)
    rc, out = run(game, GAME)
    check(rc == 0 and support.finished(support.outputs(game)) == old,
          "the game with the journal readable again did not put back the old set: %s\n%s" % (rc, out))

# A commit whose rename fails, and whose put-back fails too (every rename from the fifth on): the journal
# stays and the last line says the data is not as it was; the next start puts it back.
for utility in ("compile_levels", "object_compiler"):
    game = game_copy(changed=True)
    rc, out = run(game, ["--utility=" + utility], "error=EIO:when=5+")
    last = out.rstrip("\n").split("\n")[-1]
    journals = [n for n in os.listdir(compiled(game)) if n.startswith(".commit-") and ".tmp-" not in n]
    check(rc == 1 and "THE COMPILED DATA IS NOT AS IT WAS" in last and "COMPILE AGAIN" in last,
          "%s whose put-back failed: %s, last line %r\n%s" % (utility, rc, last, out))
    check(len(journals) == 1, "%s whose put-back failed left the journals %s" % (utility, journals))
    rc, out = run(game, GAME)
    check(rc == 0 and support.outputs(game) == old,
          "the game after %s's failed put-back did not put back the old set: %s\n%s" % (utility, rc, out))

# A list of outputs naming a folder of the user's: left whole, and not told as removed.
game = game_copy()
mine = compiled(game, "level", "mine")
os.makedirs(mine)
with open(os.path.join(mine, "notes.txt"), "w") as f:
    f.write("the user's")
with open(compiled(game, "compile_levels-outputs.txt"), "a") as f:
    f.write("data/compiled/level/mine\n")
rc, out = run(game, ["--utility=compile_levels"])
check(rc == 0 and "removed data/compiled/level/mine" not in out, "compile_levels with a folder in its list: %s\n%s" %
      (rc, out))
check(sorted(n for n in os.listdir(compiled(game, "level")) if n.startswith("mine")) == ["mine"] and
      os.path.isfile(os.path.join(mine, "notes.txt")), "compile_levels moved the folder its list names: %s" %
      sorted(os.listdir(compiled(game, "level"))))

# A journal naming the commit lock (as a file new in its set, which a put-back removes) is no commit's: the
# lock stays with the compile holding it. A journal's name is told quoted: its escape bytes never reach
# the terminal.
game = game_copy()
with open(compiled(game, ".lock.tmp-1-0"), "w") as f:
    f.write("other")
with open(compiled(game, ".commit-1"), "w") as f:
    f.write("data/compiled/.lock\tdata/compiled/.lock.tmp-1-0\t\n")
os.mkfifo(compiled(game, ".commit-2\x1b[2J"))
for what, args in RUNS:
    rc, out = run(game, args, timeout=60)
    check(rc == 1 and "ERROR: data/compiled/.commit-1 is not a journal of this program's compiles" in out and
          "\x1b" not in out and "ERROR: data/compiled/.commit-2\\x1b[2J could not be read (" in out,
          "%s with a journal naming the lock and one named with an escape byte: %s\n%r" % (what, rc, out))
    check(os.path.isfile(compiled(game, ".lock")) and os.path.exists(compiled(game, ".commit-1")),
          "%s removed the lock a journal named, or the journal" % what)

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("no link led outside the game folder, and every commit's journal was one its reader puts back")
