#!/usr/bin/env python3
"""Waiting for the lock of the compiled data, and what the compilers read and say, with real compiler
and game processes: a compile stopped (SIGSTOP, as Ctrl+Z stops it) half-way through writing holds the
lock, and a second compile waits through the whole of it; Ctrl+C and SIGTERM end a waiting compile or
game at once with nothing written, and a lock that keeps being interrupted costs no CPU; a lock the
system cannot take, or a lock file a read-only folder cannot hold, is told with the real reason; a data
file that is a device or a FIFO is refused with its name; a journal line is quoted; a compile refused
while a game plays is no data error; the object compiler says what it wrote.

    compile_waiting.py PROGRAM SAMPLE_DIR WORK_DIR

Needs strace and unshare(1) with mount namespaces (root); it fails when it cannot have them.
"""
import atexit
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compile_interrupted_support as support  # noqa: E402

PROGRAM, SAMPLE, WORK = sys.argv[1:4]
USERDATA = os.path.join(WORK, "userdata")
with open(PROGRAM, "rb") as program_file:
    SANITIZED = b"__asan_init" in program_file.read()
failures = []
WAITING = "compile_levels: waiting for the compile that is writing data/compiled to finish\n"


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def command(args, trace=None):
    return support.command(PROGRAM, USERDATA, args, trace)


def bounded_memory():
    """A reader without end fails here instead of taking the machine's memory (the sanitizer reserves
    more address space than any bound)."""
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))


def run(cwd, args, trace=None, timeout=180, wrap=None):
    cmd = command(args, trace)
    try:
        p = subprocess.run((wrap or []) + cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, env=support.environment(trace is not None), preexec_fn=bounded_memory)
    except subprocess.TimeoutExpired:
        return None, "(still running after %d s)" % timeout
    return p.returncode, p.stdout.decode("utf-8", "replace")


started = []


def start(cwd, args, trace=None):
    p = subprocess.Popen(command(args, trace), cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True, env=support.environment(trace is not None))
    started.append(p)
    return p


@atexit.register
def end_what_was_started():
    """Nothing started here outlives the test, stopped or waiting, whatever way it ends."""
    for p in started:
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass


def ended_within(p, seconds):
    try:
        p.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def output(p):
    return p.communicate(timeout=180)[0].decode("utf-8", "replace")


def end(p):
    if p.poll() is None:
        os.killpg(p.pid, signal.SIGKILL)
    p.wait()


def temporaries_of(root, pid):
    mark = ".tmp-%d-" % pid
    found = []
    for folder, _, files in os.walk(root):
        found += [os.path.join(folder, n) for n in files if mark in n or n == ".commit-%d" % pid]
    return found


def program_pid(p):
    return support.program_pid(p, PROGRAM)


def waiting_for_lock(pid):
    """Whether the process waits in flock (the system lists the lock it asks for, after "->")."""
    with open("/proc/locks") as f:
        return any(len(w) > 5 and w[1] == "->" and w[5] == str(pid) for w in (line.split() for line in f))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def holding_compile(game):
    """compile_levels slowed down in its writing (every write a tenth of a second late) and stopped with
    SIGSTOP once its first new level is on disk: from there to its end, it holds the lock."""
    holder = start(game, ["--utility=compile_levels"], ["-e", "trace=write", "-e", "inject=write:delay_enter=100000"])
    level = os.path.join(game, "data", "compiled", "level")
    staged = support.wait_for(lambda: any(".tmp-" in n for n in os.listdir(level)) or holder.poll() is not None,
                              120, 0.01)
    os.killpg(holder.pid, signal.SIGSTOP)
    check(staged and holder.poll() is None, "the first compile was not caught writing (%s)" % holder.poll())
    return holder


for tool in ("strace", "unshare"):
    if shutil.which(tool) is None:
        print("FAILED: no %s here; this test needs it" % tool)
        sys.exit(1)
if subprocess.run(["unshare", "-m", "true"]).returncode != 0:
    print("FAILED: no mount namespace (unshare -m) here; this test needs one")
    sys.exit(1)

os.makedirs(WORK, exist_ok=True)
game, compiled = support.compiled_copy(SAMPLE, WORK, "game", run, check)

# A second compile waits through the whole of a first one stopped half-way through writing: it neither
# ends nor writes while the first is stopped, and both finish, leaving exactly the compiled set.
holder = holding_compile(game)
waiter = start(game, ["--utility=compile_levels"])
check(support.wait_for(lambda: waiter.poll() is not None or waiting_for_lock(waiter.pid), 60) and
      not support.wait_for(lambda: waiter.poll() is not None, 2),
      "a second compile did not wait for the first, stopped while it wrote: %s\n%s" %
      (waiter.poll(), output(waiter) if waiter.poll() is not None else ""))
