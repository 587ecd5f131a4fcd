#!/usr/bin/env python3
"""Shows that a change of the code left the tool's behaviour as it was, before
a refactoring lands: builds a release binary of an earlier revision ("before")
and of the working tree ("after"), runs both over the same tables with the same
switches, and compares every run: standard output and standard error byte for
byte, the exit status, the table's bytes afterwards and every file left beside
it (the undo files, by name and bytes). Each difference is printed; the exit
status is 1 when any run differs, 0 when all agree.

    python3 tests/same_behaviour.py --before <rev> [--after-build DIR]
        [--before-build DIR] [--jobs 2] [--sample N] [--show N] [--keep]

<rev> is built from `git archive` in a temporary folder (kept with --keep, to be
passed later as --before-build); the working tree is built in build-same/.
A build folder given is used as it is. Not part of ctest: it needs two builds,
and the whole set (some 29,000 tables, 170,000 runs compared) takes about 40
minutes on two shared cores; --sample 20 (every 20th table) two or three.

The tables, each under the name shown:
  - every file of tests/corpus/files, under its own name;
  - the e2e matrix's damaged copies of every sound corpus table
    (test_confirmation.ROWS and damaged_tables) and every damaged copy of the
    writers' habits (test_habits.HABITS and damaged_copies), as T.DBF, by
    import: the very generators the suites use;
  - the tables the other e2e tests of test_confirmation, test_habits and
    test_crash_states build inside their methods: those tests run once, with
    the before binary behind a wrapper script that copies each table it is
    given into a folder before it runs the tool. What it kept, less repeats,
    is taken under the names the tests gave. The crash states need strace,
    python3-dbf, python3-dbfread, gdal-bin and python3-gdal (Debian's
    interpreter, as tests/run_all.sh runs it); without them there are fewer.
  - and once, every corpus table in one folder, checked with -n by its name.

The runs of each table: -n; /F; /F --json; -n --scan; and no switch (no
terminal and no standard input: nobody can be asked). After a /F run every
undo file left is taken back with --undo, and that run compared too. Each run
has a fresh copy of the table, in one folder that the before and the after
run of a table share, named relatively, from /dev/null, in a session of its
own (no terminal within reach), with a fixed environment.

The undo file keeps the table's identity (device and inode), which no two
copies share. It is checked against the table's own, and only then replaced
by a mark (the file's CRC changed to match, a wrong one kept wrong), so that
a wrong identity still shows as a difference.
"""
import argparse
import concurrent.futures
import difflib
import hashlib
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
E2E = os.path.join(ROOT, "tests", "e2e")
CORPUS_FILES = os.path.join(ROOT, "tests", "corpus", "files")
UNDO_EXTENSION = ".hdrmend-undo"
# The runtime linked in: loading the shared libraries costs more than a run
# of the tool on a small table, and the tool is started some 340,000 times. Both builds
# alike; how the binary is linked changes no word it writes.
CMAKE_OPTIONS = ["-DHDRMEND_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Release", "-DHDRMEND_SANITIZE=OFF",
                 "-DHDRMEND_FUZZ=OFF", "-DHDRMEND_STATIC_LIBS=ON"]
# Debian's interpreter: the readers and writers the crash states need are
# Debian packages, whatever else stands first on PATH.
E2E_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

# Each switch set, with the name in the place its users put it.
SWITCH_SETS = [
    ("-n", lambda name: ["-n", name]),
    ("/F", lambda name: [name, "/F"]),
    ("/F --json", lambda name: ["/F", "--json", name]),
    ("-n --scan", lambda name: ["-n", "--scan", name]),
    ("no switch", lambda name: [name]),
]
# The matrix tests whose tables are imported; every other test of these
# modules runs behind the recording wrapper.
IMPORTED = {"test_sound_tables_damaged_one_thing_at_a_time", "test_every_habit_under_every_damage"}
RECORDED_MODULES = ["test_confirmation", "test_habits", "test_crash_states"]
RUN_TIMEOUT = 300


def say(text):
    sys.stderr.write("same_behaviour: %s\n" % text)
    sys.stderr.flush()


