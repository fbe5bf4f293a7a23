"""What the tests of interrupted and concurrent compiles share: copies of the sample, the change of
sources that moves every compiled file, and the compiled files' digests."""
import hashlib
import os
import shutil
import time

BEETLE = """[custom_object]
id="beetle_big"
[animation]
id="normal"
image="objects/beetle.png"
rect="0,0,143,71"
[/animation]
[/custom_object]
"""


def outputs(root):
    """Every compiled file (the sheets of images/ and all of data/compiled/) with its digest."""
    found = {}
    for top in ("images", os.path.join("data", "compiled")):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                if top == "images" and "compiled" not in name:
                    continue
                with open(path, "rb") as f:
                    found[rel] = hashlib.md5(f.read()).hexdigest()
    return found


def leftovers(state):
    return sorted(p for p in state if ".tmp-" in p or os.path.basename(p).startswith(".commit-"))


def finished(state):
    return {p: d for p, d in state.items() if p not in leftovers(state)}


def fresh_copy(sample, work, name):
    root = os.path.join(work, name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for top in ("data", "images"):
        shutil.copytree(os.path.join(sample, top), os.path.join(root, top))
    return root


def wait_for(predicate, seconds, step=0.05):
    """Whether the predicate came true within the time, asked every step seconds."""
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(step)
    return False


def compiled_copy(sample, work, name, run, check):
    """A copy of the sample compiled by both compilers (run(cwd, args) gives the exit status and the
    output), and its compiled files' digests."""
    root = fresh_copy(sample, work, name)
    for utility in ("compile_levels", "object_compiler"):
        rc, out = run(root, ["--utility=" + utility])
        check(rc == 0, "the first compile with %s: %s\n%s" % (utility, rc, out))
    return root, outputs(root)


def change_sources(root):
    """An object that changes the sheets' packing and levels that change the level index."""
    with open(os.path.join(root, "data", "objects", "props", "beetle_big.cfg"), "w") as f:
        f.write(BEETLE)
    level_dir = os.path.join(root, "data", "level")
    for copy in ("pond-again.cfg", "zz-pond.cfg"):
        shutil.copy(os.path.join(level_dir, "pond.cfg"), os.path.join(level_dir, copy))


def level_compilers_file(p):
    """Whether the level compiler writes the compiled file (the object compiler writes the others)."""
    return (p.startswith("data/compiled/level") or p.startswith("data/compiled/tiles") or "tiles-compiled" in p
            or p == "data/compiled/compile_levels-outputs.txt")


def command(program, userdata, args, trace=None):
    """The program's command line; trace: strace's filters and injections to run it under."""
    cmd = [program, "--no-tests", "--config-path=" + userdata] + args
    return (["strace", "-f", "-o", os.devnull] + trace + cmd) if trace else cmd


def environment(traced):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    if traced:
        # LeakSanitizer cannot look at a process that strace traces.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return env


def program_pid(p, program):
    """The program's process under strace: the child of the Popen that runs the program (strace forks
    others of its own first, to try the system's tracing)."""
    def child():
        try:
            with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                kids = f.read().split()
            for kid in kids:
                with open("/proc/%s/cmdline" % kid, "rb") as f:
                    if f.read().split(b"\0")[0] == program.encode():
                        return int(kid)
        except OSError:
            pass
        return None
    return child() if wait_for(lambda: child() is not None, 30) else None
