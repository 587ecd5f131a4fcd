"""Damage as it really happens. Real writers (python3-dbf, GDAL's ogr2ogr,
octave-io's dbfwrite) run under strace; their table is rebuilt as it stood
after each of their writes and truncations, as if the writer had been killed
there, and a power cut adds its own states: a write torn at a 512-byte
boundary, the last writes lost with the length kept (zeros), and the finished
table padded by a copy tool. For every state, hdrmend /F must leave exactly the
bytes the rules call for, a second check must agree, and where the writer's
header was whole and nothing was lost, dbfread and GDAL must read every record
kept.

Then hdrmend is the writer: a power cut before its flush may keep any subset of
its writes and its truncation; a second run must then give the table that an
uninterrupted repair gives."""
import itertools
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest

import harness
from harness import ToolCase

try:
    import dbf
    import dbfread
    from osgeo import ogr
except ImportError:      # reported as a skip below, never as a pass
    dbf = None

HAVE_TOOLS = dbf is not None and shutil.which("strace") and shutil.which("ogr2ogr")
ROWS = [("Ada", 36), ("Alan", 41), ("Grace", 85), ("Edsger", 72), ("Barbara", 84)]
MORE = [("Donald", 86), ("Niklaus", 89), ("Frances", 88)]
# octave-io writes all its records at once: enough of them that a power cut
# tears that write at 512 bytes.
OCTAVE_ROWS = [(n, a + k) for k in (0, 100) for n, a in ROWS + MORE]
# So do spatialite, R and pyshp, through a buffer of 4 KiB or more.
MANY_ROWS = [(n[:6] + str(k), a + k) for k in range(0, 800, 100) for n, a in ROWS + MORE]
# Under wine every run starts a process of its own: a sample of the states.
SAMPLE = 9 if harness.WINDOWS else 1


def dbf_writer(rows, new=True):
    fields = ", 'name C(10); age N(3,0)', dbf_type='db3'" if new else ""
    return [sys.executable, "-c",
            "import dbf, sys\n"
            "t = dbf.Table(sys.argv[1]%s)\n"
            "t.open(mode=dbf.READ_WRITE)\n"
            "for r in %r: t.append(r)\n"
            "t.close()\n" % (fields, rows), "T.DBF"]


def spatialite_setup(rows):
    """A database of spatialite's shell (spatialite-bin) holding rows; its
    .dumpdbf writes them as a table."""
    values = ", ".join("('%s', %d)" % r for r in rows)
    return ["spatialite", "x.sqlite", "create table t (name text, age integer); insert into t values %s;" % values]


def r_writer(rows):
    """R's foreign::write.dbf (r-cran-foreign)."""
    return ["Rscript", "--vanilla", "-e", "foreign::write.dbf(data.frame(name = c(%s), age = c(%s)), 'T.dbf')" % (
        ", ".join('"%s"' % n for n, _ in rows), ", ".join("%dL" % a for _, a in rows))]


def xbase_writer(rows, new=True):
    """Perl's XBase module (libdbd-xbase-perl): a new table, or records
    appended to one."""
    opening = ('XBase->create(name => "T.dbf", field_names => ["NAME", "AGE"], field_types => ["C", "N"], '
               'field_lengths => [10, 3], field_decimals => [0, 0])' if new else 'XBase->new("T.dbf")')
    return ["perl", "-MXBase", "-e",
            "my $t = %s or die XBase->errstr; for my $r (%s) { $t->set_record($t->last_record + 1, @$r) or die } "
            "$t->close;" % (opening, ", ".join('["%s", %d]' % r for r in rows))]


def pyshp_writer(rows):
    """pyshp (python3-pyshp): a shapefile of null shapes, its table T.dbf."""
    return [sys.executable, "-c",
            "import shapefile\n"
            "w = shapefile.Writer('T', shapeType=shapefile.NULL)\n"
            "w.field('NAME', 'C', 10)\n"
            "w.field('AGE', 'N', 3, 0)\n"
            "for r in %r:\n"
            "    w.null()\n"
            "    w.record(*r)\n"
            "w.close()\n" % (rows,)]