def run_logged(command, log, **options):
    """Runs a build step with its output in log; on failure shows the log's end."""
    with open(log, "ab") as f:
        f.write(("\n$ %s\n" % " ".join(map(shlex.quote, command))).encode())
        f.flush()
        proc = subprocess.run(command, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **options)
    if proc.returncode != 0:
        with open(log, "rb") as f:
            tail = f.read()[-4000:].decode("utf-8", "replace")
        sys.exit("same_behaviour: %s failed (status %d), log %s:\n%s" % (command[0], proc.returncode, log, tail))


def build(source, folder, jobs):
    """A release build of source in folder, as the package is built; the
    test suite left out, which only one build needs."""
    os.makedirs(folder, exist_ok=True)
    log = os.path.join(folder, "same-behaviour-build.log")
    run_logged(["cmake", "-S", source, "-B", folder] + CMAKE_OPTIONS, log)
    # Two cores at most on the shared machines, whatever --jobs says.
    run_logged(["cmake", "--build", folder, "-j", str(max(1, min(jobs, 2)))], log)
    return binary_in(folder)


def binary_in(folder):
    path = os.path.join(os.path.abspath(folder), "hdrmend")
    if not os.access(path, os.X_OK):
        sys.exit("same_behaviour: no hdrmend binary in %s" % folder)
    return path


def build_revision(rev, scratch, jobs):
    """The source of rev as git stores it (no file of the working tree) and
    its build, both under scratch."""
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", rev + "^{commit}"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if commit.returncode != 0:
        sys.exit("same_behaviour: no revision %s: %s" % (rev, commit.stderr.decode().strip()))
    commit = commit.stdout.decode().strip()
    source = os.path.join(scratch, "src")
    os.makedirs(source)
    archive = subprocess.Popen(["git", "-C", ROOT, "archive", "--format=tar", commit], stdout=subprocess.PIPE)
    unpack = subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout)
    archive.stdout.close()
    if archive.wait() != 0 or unpack.returncode != 0:
        sys.exit("same_behaviour: git archive of %s failed" % commit)
    return commit, build(source, os.path.join(scratch, "build"), jobs)


# --- the tables ---------------------------------------------------------------

def e2e_generators():
    """The e2e modules whose generators make the matrix's tables. The harness
    takes the tool's command from the arguments when it is imported: it gets
    none, as for a native build."""
    saved = sys.argv
    sys.argv = [saved[0]]
    sys.path.insert(0, E2E)
    try:
        import test_confirmation
        import test_habits
    finally:
        sys.argv = saved
    return test_confirmation, test_habits


WRAPPER = """#!/bin/sh
# Keeps a copy of each table the tool is given, then runs the tool itself.
# Undo files and switches are no tables; a time first keeps the order of runs.
n=0
for a in "$@"; do
  case "$a" in
    -*|*%(undo)s) continue ;;
  esac
  if [ -f "$a" ]; then
    n=$((n + 1))
    kept=%(folder)s/$(date +%%s%%N)-$$-$n
    mkdir "$kept" && cp -- "$a" "$kept/"
  fi
done
exec %(tool)s "$@"
"""

# Runs the tests of one module but those whose tables are imported, with the
# tool's command given as the suites take it.
DRIVER = r"""
import sys, unittest
folder, module, skip, tool = sys.argv[1], sys.argv[2], set(sys.argv[3].split(",")), sys.argv[4]
sys.path.insert(0, folder)
sys.argv = [sys.argv[0], tool]
tests = __import__(module)
def flat(suite):
    for test in suite:
        yield from flat(test) if isinstance(test, unittest.TestSuite) else [test]
suite = unittest.TestSuite(t for t in flat(unittest.defaultTestLoader.loadTestsFromModule(tests))
                           if getattr(t, "_testMethodName", "") not in skip)
result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
print("ran %d, skipped %d: %s" % (result.testsRun, len(result.skipped),
      "; ".join(sorted({why for _, why in result.skipped}))))
"""