check(temporaries_of(game, waiter.pid) == [], "the waiting compile wrote: %s" % temporaries_of(game, waiter.pid))
os.killpg(holder.pid, signal.SIGCONT)
holder_out = output(holder)
waiter_out = output(waiter)
check(holder.returncode == 0, "the first compile, let go on: %s\n%s" % (holder.returncode, holder_out))
check(waiter.returncode == 0 and WAITING in waiter_out,
      "the second compile after the first: %s\n%s" % (waiter.returncode, waiter_out))
state = support.outputs(game)
check(state == compiled, "two compiles one after the other did not leave the compiled set: %s" %
      sorted(p for p in set(state) | set(compiled) if state.get(p) != compiled.get(p)))

# Ctrl+C and SIGTERM end a wait at once, by the signal, with nothing written: a compile and a game
# (whose window library would take both for a quit event to read later).
holder = holding_compile(game)
for args, sig in ((["--utility=compile_levels"], signal.SIGTERM), (["--utility=object_compiler"], signal.SIGINT),
                  (["--compiled"], signal.SIGINT), (["--compiled"], signal.SIGTERM)):
    waiter = start(game, args)
    waits = support.wait_for(lambda: waiter.poll() is not None or waiting_for_lock(waiter.pid), 60)
    if not waits or waiter.poll() is not None:
        check(False, "%s did not wait for the stopped compile: %s" % (args, waiter.poll()))
        end(waiter)
        continue
    os.kill(waiter.pid, sig)
    ended = ended_within(waiter, 5)
    out = output(waiter) if ended else ""
    check(ended and waiter.returncode == -sig and "waiting for the compile that is writing data/compiled" in out,
          "%s waiting for the lock, sent %s: %s\n%s" % (args, sig.name, waiter.returncode if ended else "still "
                                                          "waiting after 5 s", out))
    check(temporaries_of(game, waiter.pid) == [], "%s ended by %s wrote %s" % (args, sig.name,
                                                                               temporaries_of(game, waiter.pid)))
    end(waiter)

# A wait whose lock is cut short by signals, again and again, does not spin: the waiter (every flock of
# it after the first interrupted) takes next to no CPU while it waits, and SIGTERM still ends it.
waiter = start(game, ["--utility=compile_levels"], ["-e", "trace=flock", "-e", "inject=flock:error=EINTR:when=2+"])
pid = program_pid(waiter)
try:
    time.sleep(1.0)
    before = cpu_seconds(pid)
    time.sleep(2.0)
    spent = cpu_seconds(pid) - before
    check(spent < 0.3, "a wait whose lock is interrupted again and again took %.2f s of CPU in 2 s" % spent)
    os.kill(pid, signal.SIGTERM)
    check(ended_within(waiter, 10), "the interrupted waiter did not end on SIGTERM")
except (OSError, TypeError):
    check(False, "the waiter under strace (%s) did not wait: %s\n%s" % (pid, waiter.poll(), output(waiter)))
end(waiter)
os.killpg(holder.pid, signal.SIGCONT)
holder_out = output(holder)
check(holder.returncode == 0, "the stopped compile, let go on: %s\n%s" % (holder.returncode, holder_out))
state = support.outputs(game)
check(state == compiled, "the waits ended by signals changed the compiled data: %s" %
      sorted(p for p in set(state) | set(compiled) if state.get(p) != compiled.get(p)))

# A lock the system cannot take (no locks on the file system) is told with its reason; no compile is
# said to be writing, and nothing is compiled.
for utility in ("compile_levels", "object_compiler"):
    rc, out = run(game, ["--utility=" + utility], ["-e", "trace=flock", "-e", "inject=flock:error=ENOLCK"])
    check(rc == 1 and "ERROR: could not lock the compiled data: data/compiled/.lock: No locks available\n" in out
          and "waiting" not in out, "%s where no lock can be taken: %s\n%s" % (utility, rc, out))
check(support.outputs(game) == compiled, "a compile that could not lock changed the compiled data")

# A read-only folder with no lock file: the reason is that it cannot be made there.
os.remove(os.path.join(game, "data", "compiled", ".lock"))
folder = os.path.join(game, "data", "compiled")
script = 'mount --bind -o ro "$1" "$1" && cd "$2" && shift 2 && exec "$@"'
for args, said in ((["--utility=compile_levels"], "ERROR: could not lock the compiled data: data/compiled/.lock: "
                    "Read-only file system\n"),
                   (["--compiled", "--utility=object_definition", "crate"], "WARNING: could not lock the compiled "
                    "data (data/compiled/.lock: Read-only file system)")):
    rc, out = run("/", args, wrap=["unshare", "-m", "sh", "-c", script, "sh", folder, game])
    check(said in out, "%s on a read-only folder with no lock file: %s\n%s" % (args, rc, out))
