#!/usr/bin/env python3
"""What the program writes is on the disk before it is called written: the real program under strace, on a
copy of the sample, in the display given by DISPLAY.

    durable_writes.py PROGRAM SAMPLE_DIR WORK_DIR

The order of the program's writes, syncs, renames and removals is read from strace's record of a first
compile and a second one with both compilers, of the game's F11 (a screenshot), its Ctrl+S and the
preferences it writes at its end, and of the level editor's "s" (the level and the back link it writes
into a neighbour). For every file put in place by renaming its temporary over it:
- the temporary was synced (fsync or fdatasync) before the rename, so the name never reaches the disk
  before the bytes (after a power cut, an empty file);
- its folder was synced after the rename, before the program went on to its next rename and before it
  said that it wrote (a compiler's "wrote" line; its exit) - for a file of a compile's commit, before the
  commit's journal was removed;
- the journal of a commit was synced with its folder before the first file of the commit was replaced,
  and its removal synced before the compiler's "wrote" line.
Before the program synced anything every one of these failed: a power cut within the write-back delay
left the compiled data, a first save, a new level and the preferences empty. Needs strace."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "editor"))
from editor_session import Editor, wait_geometry  # noqa: E402
from play_session import Game  # noqa: E402

PROGRAM, SAMPLE, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
TRACED = "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,linkat,write"
failures = []
kept = []  # the keeping names of old files that the checked records link


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return ok


def strace(log):
    return ["strace", "-f", "-q", "-y", "-s", "512", "-e", TRACED, "-o", log]


STRING = r'"((?:[^"\\]|\\.)*)"'
FD = r"-?\d+<([^>]*)>"


def events(log, cwd):
    """The calls that succeeded, in the order they ended: (thread, call, what) with what the paths they
    name (absolute), or for a write to standard output or error the text."""
    pending = {}
    out = []
    with open(log, errors="replace") as f:
        for line in f:
            m = re.match(r"(\d+)\s+(.*)$", line.rstrip("\n"))
            if not m:
                continue
            tid, body = m.groups()
            if body.endswith("<unfinished ...>"):
                pending[tid] = body[: -len("<unfinished ...>")]
                continue
            resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", body)
            if resumed:
                body = pending.pop(tid, "") + resumed.group(1)
            if body.startswith("+++ exited"):
                out.append((tid, "exit", []))
                continue
            call = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", body)
            if not call or int(call.group(3)) < 0:
                continue
            name, args = call.group(1), call.group(2)
            if name in ("fsync", "fdatasync"):
                fd = re.match(FD, args)
                if fd:
                    out.append((tid, "sync", [os.path.normpath(fd.group(1))]))
            elif name == "rename":
                paths = [os.path.normpath(os.path.join(cwd, p)) for p in re.findall(STRING, args)]
                out.append((tid, "rename", paths))
            elif name in ("renameat", "renameat2"):
                parts = re.findall(FD + r", " + STRING, args)
                out.append((tid, "rename", [os.path.normpath(os.path.join(d, n)) for d, n in parts]))
            elif name == "linkat":
                parts = re.findall(FD + r", " + STRING, args)
                out.append((tid, "link", [os.path.normpath(os.path.join(d, n)) for d, n in parts]))
            elif name == "unlinkat":
                part = re.match(FD + r", " + STRING, args)
                if part:
                    out.append((tid, "unlink", [os.path.normpath(os.path.join(part.group(1), part.group(2)))]))
            elif name == "unlink":
                out.append((tid, "unlink", [os.path.normpath(os.path.join(cwd, p)) for p in re.findall(STRING, args)]))
            elif name == "write" and re.match(r"[12]<", args):
                text = re.search(STRING, args)
                out.append((tid, "told", [text.group(1) if text else ""]))
    return out


def is_journal(path):
    return os.path.basename(path).startswith(".commit-") and ".tmp-" not in os.path.basename(path)


def synced_between(trace, path, start, end):
    return any(kind == "sync" and what[0] == path for _, kind, what in trace[start + 1:end])


def checked_renames(trace, label, told=None):
    """Checks the order of every rename of a temporary over its file in the record; the files so
    checked."""
    told_at = next((n for n, (_, kind, what) in enumerate(trace) if kind == "told" and told and told in what[0]),
                   None)
    check(told is None or told_at is not None, "%s: never said %r" % (label, told))
    end = len(trace) if told_at is None else told_at
    files = []
    journal = {}  # thread: (its journal, where its rename is in the record)
    for n, (tid, kind, what) in enumerate(trace):
        if kind == "unlink" and is_journal(what[0]):
            # The removal is the commit: on the disk before the compiler says it wrote.
            check(synced_between(trace, os.path.dirname(what[0]), n, end),
                  "%s: the removal of the journal %s is not synced before the compiler says it wrote"
                  % (label, what[0]))
            journal.pop(tid, None)
        if kind == "link" and len(what) == 2 and tid in journal:
            # The old file kept under a second name, which the journal names: on the disk before the new
            # file takes its name, or a cut could leave the new file with no old one to put back.
            renamed_in = next((m for m in range(n + 1, len(trace)) if trace[m][0] == tid and
                               trace[m][1] == "rename" and trace[m][2][1:] == [what[0]]), len(trace))
            kept.append(what[1])
            check(synced_between(trace, os.path.dirname(what[1]), n, renamed_in),
                  "%s: the old %s is kept as %s, and that name not synced before the new file is renamed in"
                  % (label, what[0], what[1]))
        if kind != "rename" or len(what) != 2:
            continue
        temporary, target = what
        if not os.path.basename(temporary).startswith(os.path.basename(target) + ".tmp-"):
            continue
        files.append(target)
        check(synced_between(trace, temporary, -1, n),
              "%s: %s is renamed over %s before its bytes are synced" % (label, temporary, target))
        folder = os.path.dirname(target)
        if tid in journal and not is_journal(target):
            gone = next((m for m in range(n + 1, len(trace)) if trace[m][0] == tid and trace[m][1] == "unlink"
                         and trace[m][2][0] == journal[tid]), len(trace))
            check(gone < len(trace), "%s: the journal %s is never removed" % (label, journal[tid]))
            check(synced_between(trace, folder, n, gone),
                  "%s: %s is renamed in, and its folder not synced before the journal is removed" % (label, target))
            continue
        following = next((m for m in range(n + 1, len(trace)) if trace[m][0] == tid and
                          trace[m][1] in ("rename", "exit")), len(trace))
        check(synced_between(trace, folder, n, min(following, end)),
              "%s: %s is renamed in, and its folder not synced before the program goes on" % (label, target))
        if is_journal(target):
            journal[tid] = target
    return files


def copy_sample():
    game = os.path.join(WORK, "game")
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(game)
    for part in ("data", "images", "sounds", "music"):
        if os.path.isdir(os.path.join(SAMPLE, part)):
            shutil.copytree(os.path.join(SAMPLE, part), os.path.join(game, part))
    return game


def compile_run(game, utility, label, told):
    log = os.path.join(WORK, label.replace(" ", "-") + ".trace")
    p = subprocess.run(strace(log) + [PROGRAM, "--no-tests", "--config-path=" + os.path.join(WORK, "userdata"),
                                      "--utility=" + utility], cwd=game, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=300)
    out = p.stdout.decode("utf-8", "replace")
    check(p.returncode == 0 and told in out, "%s ended %d:\n%s" % (label, p.returncode, out[-3000:]))
    files = checked_renames(events(log, game), label, told)
    return files


def stop(game):
    """Ends the traced program if it is still running (killing strace alone would leave it running)."""
    if game.alive():
        for task in os.listdir("/proc/%d/task" % game.proc.pid):
            try:
                with open("/proc/%d/task/%s/children" % (game.proc.pid, task)) as f:
                    for child in f.read().split():
                        os.kill(int(child), signal.SIGKILL)
            except (FileNotFoundError, ProcessLookupError):
                pass
    game.close()


def game_run(game_dir):
    log = os.path.join(WORK, "game.trace")
    userdata = os.path.join(WORK, "game-userdata")
    game = Game(PROGRAM, game_dir, ["--level", "long-meadow.cfg"], userdata=userdata, wrap=strace(log))
    try:
        game.find_window()
        time.sleep(1.0)
        shot = os.path.join(userdata, "screenshot.png")
        end = time.time() + 30
        while not os.path.exists(shot) and time.time() < end:
            game.key("F11")
            time.sleep(0.5)
        game.save(timeout=60)
        game.close_window()
        check(game.wait_exit(60) == 0, "the game did not end with 0:\n" + game.output()[-3000:])
    finally:
        stop(game)
    files = checked_renames(events(log, game_dir), "the game")
    for name in ("screenshot.png", "save.cfg", "preferences.cfg"):
        check(os.path.join(userdata, name) in files, "the game's record holds no rename of its %s: %s" % (name, files))


def editor_run(game_dir):
    log = os.path.join(WORK, "editor.trace")
    game = Game(PROGRAM, game_dir, ["--utility=editor", "long-meadow.cfg"], wrap=strace(log))
    try:
        game.find_window()
        wait_geometry(game, (1060, 640), timeout=60)
        time.sleep(1.0)
        ed = Editor(game, os.path.join(game_dir, "data", "level"))
        ed.path = os.path.join(game_dir, "data", "level", "long-meadow.cfg")
        ed.save()
        game.key("Escape")
        check(game.wait_exit(60) == 0, "the editor did not end with 0:\n" + game.output()[-3000:])
    finally:
        stop(game)
    files = checked_renames(events(log, game_dir), "the editor")
    for level in ("long-meadow.cfg", "pond.cfg"):
        check(os.path.join(game_dir, "data", "level", level) in files,
              "the editor's record holds no rename of %s: %s" % (level, files))


def main():
    if shutil.which("strace") is None:
        print("FAILED: strace is not installed (deps/debian-packages.txt names it)")
        sys.exit(1)
    # LeakSanitizer cannot look at a process that strace traces.
    os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    game = copy_sample()

    told = [0]

    def done(what):
        """Says how the part just run went: FAILED when it added a failure."""
        print(("FAILED: " if len(failures) > told[0] else "") + what, flush=True)
        told[0] = len(failures)

    compiled = os.path.join(game, "data", "compiled")
    for round in ("first", "second"):
        del kept[:]
        levels = compile_run(game, "compile_levels", "the %s compile_levels" % round, "compile_levels: wrote ")
        objects = compile_run(game, "object_compiler", "the %s object_compiler" % round, "object_compiler: wrote ")
        for utility, files in (("compile_levels", levels), ("object_compiler", objects)):
            check(any(is_journal(f) for f in files) and
                  sum(1 for f in files if f.startswith(compiled + "/")) > 5 and
                  any(f.startswith(os.path.join(game, "images", "")) for f in files),
                  "the %s %s's record holds too few renames: %s" % (round, utility, files))
        # The second compile replaces every file of the first: each old one is kept by a link.
        check(round == "first" or len(kept) > 10, "the second compiles' records hold %d links" % len(kept))
    done("both compilers, twice: every file and the journal synced in order")
    game_run(game)
    done("the game: its screenshot, its save and its preferences synced in order")
    editor_run(game)
    done("the editor: its save synced in order")
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
    print("durable writes passed")


if __name__ == "__main__":
    main()