def record_tables(tool, scratch):
    """(label, name, bytes) of every table the inline tests hand the tool,
    each once, in the order the tests first gave it."""
    tables, seen = [], set()
    for module in RECORDED_MODULES:
        kept = os.path.join(scratch, "kept-" + module)
        cwd = os.path.join(scratch, "cwd-" + module)
        os.makedirs(kept)
        os.makedirs(cwd)
        wrapper = os.path.join(scratch, "hdrmend-" + module)
        with open(wrapper, "w") as f:
            f.write(WRAPPER % {"undo": UNDO_EXTENSION, "folder": shlex.quote(kept), "tool": shlex.quote(tool)})
        os.chmod(wrapper, 0o755)
        log = os.path.join(scratch, module + ".log")
        started = time.time()
        with open(log, "wb") as f:
            subprocess.run([E2E_PYTHON, "-c", DRIVER, E2E, module, ",".join(sorted(IMPORTED)), wrapper],
                           cwd=cwd, stdin=subprocess.DEVNULL, stdout=f, stderr=subprocess.STDOUT, timeout=3600)
        with open(log, "rb") as f:
            summary = f.read().decode("utf-8", "replace").rstrip().rsplit("\n", 1)[-1]
        new = 0
        for run in sorted(os.listdir(kept)):
            for name in os.listdir(os.path.join(kept, run)):
                with open(os.path.join(kept, run, name), "rb") as f:
                    data = f.read()
                digest = hashlib.sha256(name.encode() + b"\0" + data).digest()
                if digest not in seen:
                    seen.add(digest)
                    new += 1
                    tables.append(("%s #%d" % (module, new), name, data))
        say("%s: %d tables recorded in %.0f s (%s)" % (module, new, time.time() - started, summary))
    return tables


def read(path):
    with open(path, "rb") as f:
        return f.read()


def all_tables(recorded):
    """(label, name, bytes) of every table, in a fixed order."""
    confirmation, habits = e2e_generators()
    for name in sorted(os.listdir(CORPUS_FILES)):
        yield "corpus " + name, name, read(os.path.join(CORPUS_FILES, name))
    for row in confirmation.ROWS:
        sound = read(os.path.join(CORPUS_FILES, row["file"]))
        for what, data, _ in confirmation.damaged_tables(sound):
            yield "matrix %s / %s" % (row["file"], what), "T.DBF", data
    for habit in habits.HABITS:
        for copy in habits.damaged_copies(habit):
            yield "habit %s / %s" % (habit.name, copy.damage), "T.DBF", copy.data
    yield from recorded


# --- one table, both binaries (in a worker) -----------------------------------

WORKER = {}


def start_worker(before, after, scratch):
    # One folder per worker, the same for the before and the after run of a
    # table: no path the tool might show can differ between them.
    home = os.path.join(scratch, "worker-%d" % os.getpid())
    os.makedirs(os.path.join(home, "t"))
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8", "TZ": "UTC", "HOME": home}
    WORKER.update(tools={"before": before, "after": after}, home=home, folder=os.path.join(home, "t"), env=env)
    signal.signal(signal.SIGALRM, end_hung_run)


def end_hung_run(signum, frame):
    WORKER["hung"] = True
    WORKER["running"].kill()


def normal_undo(data, folder):
    """The undo file's bytes, its table's identity replaced by a mark where it
    is the identity of the table beside it (the CRC changed by as much, so
    that one wrong before stays wrong)."""
    if not data.startswith(b"HDRMUNDO") or len(data) < 12:
        return data
    at = 12 + struct.unpack_from("<H", data, 10)[0]
    if len(data) < at + 16 + 4:
        return data
    name = data[12:at].decode("utf-8", "surrogateescape")
    try:
        st = os.stat(os.path.join(folder, name))
    except (OSError, ValueError):
        return data
    if struct.unpack_from("<QQ", data, at) != (st.st_dev, st.st_ino):
        return data
    body = data[:at] + b"<identity ok>..." + data[at + 16:-4]
    crc = struct.unpack("<I", data[-4:])[0] ^ zlib.crc32(data[:-4]) ^ zlib.crc32(body)
    return body + struct.pack("<I", crc)