# A game folder that is read-only and has no compiled data yet: the folder of the lock cannot be made.
bare = support.fresh_copy(SAMPLE, WORK, "bare")
rc, out = run("/", ["--utility=compile_levels"], wrap=["unshare", "-m", "sh", "-c", script, "sh", bare, bare])
check(rc == 1 and "ERROR: could not lock the compiled data: data/compiled: Read-only file system\n" in out,
      "the levels compiled in a read-only game folder: %s\n%s" % (rc, out))

# A data file that is a device or a FIFO (or a link to one) is refused with its name, never read without
# end nor waited on; one that is a link to a regular file in the game folder reads as the file.
functions = os.path.join(game, "data", "functions.cfg")
shutil.copy(functions, os.path.join(WORK, "functions.cfg"))
for kind, make in (("a device", lambda: os.symlink("/dev/zero", functions)), ("a FIFO", lambda: os.mkfifo(functions))):
    os.remove(functions)
    make()
    for args in (["--utility=compile_levels"], ["--compiled", "--utility=object_definition", "crate"]):
        rc, out = run(game, args, timeout=60)
        told = "ERROR: could not read file: data/functions.cfg: it is %s, not a regular file\n" % kind
        check(rc == 1 and told in out, "%s with data/functions.cfg %s: %s\n%s" % (args, kind, rc, out[-2000:]))
os.remove(functions)
shutil.copy(os.path.join(WORK, "functions.cfg"), os.path.join(game, "data", "functions-linked.cfg"))
os.symlink("functions-linked.cfg", functions)
rc, out = run(game, ["--utility=compile_levels"])
check(rc == 0 and "not a regular file" not in out, "the levels with data/functions.cfg a link to a file: %s\n%s" %
      (rc, out))
os.remove(functions)
shutil.copy(os.path.join(WORK, "functions.cfg"), functions)

# A source in a folder the compilers list (a level, a GUI file, an object type) that is a device or a FIFO
# is refused with its name, not left out: its compiled file would go as one whose source is gone.
for source, utility in (("data/level/cottage-cellar.cfg", "compile_levels"), ("data/gui/menu-fifo.cfg", "object_compiler"),
                        ("data/objects/props/crate.cfg", "object_compiler")):
    path = os.path.join(game, source)
    kept = os.path.join(WORK, "source-kept")
    if os.path.exists(path):
        shutil.move(path, kept)
    for kind, make in (("a device", lambda: os.symlink("/dev/zero", path)), ("a FIFO", lambda: os.mkfifo(path))):
        make()
        before = support.outputs(game)
        rc, out = run(game, ["--utility=" + utility], timeout=60)
        told = "ERROR: could not read file: %s: it is %s, not a regular file\n" % (source, kind)
        check(rc == 1 and told in out and "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS" in out,
              "%s with %s %s: %s\n%s" % (utility, source, kind, rc, out[-2000:]))
        check(support.outputs(game) == before, "%s with %s %s changed the compiled data" % (utility, source, kind))
        os.remove(path)
    if os.path.exists(kept):
        shutil.move(kept, path)

# A journal line is quoted as names are: its bytes never drive the terminal.
journal = os.path.join(game, "data", "compiled", ".commit-77")
with open(journal, "wb") as f:
    f.write(b"data/level/\x1b[2J\x1b]0;owned\x07.cfg\t\t\n")
rc, out = run(game, ["--utility=compile_levels"])
check(rc == 1 and "\x1b" not in out and "\x07" not in out and "\\x1b[2J" in out,
      "a journal line with escape bytes: %s\n%r" % (rc, out[-600:]))
os.remove(journal)

# While a game plays, a compile is refused, and its last line is no data error.
playing = start(game, ["--compiled"])
check(support.wait_for(lambda: playing.poll() is not None or subprocess.run(
    ["flock", "-n", "-x", os.path.join(game, "data", "compiled", ".playing"), "true"]).returncode != 0, 120)
      and playing.poll() is None, "the game on the compiled data did not hold it")
for utility in ("compile_levels", "object_compiler"):
    rc, out = run(game, ["--utility=" + utility])
    check(rc == 1 and out.endswith("\n%s: NOTHING WAS COMPILED WHILE A GAME PLAYS FROM THE COMPILED DATA; IT IS AS "
                                   "IT WAS\n" % utility), "%s while a game plays: %s\n%s" % (utility, rc, out))
end(playing)

# The object compiler's last line says what it wrote, as the level compiler's does.
rc, out = run(game, ["--utility=object_compiler"])
objects = len(os.listdir(os.path.join(game, "data", "compiled", "objects")))
guis = len(os.listdir(os.path.join(game, "data", "compiled", "gui")))
check(rc == 0 and re.search(r"\nobject_compiler: wrote %d objects in data/compiled/objects/, %d GUI files? in "
                            r"data/compiled/gui/ with data/compiled/gui\.cfg and 1 sheet \(images/compiled-0\.png\)\n$"
                            % (objects, guis), out), "the object compiler's last line: %s\n%s" % (rc, out[-600:]))

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("every wait ended as asked, and every lock failure and refused file was told")
