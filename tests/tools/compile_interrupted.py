#!/usr/bin/env python3
"""Both compilers stopped as a designer's machine stops them, on a copy of the sample: killed at each
rename in turn (strace's fault injection), and held to a file-size limit.

    compile_interrupted.py PROGRAM SAMPLE_DIR WORK_DIR

A compiled copy gets an object that changes the sheets' packing and levels that change the level
index; then each compiler is killed at its first rename, its second, and so on until it finishes. After
every kill the game started on the compiled data (inside DISPLAY) finds the compiled files exactly as
they were before that compile; only a compile that finished leaves exactly the new data, the same bytes
a compile of the new sources in a copy of its own writes. The next good compile leaves no temporary
file of the killed ones. Under a file-size limit each compiler fails with exit status 1, naming the
file and the reason, and leaves the compiled data and its folders as they were.
"""
import os
import resource
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compile_interrupted_support import change_sources, finished, leftovers, level_compilers_file, outputs  # noqa: E402
import compile_interrupted_support  # noqa: E402

PROGRAM, SAMPLE, WORK = sys.argv[1:4]
failures = []


def run(cwd, args, limit=None, wrap=None):
    def preexec():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    cmd = (wrap or []) + [PROGRAM, "--no-tests", "--config-path=" + os.path.join(WORK, "userdata")] + args
    env = dict(os.environ)
    if wrap:
        # LeakSanitizer cannot look at a process that strace traces: it would end a sanitizer build's
        # finished compile with a failure of its own.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=preexec,
                       timeout=120, env=env)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def fresh_copy(name):
    return compile_interrupted_support.fresh_copy(SAMPLE, WORK, name)


COMPILERS = ["compile_levels", "object_compiler"]

old_root = fresh_copy("old")
for utility in COMPILERS:
    rc, out = run(old_root, ["--utility=" + utility])
    check(rc == 0, "the first compile with %s: %d\n%s" % (utility, rc, out))
old = outputs(old_root)

new_root = fresh_copy("new")
change_sources(new_root)
for utility in COMPILERS:
    rc, out = run(new_root, ["--utility=" + utility])
    check(rc == 0, "the compile of the new sources with %s: %d\n%s" % (utility, rc, out))

game = os.path.join(WORK, "game")
shutil.rmtree(game, ignore_errors=True)
shutil.copytree(old_root, game)
change_sources(game)
expected_before = old
for utility in COMPILERS:
    # What this compiler writes, from the new sources, with the other's files as they are now.
    if utility == "compile_levels":
        expected_after = {p: d for p, d in old.items()}
        for p in list(expected_after):
            if level_compilers_file(p):
                del expected_after[p]
        for p, d in outputs(new_root).items():
            if level_compilers_file(p):
                expected_after[p] = d
    else:
        expected_after = outputs(new_root)
    check(expected_after != expected_before, "%s: the new sources change its output" % utility)
    n = 1
    while True:
        rc, out = run(game, ["--utility=" + utility],
                      wrap=["strace", "-f", "-o", os.devnull, "-e", "trace=renameat",
                            "-e", "inject=renameat:signal=KILL:when=%d" % n])
        # The game started on the compiled data, as a player starts it after the compile.
        read_rc, read_out = run(game, ["--compiled", "--utility=object_definition", "crate"])
        check(read_rc == 0, "%s killed at rename %d: the game on the compiled data: %d\n%s" %
              (utility, n, read_rc, read_out))
        state = finished(outputs(game))
        if rc == 0:
            check(state == expected_after, "%s finishing (rename %d on): the compiled data is not the new one" %
                  (utility, n))
            break
        check(rc in (-9, 137), "%s killed at rename %d: exit status %d\n%s" % (utility, n, rc, out))
        if state != expected_before:
            changed = sorted(p for p in set(state) | set(expected_before) if state.get(p) != expected_before.get(p))
            check(False, "%s killed at rename %d: the compiled data is no longer the old one: %s" %
                  (utility, n, changed))
        n += 1
        if n > 200:
            check(False, "%s never finished" % utility)
            break
    print("%s: killed at each of its first %d renames, the game found the old compiled data each time" %
          (utility, n - 1), flush=True)
    # The run that finished removed what the killed ones left.
    check(leftovers(outputs(game)) == [], "%s: temporaries of killed compiles stay: %s" %
          (utility, leftovers(outputs(game))))
    expected_before = expected_after

# A file-size limit: refused like any other write, told, nothing left, the data as it was.
before = outputs(game)
shutil.copy(os.path.join(game, "data", "level", "pond.cfg"), os.path.join(game, "data", "level", "zzz.cfg"))
with open(os.path.join(game, "data", "objects", "props", "beetle_big.cfg"), "a") as f:
    f.write("# changed\n")
for utility, limit in (("compile_levels", 4096), ("object_compiler", 8192)):
    rc, out = run(game, ["--utility=" + utility], limit=limit)
    check(rc == 1, "%s under a file-size limit: exit status %d\n%s" % (utility, rc, out))
    check("ERROR: could not write file: " in out and ": File too large\n" in out,
          "%s under a file-size limit names the file and the reason:\n%s" % (utility, out))
    check("FILE(S) COULD NOT BE WRITTEN; THE COMPILED DATA IS AS IT WAS" in out,
          "%s under a file-size limit says the data is as it was:\n%s" % (utility, out))
    check(outputs(game) == before, "%s under a file-size limit changed the compiled data" % utility)

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("every interrupted compile left the compiled data whole")
