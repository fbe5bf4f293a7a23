#!/usr/bin/env python3
"""Who owns a commit of the compiled data, with real compilers killed in process namespaces, where
process numbers repeat: a stopped commit is always put back and a live one never, two compiles take
turns, a game waits for a commit and refuses none silently, and a journal or a level index that is
not what a compile wrote is told.

    compile_owner.py PROGRAM SAMPLE_DIR WORK_DIR

Needs unshare(1) with PID namespaces (root) and strace; it fails when it cannot have them.
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compile_interrupted_support as support  # noqa: E402

PROGRAM, SAMPLE, WORK = sys.argv[1:4]
failures = []
USERDATA = os.path.join(WORK, "userdata")


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def command(args, mode=None, inject=None):
    """The program's command line; mode puts it in a PID namespace of its own:
    "first": it is process 1 there; "traced": strace is process 1 and it one of the next few numbers,
    the same each time; "beside": it is process 1 with other processes as the next few numbers."""
    cmd = [PROGRAM, "--no-tests", "--config-path=" + USERDATA] + args
    trace = ["strace", "-f", "-o", os.devnull]
    if inject:
        trace += ["-e", "trace=renameat", "-e", "inject=renameat:" + inject]
    if mode == "first":
        return ["unshare", "-pf", "--mount-proc"] + cmd
    if mode == "traced":
        return ["unshare", "-pf", "--mount-proc"] + trace + cmd
    if mode == "beside":
        return ["unshare", "-pf", "--mount-proc", "sh", "-c", "for n in 2 3 4 5 6 7 8; do sleep 120 & done; " +
                'exec "$0" "$@"'] + cmd
    return (trace if inject else []) + cmd


def environment(traced):
    env = dict(os.environ)
    if traced:
        # LeakSanitizer cannot look at a process that strace traces.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return env


def run(cwd, args, mode=None, inject=None, timeout=180):
    traced = mode == "traced" or inject is not None
    try:
        p = subprocess.run(command(args, mode, inject), cwd=cwd, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout, env=environment(traced))
    except subprocess.TimeoutExpired:
        return None, "(still running after %d s)" % timeout
    return p.returncode, p.stdout.decode("utf-8", "replace")


def start(cwd, args, inject=None):
    return subprocess.Popen(command(args, None, inject), cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True,
                            env=environment(inject is not None))


def journals(root):
    folder = os.path.join(root, "data", "compiled")
    return sorted(n for n in os.listdir(folder) if n.startswith(".commit-") and ".tmp-" not in n)


def reader(cwd, mode=None):
    """The game started on the compiled data, as a player starts it."""
    return run(cwd, ["--compiled", "--utility=object_definition", "crate"], mode)


rc, out = run(WORK if os.path.isdir(WORK) else "/", ["--help"], "first", timeout=60)
if rc is None or subprocess.run(["unshare", "-pf", "--mount-proc", "true"]).returncode != 0:
    print("FAILED: no PID namespace (unshare -pf --mount-proc) here; this test needs one")
    sys.exit(1)

os.makedirs(WORK, exist_ok=True)
old_root, old = support.compiled_copy(SAMPLE, WORK, "old", run, check)
new_root = support.fresh_copy(SAMPLE, WORK, "new")
support.change_sources(new_root)
for utility in ("compile_levels", "object_compiler"):
    rc, out = run(new_root, ["--utility=" + utility])
    check(rc == 0, "the compile of the new sources with %s: %s\n%s" % (utility, rc, out))
new = support.outputs(new_root)
# What the object compiler writes over the old compiled levels.
expected_new = {p: d for p, d in new.items() if not support.level_compilers_file(p)}
expected_new.update({p: d for p, d in old.items() if support.level_compilers_file(p)})


def game_copy():
    game = os.path.join(WORK, "game")
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(old_root, game)
    support.change_sources(game)
    return game


def killed_in_its_commit(game, what):
    """The object compiler killed at its fifth rename, traced in a namespace of its own: a low number
    that other processes in other namespaces have."""
    rc, out = run(game, ["--utility=object_compiler"], "traced", "signal=KILL:when=5")
    check(rc != 0, "%s: the compile killed at rename 5 ended with %s\n%s" % (what, rc, out))
    left = journals(game)
    check(len(left) == 1 and 1 < int(left[0][len(".commit-"):]) <= 8,
          "%s: the killed compile left %s" % (what, left))


# A journal of a process number that another process has (in another namespace): still put back.
game = game_copy()
killed_in_its_commit(game, "killed in a namespace")
rc, out = reader(game, "beside")
check(rc == 0, "the game beside a live process of the writer's number: %s\n%s" % (rc, out))
check(support.finished(support.outputs(game)) == old,
      "the game beside a live process of the writer's number did not put back the stopped commit")
check(journals(game) == [], "the journal of the stopped commit stays: %s" % journals(game))

# The next compile has the stopped one's number itself: its journal and temporaries are no live writer's.
killed_in_its_commit(game, "killed in a namespace again")
for f in ("data/compiled/level/NOTES.txt", "data/compiled/objects/mine.txt", "images/compiled-9.png"):
    with open(os.path.join(game, f), "w") as out_file:
        out_file.write("the user's")
rc, out = run(game, ["--utility=object_compiler"], "traced")
check(rc == 0 and "File exists" not in out, "the compile of the killed one's number: %s\n%s" % (rc, out))
state = support.outputs(game)
for f in ("data/compiled/level/NOTES.txt", "data/compiled/objects/mine.txt", "images/compiled-9.png"):
    check(state.pop(f, None) is not None, "the compile removed %s, which no compile wrote" % f)
check(state == expected_new, "the compile of the killed one's number did not leave exactly the new data: %s" %
      sorted(p for p in set(state) | set(expected_new) if state.get(p) != expected_new.get(p)))

# A stopped commit is put back before a newer one, never after it.
game = game_copy()
killed_in_its_commit(game, "killed before a newer compile")
rc, out = run(game, ["--utility=object_compiler"], "beside")
check(rc == 0, "the newer compile beside a live process of the writer's number: %s\n%s" % (rc, out))
rc, out = reader(game, "first")
check(rc == 0, "the game after the newer compile: %s\n%s" % (rc, out))
state = support.outputs(game)
check(state == expected_new, "a stopped commit was put back over a newer one: %s" %
      sorted(p for p in set(state) | set(expected_new) if state.get(p) != expected_new.get(p)))

# Two compiles at once: the second waits while the first is held in its commit; the first is killed
# there; the second puts it back, then commits; the next game finds the second's data.
game = game_copy()
first = start(game, ["--utility=object_compiler"], "delay_enter=3000000:when=5")
check(support.wait_for(lambda: journals(game) != [], 120), "the first compile never reached its commit")
second = start(game, ["--utility=object_compiler"])
time.sleep(1.0)
check(second.poll() is None, "the second compile did not wait for the first one's commit")
os.killpg(first.pid, signal.SIGKILL)
first.wait()
out = second.communicate(timeout=180)[0].decode("utf-8", "replace")
check(second.returncode == 0, "the second compile: %s\n%s" % (second.returncode, out))
check("object_compiler: waiting for the compile that is writing data/compiled to finish\n" in out,
      "the second compile did not say it waits:\n" + out)
rc, out = reader(game)
check(rc == 0 and support.outputs(game) == expected_new,
      "after two compiles at once the game did not find the second's data: %s\n%s" % (rc, out))

# A game started while a commit is under way waits for it.
game = game_copy()
compile_run = start(game, ["--utility=object_compiler"], "delay_enter=2000000:when=5")
check(support.wait_for(lambda: journals(game) != [], 120), "the compile never reached its commit")
game_run = start(game, ["--compiled", "--utility=object_definition", "crate"])
time.sleep(0.5)
check(game_run.poll() is None, "the game did not wait for the commit under way")
compile_out = compile_run.communicate(timeout=180)[0].decode("utf-8", "replace")
game_out = game_run.communicate(timeout=180)[0].decode("utf-8", "replace")
check(compile_run.returncode == 0, "the compile the game waited for: %s\n%s" % (compile_run.returncode, compile_out))
check(game_run.returncode == 0 and "the game: waiting for the compile" in game_out,
      "the game started during a commit: %s\n%s" % (game_run.returncode, game_out))

# While a game plays from the compiled data, a compile refuses and says so; afterwards it compiles.
game = game_copy()
before = support.outputs(game)
playing = start(game, ["--compiled"])


def a_game_holds_it():
    try:
        fd = os.open(os.path.join(game, "data", "compiled", ".playing"), os.O_RDONLY)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return False
    except OSError:
        return True
    finally:
        os.close(fd)


check(support.wait_for(lambda: a_game_holds_it() or playing.poll() is not None, 120) and playing.poll() is None,
      "the game on the compiled data did not hold it")
rc, out = run(game, ["--utility=object_compiler"])
check(rc == 1 and "ERROR: a game is playing from the compiled data in data/compiled: quit the game, then "
      "compile again\n" in out, "a compile while a game plays: %s\n%s" % (rc, out))
check(support.outputs(game) == before, "a compile while a game plays changed the compiled data")
os.killpg(playing.pid, signal.SIGKILL)
playing.wait()
rc, out = run(game, ["--utility=object_compiler"])
check(rc == 0, "the compile after the game: %s\n%s" % (rc, out))

# A level index cut short or missing is told at the start of the game, not at the first change of level.
index = os.path.join(game, "data", "compiled", "level_index.cfg")
with open(index, "rb") as f:
    whole = f.read()
for what, text in (("cut short", whole[:len(whole) // 2]), ("missing", None)):
    if text is None:
        os.remove(index)
    else:
        with open(index, "wb") as f:
            f.write(text)
    rc, out = run(game, ["--compiled"], timeout=60)
    check(rc == 1 and "ERROR: the compiled data has no whole level index (data/compiled/level_index.cfg)" in out,
          "the game with a level index %s: %s\n%s" % (what, rc, out))
# The index's own element is not looked at: one of another name (say, written by hand) still plays.
with open(index, "wb") as f:
    f.write(whole.replace(b"[level_index]", b"[levels]", 1).replace(b"[/level_index]", b"[/levels]", 1))
renamed = start(game, ["--compiled"])
ended = support.wait_for(lambda: renamed.poll() is not None, 30)
if not ended:
    os.killpg(renamed.pid, signal.SIGKILL)
out = renamed.communicate(timeout=60)[0].decode("utf-8", "replace")
check(not ended, "the game with a level index of another element name ended at its start: %s\n%s" %
      (renamed.returncode, out))
with open(index, "wb") as f:
    f.write(whole)

# A journal naming files outside the compiled data is followed in nothing, told, and left in place.
outside = os.path.join(WORK, "outside")
os.makedirs(outside, exist_ok=True)
notes, absolute = os.path.join(outside, "notes.txt"), os.path.join(outside, "absolute.txt")
for f in (notes, absolute):
    with open(f, "w") as out_file:
        out_file.write("the user's")
with open(absolute + ".tmp-3999999-0", "w") as out_file:
    out_file.write("another")
journal = os.path.join(game, "data", "compiled", ".commit-3999999")
with open(journal, "w") as f:
    # A file new in that set (removed on a put-back) and one kept (its keeping name put over it).
    f.write("../outside/notes.txt\t../outside/notes.txt.tmp-3999999-1\t\n%s\t\t%s.tmp-3999999-0\n" % (absolute, absolute))
before = support.outputs(game)
for args in (["--utility=compile_levels"], ["--compiled", "--utility=object_definition", "crate"]):
    rc, out = run(game, args)
    check(rc == 1 and "ERROR: data/compiled/.commit-3999999 is not a journal of this program's compiles" in out,
          "%s with a journal naming files outside: %s\n%s" % (args[-1], rc, out))
    for f in (notes, absolute):
        check(os.path.exists(f) and open(f).read() == "the user's", "%s: %s was touched" % (args[-1], f))
    check(os.path.exists(journal), "%s removed the foreign journal" % args[-1])
    check(support.outputs(game) == before, "%s with a foreign journal changed the compiled data" % args[-1])
os.remove(journal)

# Standard error a file under a small file-size limit: the compile fails with its reason, never with
# the limit's signal.
with open(os.path.join(WORK, "stderr.txt"), "wb") as err:
    def small_limit():
        import resource
        resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))
    p = subprocess.run(command(["--utility=object_compiler"]), cwd=game, stdout=err, stderr=err,
                       preexec_fn=small_limit, timeout=180)
check(p.returncode == 1, "the object compiler with standard error under a file-size limit: %d" % p.returncode)

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("every commit was owned by its lock, whatever the process numbers")