def shapelib_setup(folder, rows):
    """A table of shapelib's dbfcreate and dbfadd (Debian package shapelib)."""
    subprocess.run(["dbfcreate", "T", "-s", "NAME", "10", "-n", "AGE", "3", "0"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for name, age in rows:
        subprocess.run(["dbfadd", "T", name, str(age)], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


# What each of the further writers needs: (Debian package, a command that
# succeeds where it is installed).
NEEDS = {
    "spatialite-bin": ("spatialite-bin", ["spatialite", "-version"]),
    "r-cran-foreign": ("r-base-core and r-cran-foreign", ["Rscript", "--vanilla", "-e", "library(foreign)"]),
    "libdbd-xbase-perl": ("libdbd-xbase-perl", ["perl", "-MXBase", "-e", "1"]),
    "python3-pyshp": ("python3-pyshp", [sys.executable, "-c", "import shapefile"]),
    "shapelib": ("shapelib", ["dbfcreate"]),
}


def writer_missing(name):
    """Why the writer of that name cannot run here, or None."""
    need = NEEDS.get(name.split()[0].rstrip(","))
    if need is None:
        return None
    package, probe = need
    try:
        ok = subprocess.run(probe, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=120).returncode in ((0, 1) if probe == ["dbfcreate"] else (0,))
    except OSError:
        ok = False
    return None if ok else "needs " + package


def csv_file(folder, name, rows):
    with open(os.path.join(folder, name), "w") as f:
        f.write("name,age\n" + "".join("%s,%d\n" % r for r in rows))


def trace(command, folder, target, env=None, any_status=False):
    """Runs command under strace in folder; returns the table's bytes before it
    ran and the list of changes it made to target, in order:
    ("write", offset, bytes), ("truncate", length) or ("sync",). any_status:
    for a writer whose exit status says nothing (octave may fail on its way
    out after the table is written); its table judges."""
    path = os.path.join(folder, target)
    before = b""
    if os.path.exists(path):
        with open(path, "rb") as f:
            before = f.read()
    log = os.path.join(folder, "strace.log")
    proc = subprocess.run(["strace", "-xx", "-s", "1000000", "-o", log, "-e",
                           "trace=open,openat,creat,read,write,pwrite64,lseek,ftruncate,fsync,fdatasync,close,dup,dup2,"
                           "dup3"] + command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          env=dict(os.environ, **(env or {})))
    # The tool's own statuses are fsck's bits; anything else is strace's or a crash.
    if not any_status and not 0 <= proc.returncode < 16:
        raise subprocess.CalledProcessError(proc.returncode, proc.args)
    ops, fds, positions = [], set(), {}
    text = lambda s: bytes.fromhex(s.replace("\\x", ""))
    with open(log) as f:
        lines = f.read().splitlines()
    for line in lines:
        call = re.match(r'(\w+)\((.*)\)\s+= (-?\d+)', line)
        if not call or int(call.group(3)) < 0:
            continue
        name, args, result = call.group(1), call.group(2), int(call.group(3))
        if name in ("open", "openat", "creat"):
            opened = re.search(r'"((?:\\x[0-9a-f]{2})*)"', args)
            if opened and os.path.basename(text(opened.group(1)).decode()) == target:
                fds.add(result)
                positions[result] = 0
                if "O_TRUNC" in args or name == "creat":
                    ops.append(("truncate", 0))
            continue
        fd = int(args.split(",")[0])
        if fd not in fds:
            continue
        if name == "close":
            fds.discard(fd)
        elif name == "lseek":
            positions[fd] = result
        elif name == "read":
            # A stream opened for update (R's foreign, through stdio) seeks
            # to a block's start and reads it before it writes.
            positions[fd] += result
        elif name in ("write", "pwrite64"):
            data = text(re.search(r'"((?:\\x[0-9a-f]{2})*)"', args).group(1))[:result]
            at = int(args.rsplit(",", 1)[1]) if name == "pwrite64" else positions[fd]
            ops.append(("write", at, data))
            if name == "write":
                positions[fd] = at + result
        elif name == "ftruncate":
            ops.append(("truncate", int(args.split(",")[1])))
        elif name in ("fsync", "fdatasync"):
            ops.append(("sync",))
    return before, ops


def apply(data, ops):
    data = bytearray(data)
    for op in ops:
        if op[0] == "write":
            _, at, chunk = op
            if len(data) < at:
                data += b"\0" * (at - len(data))
            data[at:at + len(chunk)] = chunk
        elif op[0] == "truncate":
            del data[op[1]:]
            data += b"\0" * (op[1] - len(data))
    return bytes(data)


def crash_states(before, ops):
    """(name, bytes, whole): every state a crash or a power cut can leave;
    whole is False where bytes the writer wrote were lost."""
    changes = [op for op in ops if op[0] != "sync"]
    final = apply(before, changes)
    states = []
    for n in range(len(changes) + 1):
        states.append(("after %d of %d changes" % (n, len(changes)), apply(before, changes[:n]), True))
        if n < len(changes) and changes[n][0] == "write":
            _, at, chunk = changes[n]
            cut = (at // 512 + 1) * 512 - at
            if cut < len(chunk):
                torn = changes[:n] + [("write", at, chunk[:cut])]
                states.append(("write %d torn at 512" % n, apply(before, torn), False))
    for lost in (1, 2, 3):
        if lost <= len(changes):
            kept = apply(before, changes[:-lost])
            states.append(("last %d lost, length kept" % lost, kept[:len(final)] + b"\0" * (len(final) - len(kept)),
                           False))
    states.append(("padded with 0x1A to 128", final + b"\x1a" * (-len(final) % 128), True))
    states.append(("padded with zeros to 512", final + b"\0" * (-len(final) % 512), True))
    return states


def mended(data):
    """The bytes hdrmend /F must leave, by the rules: the count of whole slots
    after the header, less the slots at the end that hold no record (every
    byte after the flag 0x00 or 0x1A), the count's own too, one end-of-file
    byte after them. A consistent table whose end holds a record, and no flag
    where its end byte belongs: untouched."""
    if len(data) < 12:
        return data
    count, hsize, rsize = struct.unpack("<iHH", data[4:12])
    if rsize == 0 or hsize < 12 or len(data) < hsize:
        return data
    kept = (len(data) - hsize) // rsize
    slot = lambda i: data[hsize + i * rsize + 1:hsize + (i + 1) * rsize]
    while rsize > 1 and kept > 0 and not slot(kept - 1).strip(b"\0\x1a"):
        kept -= 1
    # The end byte lost (zeros) after whole records: readers go by the count.
    if count == kept and hsize + 1 + rsize * count == len(data) and data[-1:] not in (b" ", b"*"):
        return data
    return data[:4] + struct.pack("<i", kept) + data[8:hsize + kept * rsize] + b"\x1a"


if dbf is not None:
    class NulPadded(dbfread.FieldParser):
        """spatialite writes a number left-aligned, NULs after it, which
        dbfread's own parser does not take for a number."""
        def parseN(self, field, data):
            return super().parseN(field, data.replace(b"\0", b" "))


def records_by_readers(path):
    """The records as dbfread and as GDAL read them; each must read them all.
    Numbers come as numbers or as text, blanks as None or empty text."""
    value = lambda v: None if v is None or str(v).strip() == "" else int(v)
    by_dbfread = [((r[0] or "").strip(), value(r[1])) for r in harness.dbfread_records(path, parserclass=NulPadded)]
    source = ogr.Open(path)
    layer = source.GetLayer(0)
    by_gdal = [((f.GetField(0) or "").strip(), value(f.GetField(1))) for f in layer]
    return by_dbfread, by_gdal, layer.GetFeatureCount()


@unittest.skipIf(not HAVE_TOOLS, "needs strace, python3-dbf, python3-dbfread, gdal-bin and python3-gdal")
class CrashStates(ToolCase):
    def writers(self):
        """(name, folder, table file, before, changes) for each traced writer."""
        runs = []
        for name, setup, command, target in [
            ("python3-dbf, new table", None, dbf_writer(ROWS), "T.DBF"),
            ("python3-dbf, appending", dbf_writer(ROWS[:2]), dbf_writer(MORE, new=False), "T.DBF"),
            ("ogr2ogr, new table", None, ["ogr2ogr", "-f", "ESRI Shapefile", "T.dbf", "a.csv"], "T.dbf"),
            ("ogr2ogr -append", ["ogr2ogr", "-f", "ESRI Shapefile", "T.dbf", "a.csv"],
             ["ogr2ogr", "-append", "-f", "ESRI Shapefile", "T.dbf", "b.csv"], "T.dbf"),
            ("octave-io, new table", None, harness.octave_dbfwrite("T.DBF", ("NAME", "AGE"), OCTAVE_ROWS), "T.DBF"),
            ("spatialite-bin .dumpdbf", spatialite_setup(MANY_ROWS),
             ["spatialite", "x.sqlite", ".dumpdbf t T.dbf UTF-8"], "T.dbf"),
            ("r-cran-foreign write.dbf", None, r_writer(MANY_ROWS), "T.dbf"),
            ("libdbd-xbase-perl, new table", None, xbase_writer(ROWS), "T.dbf"),
            ("libdbd-xbase-perl, appending", xbase_writer(ROWS[:2]), xbase_writer(MORE, new=False), "T.dbf"),
            ("python3-pyshp, new table", None, pyshp_writer(MANY_ROWS), "T.dbf"),
            ("shapelib dbfadd, appending", lambda folder: shapelib_setup(folder, ROWS),
             ["dbfadd", "T", "Donald", "86"], "T.dbf"),
        ]:
            why = writer_missing(name)
            if why:
                with self.subTest(writer=name):
                    self.skipTest(why)
                continue
            folder = self.path(re.sub(r"\W+", "-", name))
            os.mkdir(folder)
            csv_file(folder, "a.csv", ROWS)
            csv_file(folder, "b.csv", MORE)
            if callable(setup):
                setup(folder)
            elif setup:
                subprocess.run(setup, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            before, ops = trace(command, folder, target, any_status=name.startswith("octave"))
            # Without octave-cli or its io package (strace cannot start the
            # one, octave stops at loading the other) the table is never opened.
            if name.startswith("octave") and not ops:
                why = harness.octave_missing()
                self.assertTrue(why, "octave-io wrote nothing")
                with self.subTest(writer=name):
                    self.skipTest(why)
                continue
            self.assertTrue(any(op[0] == "write" for op in ops), name)
            with open(os.path.join(folder, target), "rb") as f:
                self.assertEqual(f.read(), apply(before, [op for op in ops if op[0] != "sync"]), name)
            runs.append((name, folder, target, before, ops))
        return runs

    def test_every_crash_state_of_real_writers(self):
        checked, per_writer = 0, {}
        for writer, folder, target, before, ops in self.writers():
            final = apply(before, [op for op in ops if op[0] != "sync"])
            expected_rows = [(n, a) for n, a in records_by_readers(os.path.join(folder, target))[0]]
            hsize = struct.unpack("<H", final[8:10])[0]
            for n, (state, data, whole) in enumerate(crash_states(before, ops)):
                if n % SAMPLE:
                    continue
                with self.subTest(writer=writer, state=state):
                    checked += 1
                    per_writer[writer] = per_writer.get(writer, 0) + 1
                    self.put("T.DBF", data)
                    status, out, err = self.run_tool("T.DBF", "/F")
                    self.assertEqual(status, harness.status_for(out))
                    # A file cut inside its first 12 bytes says why on standard error.
                    if b"File read error" in out:
                        harness.check_cannot_open(self, err, [(b"read", b"T.DBF")])
                    else:
                        self.assertEqual(err, b"")
                    self.assertNotIn(b"disagrees with the table's fields", out)
                    after = self.get("T.DBF")
                    self.assertEqual(after, mended(data), out[-300:])
                    self.assertEqual(os.path.exists(self.path("T.DBF.hdrmend-undo")), after != data)
                    if after != data:
                        # The undo puts back the crash's bytes exactly, then
                        # the table is corrected again for what follows.
                        self.run_tool(harness.UNDO_SWITCH, "T.DBF.hdrmend-undo")
                        self.assertEqual(self.get("T.DBF"), data)
                        self.put("T.DBF", after)
                    if len(after) < 12 or b"Cannot correct" in out:
                        continue
                    _, again, _ = self.run_tool("T.DBF", "/F")
                    self.assertTrue(again.endswith(b"  Ok, no errors detected\r\n"), again[-300:])
                    header_whole = len(data) >= hsize and data[8:hsize] == final[8:hsize] and data[0] == final[0]
                    if whole and header_whole:
                        count = struct.unpack("<i", after[4:8])[0]
                        shutil.copy(self.path("T.DBF"), self.path("R.dbf"))
                        by_dbfread, by_gdal, features = records_by_readers(self.path("R.dbf"))
                        self.assertEqual((len(by_dbfread), features), (count, count))
                        self.assertEqual(by_gdal, by_dbfread)
                        # Every record kept is the writer's, or the blank one it
                        # writes before the data.
                        for i, row in enumerate(by_dbfread):
                            self.assertIn(row, (expected_rows[i], ("", None)), i)
        self.assertGreater(checked, 60 // SAMPLE)
        sys.stderr.write("%d crash states checked (%s)\n" % (
            checked, ", ".join("%s: %d" % item for item in per_writer.items())))

    @unittest.skipIf(harness.WINDOWS, "strace follows the native binary")
    def test_power_cut_during_hdrmends_own_repair(self):
        # (damaged table) - the header says 3; 5 records follow, then the
        # partial or empty remains of a crash.
        base = harness.table(3, records=5, tail=b"")
        damaged = [base + b" " + b"P" * 29, base + b"\0" * 72 * 2 + b"\0", base + b"\x1a", base]
        for n, data in enumerate(damaged):
            with self.subTest(table=n):
                self.put("T.DBF", data)
                # LeakSanitizer cannot work under ptrace; the other runs keep it.
                _, ops = trace(harness.TOOL + ["T.DBF", "/F"], self.dir, "T.DBF", {"ASAN_OPTIONS": "detect_leaks=0"})
                # A flush before the look at the end (which makes the system
                # tell its holes), none between the changes, one after them.
                self.assertEqual(ops[0], ("sync",))
                flush = len(ops) - 1 - ops[::-1].index(("sync",))
                changes = ops[1:flush]
                self.assertEqual(ops[flush + 1:], [])
                self.assertEqual([op[0] for op in changes], ["write", "write", "truncate"])
                good = self.get("T.DBF")
                self.assertEqual(good, mended(data))
                for size in range(len(changes) + 1):
                    for subset in itertools.combinations(changes, size):
                        self.put("T.DBF", apply(data, list(subset)))
                        status, out, _ = self.run_tool("T.DBF", "/F")
                        self.assertEqual(status, harness.status_for(out))
                        after = self.get("T.DBF")
                        if out.endswith(b"  Ok, no errors detected\r\n"):
                            self.assertEqual(after[:-1], good[:-1], subset)
                        else:
                            self.assertEqual(after, good, subset)


if __name__ == "__main__":
    harness.main()