def snapshot(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        data = read(os.path.join(folder, name))
        files[name] = normal_undo(data, folder) if name.endswith(UNDO_EXTENSION) else data
    return files


def run_tool(tool, args):
    home, folder = WORKER["home"], WORKER["folder"]
    out_path, err_path = os.path.join(home, "out"), os.path.join(home, "err")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen([tool] + args, cwd=folder, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                env=WORKER["env"], start_new_session=True)
        # A wait with a timeout polls, asleep between looks longer than a run
        # takes: the wait blocks, and an alarm ends a run that hangs.
        WORKER["running"], WORKER["hung"] = proc, False
        signal.alarm(RUN_TIMEOUT)
        status = proc.wait()
        signal.alarm(0)
        if WORKER["hung"]:
            status = "no end after %d s" % RUN_TIMEOUT
    return {"status": status, "stdout": read(out_path), "stderr": read(err_path), "files": snapshot(folder)}


def fresh_folder(files):
    folder = WORKER["folder"]
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def steps(which, files, args, undo):
    """The runs of one switch set by one binary: the run itself, then, where
    undo, one --undo for each undo file it left."""
    fresh_folder(files)
    done = [(" ".join(args), run_tool(WORKER["tools"][which], args))]
    if undo:
        for name in [n for n in done[0][1]["files"] if n.endswith(UNDO_EXTENSION) and n not in files]:
            done.append(("--undo " + name, run_tool(WORKER["tools"][which], ["--undo", name])))
    return done


def show_bytes(a, b):
    """Where two byte strings part, with the bytes around it."""
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    start = max(0, at - 8)
    return ["lengths %d and %d, first difference at offset %d" % (len(a), len(b), at),
            "before: %s" % a[start:at + 24].hex(" "), "after:  %s" % b[start:at + 24].hex(" ")]


def show_text(a, b):
    lines = lambda data: [line.replace("\r", "\\r") for line in data.decode("latin-1").split("\n")]
    diff = list(difflib.unified_diff(lines(a), lines(b), "before", "after", n=1, lineterm=""))
    return diff[:16] + (["... (%d lines more)" % (len(diff) - 16)] if len(diff) > 16 else [])


def differences(before, after):
    """(what, lines) for each way the two results of one run differ."""
    found = []
    if before["status"] != after["status"]:
        found.append(("exit status", ["before %s, after %s" % (before["status"], after["status"])]))
    for stream in ("stdout", "stderr"):
        if before[stream] != after[stream]:
            found.append((stream, show_text(before[stream], after[stream])))
    if list(before["files"]) != list(after["files"]):
        found.append(("files left", ["before: %s" % " ".join(before["files"]),
                                     "after:  %s" % " ".join(after["files"])]))
    for name in before["files"]:
        if name in after["files"] and before["files"][name] != after["files"][name]:
            found.append(("bytes of " + name, show_bytes(before["files"][name], after["files"][name])))
    return found


def compare(label, sets, files):
    """Runs both binaries on the table for each (switches, args, undo) of
    sets; returns the number of runs compared and the differences, each as
    (table, run, what, lines)."""
    runs, found = 0, []
    for switches, args, undo in sets:
        before, after = steps("before", files, args, undo), steps("after", files, args, undo)
        for i in range(max(len(before), len(after))):
            runs += 1
            if i >= len(before) or i >= len(after):
                extra = (after if i >= len(before) else before)[i][0]
                found.append((label, switches, "runs", ["only %s runs %s" % (
                    "after" if i >= len(before) else "before", extra)]))
                continue
            run = switches if i == 0 else "%s, then %s" % (switches, before[i][0])
            found += [(label, run, what, lines) for what, lines in differences(before[i][1], after[i][1])]
    return runs, found


def compare_table(label, name, data):
    shown = name if not name.startswith("-") else "./" + name
    sets = [(switches, make(shown), "/F" in switches) for switches, make in SWITCH_SETS]
    return compare(label, sets, {name: data})


def compare_folder(names):
    """Every corpus table in one folder, checked at once by their names."""
    files = {name: read(os.path.join(CORPUS_FILES, name)) for name in names}
    tables = sorted(n for n in names if n.lower().endswith(".dbf"))
    return compare("folder of %d corpus tables" % len(tables), [("-n over the folder", ["-n"] + tables, False)], files)


# --- the run ------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description="Compare the behaviour of an earlier revision's build with the "
                                                 "working tree's, run by run.")
    parser.add_argument("--before", metavar="REV", help="the revision to compare with (built in a temporary folder)")
    parser.add_argument("--before-build", metavar="DIR", help="a build folder of the earlier revision, used as it is")
    parser.add_argument("--after-build", metavar="DIR",
                        help="a build folder of the working tree, used as it is (default: build build-same/)")
    parser.add_argument("--jobs", type=int, default=2, help="tables run at once (default 2)")
    parser.add_argument("--sample", type=int, default=1, metavar="N", help="take every Nth table only")
    parser.add_argument("--show", type=int, default=40, metavar="N", help="differences shown in full (default 40)")
    parser.add_argument("--keep", action="store_true", help="keep the before build and the recorded tables")
    args = parser.parse_args()
    if not args.before and not args.before_build:
        parser.error("--before REV or --before-build DIR is needed")
    if args.jobs < 1 or args.sample < 1:
        parser.error("--jobs and --sample take a number of 1 or more")
    started = time.time()
    scratch = tempfile.mkdtemp(prefix="hdrmend-same-")
    # The runs' folders in memory where there is such a file system: a /F run
    # flushes the table, the undo file and the folder, thousands of times.
    runs_root = tempfile.mkdtemp(prefix="hdrmend-same-runs-", dir="/dev/shm" if os.access("/dev/shm", os.W_OK)
                                 else None)
    try:
        if args.before_build:
            before, what = binary_in(args.before_build), args.before_build
        else:
            say("building %s" % args.before)
            commit, before = build_revision(args.before, scratch, args.jobs)
            what = "%s (%s)" % (args.before, commit[:12])
        if args.after_build:
            after = binary_in(args.after_build)
        else:
            say("building the working tree in build-same/")
            after = build(ROOT, os.path.join(ROOT, "build-same"), args.jobs)
        say("before: %s; after: %s; built in %.0f s" % (what, after, time.time() - started))
        recorded = record_tables(before, scratch)
        result = run_all(before, after, recorded, runs_root, args)
    finally:
        shutil.rmtree(runs_root, ignore_errors=True)
        if args.keep:
            say("kept %s (the before build in build/, the recorded tables in kept-*/)" % scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    tables, runs, found = result
    for table, run, what, lines in found[:args.show]:
        print("DIFFERS: %s [%s]: %s" % (table, run, what))
        print("".join("    %s\n" % line for line in lines), end="")
    if len(found) > args.show:
        print("... and %d differences more" % (len(found) - args.show))
    if found:
        kinds = {}
        for _, run, what, _ in found:
            key = (run.split(", then")[0] + (", then --undo" if ", then" in run else ""), what)
            kinds[key] = kinds.get(key, 0) + 1
        print("differences by run and kind: " + "; ".join("%s %s: %d" % (r, w, n) for (r, w), n in sorted(kinds.items())))
    runs_differing = len({(t, r) for t, r, _, _ in found})
    print("%s: %d runs compared over %d tables and one folder, %d differ (%.0f s)" % (
        "DIFFERENT" if found else "same behaviour", runs, tables, runs_differing, time.time() - started))
    return 1 if found else 0


def run_all(before, after, recorded, runs_root, args):
    """Both binaries over every table (every Nth with --sample) in a pool of
    --jobs processes; returns the tables, the runs compared and the
    differences, in the tables' order."""
    tables = runs = 0
    results = {}
    seen = set()
    last_word = time.time()
    with concurrent.futures.ProcessPoolExecutor(args.jobs, initializer=start_worker,
                                                initargs=(before, after, runs_root)) as pool:
        pending = {pool.submit(compare_folder, sorted(os.listdir(CORPUS_FILES))): -1}
        index = 0
        for label, name, data in all_tables(recorded):
            # A table made twice (the same bytes, the same name) is run once.
            digest = hashlib.sha256(name.encode() + b"\0" + data).digest()
            if digest in seen:
                continue
            seen.add(digest)
            index += 1
            if (index - 1) % args.sample:
                continue
            pending[pool.submit(compare_table, label, name, data)] = index
            # Only a few tables at a time in the queue: the copies of large
            # tables would fill the memory.
            while len(pending) >= 4 * args.jobs:
                done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
                for future in done:
                    results[pending.pop(future)] = future.result()
            if time.time() - last_word > 60:
                last_word = time.time()
                found = sum(len(r[1]) for r in results.values())
                say("%d tables done, %d runs, %d differences so far" % (
                    len(results), sum(r[0] for r in results.values()), found))
        for future in concurrent.futures.as_completed(pending):
            results[pending[future]] = future.result()
    found = []
    for key in sorted(results):
        tables += key >= 0
        runs += results[key][0]
        found += results[key][1]
    return tables, runs, found


if __name__ == "__main__":
    sys.exit(main())
