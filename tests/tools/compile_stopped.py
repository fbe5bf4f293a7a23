#!/usr/bin/env python3
"""Both compilers stopped by Ctrl+C (SIGINT) and SIGTERM as a designer stops them, on a compiled copy of the
sample whose sources have changed: a real signal while the compiler reads the sources, in the middle of
writing its new files, and at each of its renames in turn (strace's signal injection), which covers the
whole commit. Each time the compiler ends within moments by that signal, its last line says it was
stopped, and the compiled data is exactly the last good compile's, with no temporary and no journal left;
the game then reads it. A compile let run to its end writes the new data.

    compile_stopped.py PROGRAM SAMPLE_DIR WORK_DIR

Needs strace; it fails when it cannot have it.
"""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compile_interrupted_support as support  # noqa: E402

PROGRAM, SAMPLE, WORK = sys.argv[1:4]
USERDATA = os.path.join(WORK, "userdata")
COMPILERS = ("compile_levels", "object_compiler")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def command(args, trace=None):
    return support.command(PROGRAM, USERDATA, args, trace)


def run(cwd, args, trace=None, timeout=180):
    try:
        p = subprocess.run(command(args, trace), cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, env=support.environment(trace is not None))
    except subprocess.TimeoutExpired:
        return None, "(still running after %d s)" % timeout
    return p.returncode, p.stdout.decode("utf-8", "replace")


started = []


@atexit.register
def end_what_was_started():
    for p in started:
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass


def program_pid(p):
    return support.program_pid(p, PROGRAM)


def ended_by(rc, sig):
    """strace ends as its program did: by the same signal, or with 128 and its number."""
    return rc in (-sig, 128 + sig)


def stopped_line(utility, sig):
    return "\n%s: STOPPED BY %s; NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS\n" % (utility, sig.name)


def changed(state, before):
    return sorted(p for p in set(state) | set(before) if state.get(p) != before.get(p))


def game_reads(game, what):
    rc, out = run(game, ["--compiled", "--utility=object_definition", "caption"])
    check(rc == 0, "%s: the game on the compiled data: %s\n%s" % (what, rc, out[-1500:]))


if shutil.which("strace") is None:
    print("FAILED: no strace here; this test needs it")
    sys.exit(1)

os.makedirs(WORK, exist_ok=True)
game, _ = support.compiled_copy(SAMPLE, WORK, "game", run, check)
support.change_sources(game)

for utility in COMPILERS:
    before = support.outputs(game)

    # While it reads the sources (as it opens one of them), before anything is written: it ends at once.
    source = "data/level/stairway-to-the-sky.cfg" if utility == "compile_levels" else "data/gui/title.cfg"
    rc, out = run(game, ["--utility=" + utility],
                  ["-P", source, "-e", "trace=openat", "-e", "inject=openat:signal=INT:when=1"])
    check(ended_by(rc, signal.SIGINT) and ("\n" + out).endswith(stopped_line(utility, signal.SIGINT)),
          "%s sent SIGINT while it read the sources: %s\n%s" % (utility, rc, out[-1500:]))
    check(support.outputs(game) == before, "%s sent SIGINT while it read: %s" %
          (utility, changed(support.outputs(game), before)))

    # In the middle of writing: every write a tenth of a second late, the signal once its first new file
    # is on disk. It stops at its next file, taking back every one it wrote.
    for sig in (signal.SIGTERM, signal.SIGINT):
        p = subprocess.Popen(command(["--utility=" + utility], ["-e", "trace=write", "-e",
                                                               "inject=write:delay_enter=100000"]),
                             cwd=game, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True,
                             env=support.environment(True))
        started.append(p)
        pid = program_pid(p)
        writing = support.wait_for(lambda: p.poll() is not None or support.leftovers(support.outputs(game)), 120,
                                   0.01)
        check(pid is not None and writing and p.poll() is None,
              "%s was not caught writing (%s)" % (utility, p.poll()))
        sent = time.time()
        if pid is not None:
            os.kill(pid, sig)
        try:
            out = p.communicate(timeout=30)[0].decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            out = p.communicate()[0].decode("utf-8", "replace")
        took = time.time() - sent
        check(ended_by(p.returncode, sig) and ("\n" + out).endswith(stopped_line(utility, sig)) and took < 2.5,
              "%s sent %s while it wrote: %s after %.1f s\n%s" % (utility, sig.name, p.returncode, took, out[-1500:]))
        state = support.outputs(game)
        check(state == before, "%s sent %s while it wrote: %s" % (utility, sig.name, changed(state, before)))

    # At each rename in turn, the commit's first (its journal) to its last: what it had replaced is put
    # back at once. Past its last rename the signal never comes, and the compile writes the new data.
    n = 1
    while True:
        sig = signal.SIGINT if n % 2 else signal.SIGTERM
        rc, out = run(game, ["--utility=" + utility],
                      ["-e", "trace=renameat", "-e", "inject=renameat:signal=%s:when=%d" % (sig.name[3:], n)])
        state = support.outputs(game)
        if rc == 0:
            check(support.leftovers(state) == [] and state != before,
                  "%s finishing (rename %d on): the compiled data is not the new one" % (utility, n))
            break
        check(ended_by(rc, sig) and ("\n" + out).endswith(stopped_line(utility, sig)),
              "%s sent %s at rename %d: %s\n%s" % (utility, sig.name, n, rc, out[-1500:]))
        check(state == before, "%s sent %s at rename %d: %s" % (utility, sig.name, n, changed(state, before)))
        n += 1
        if n > 200:
            check(False, "%s never finished" % utility)
            break
    print("%s: stopped while reading, while writing and at each of its %d renames, the old data stayed each time" %
          (utility, n - 1), flush=True)
    game_reads(game, "after %s" % utility)

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("every stopped compile ended at once and left the compiled data as it was")
