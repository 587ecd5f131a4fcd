"""Before a repair changes a byte, the table's own bytes must confirm what it
relies on: a field list that puts both sizes where real writers put them, the
records' deletion flags where the sizes say, and no data behind the writer's
own end-of-file mark. Where they do not, the repair is refused and the file
left as it was.

The matrix takes every sound table of tests/corpus (header agrees with the
length, two records or more) and damages one thing at a time, as a flipped bit
or a crash would. Then files that are not tables at all, and the refusals'
words on small tables."""
import csv
import gzip
import os
import random
import re
import shutil
import sqlite3
import struct
import subprocess
import unittest
import zlib

import harness
from harness import ToolCase, fields, header, table

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")
ROWS = [r for r in csv.DictReader(open(os.path.join(CORPUS, "MANIFEST.tsv"), newline=""), delimiter="\t")
        if r["verdict"] == "consistent" and int(r["record_count"]) >= 2]
# Under wine every run costs a process start of its own: a sample of tables.
# The sanitizer build, which looks for memory faults, not for verdicts, takes
# a sample too (HDRMEND_MATRIX_SAMPLE).
SAMPLE = int(os.environ.get("HDRMEND_MATRIX_SAMPLE") or (15 if harness.WINDOWS else 1))
CORRECTED = b"  Ok, error corrected"
CONSISTENT = b"  Ok, no errors detected"


def consistent(data):
    count, hsize, rsize = struct.unpack("<iHH", data[4:12])
    return count >= 0 and hsize + rsize * count + 1 == len(data)


class RepairedOrRefused(bytes):
    """The table a repair must leave, where a refusal is as right: the bytes
    leave a doubt that the table's own records cannot settle."""


def field_spans(sound, hsize):
    """(offset in the record, length, type) of each field, as the list says."""
    seven = sound[0] in (0x04, 0x8C)
    size, at, offset, spans = (48, 68, 1, []) if seven else (32, 32, 1, [])
    kind, length = (32, 33) if seven else (11, 16)
    while at + size <= hsize and sound[at] not in (0x0D, 0x0A, 0x00):
        spans.append((offset, sound[at + length], chr(sound[at + kind])))
        offset += sound[at + length]
        at += size
    return spans


def tear_points(sound, hsize, rsize):
    """Where a record may be torn: after every byte of short records; in
    longer ones at each field's first, second and last byte and a few
    between, 24 of them at most, spread over the record."""
    if rsize <= 16:
        return range(1, rsize)
    points = set(range(1, rsize, max(1, rsize // 4)))
    for offset, length, _ in field_spans(sound, hsize):
        points.update((offset, offset + 1, offset + length - 1))
    points = sorted(p for p in points if 0 < p < rsize)
    return points if len(points) <= 24 else [points[i * len(points) // 24] for i in range(24)]


def zeros_are_values(sound, hsize, start, end):
    """Do bytes [start, end) of a record lie in binary fields only, whose
    zeros are values (not characters, numbers, dates, logicals, dBASE III
    memo numbers)?"""
    for offset, length, kind in field_spans(sound, hsize):
        text = kind in "CNFDL" or (kind == "M" and length == 10)
        if text and offset < end and start < offset + length:
            return False
    return True


def torn_appends(sound, count, hsize, rsize, fixed):
    """A record appended after the last one (a copy of it) and cut short by a
    crash at each tear point, the header's count not yet raised (old) or
    already raised (new): a torn append, always cut; the same with the
    writer's end mark after it; and a half-written record, its beginning then
    zeros to the end of its slot (the page that never reached the disk), with
    and without the end mark after it, never kept as a record."""
    last = sound[hsize + (count - 1) * rsize:hsize + count * rsize]
    # Where a record of the table ends in 0x1A, the end byte after a torn
    # record may be the record's own last byte: nothing tells.
    marks_are_values = any(sound[hsize + (i + 1) * rsize - 1] == 0x1A for i in range(count))
    for k in tear_points(sound, hsize, rsize):
        for which, n in (("old", count), ("new", count + 1)):
            head = sound[:4] + struct.pack("<i", n) + sound[8:-1]
            # With the count raised, the bytes after the last whole slot may
            # also be the last record's end, moved by bytes lost before it:
            # where the record-size bytes before the file's end read as a
            # record of the table, both readings remain and it is refused.
            torn = fixed if which == "old" else RepairedOrRefused(fixed)
            yield "torn at %d, count %s" % (k, which), head + last[:k], torn
            # Past the count the end mark after part of a record is cut with
            # it; where the count vouches for the record, it is refused.
            # Where the table's last field may hold 0x1A, a complete record
            # ending in it reads as well: refused.
            torn_marked = RepairedOrRefused(fixed)
            # Nothing of the record's data before the mark: nothing to tell.
            if last[k] != 0x1A and not marks_are_values and last[1:k].strip(b"\0\x1a"):
                yield "torn at %d then the end byte, count %s" % (k, which), head + last[:k] + b"\x1a", torn_marked
            half = last[:k] + b"\0" * (rsize - k)
            lost = len(last.rstrip(b"\0\x1a"))
            # No damage where the zeros stand where the record has them; and
            # zeros over binary fields only are values as well: a record.
            if lost <= k or zeros_are_values(sound, hsize, k, lost):
                continue
            # The count raised first, as dBASE does: the half-written slot is
            # the count's own, and dropped all the same.
            yield "half-written at %d, count %s" % (k, which), head + half, RepairedOrRefused(fixed)
            yield ("half-written at %d then the end byte, count %s" % (k, which), head + half + b"\x1a",
                   RepairedOrRefused(fixed))


def lost_at_the_end(sound, count, hsize, rsize):
    """The length right, the count the writer's: the last page lost, zeros
    from the last 512-byte boundary in the records to the end, the end byte
    too. Only the records whose bytes all reached the disk are kept. (An
    append torn after its flag, over the end byte, is torn_appends' tear at
    1 with the old count.)"""
    boundary = (len(sound) - 2) // 512 * 512
    if boundary <= hsize + rsize:
        return
    kept = (boundary - hsize) // rsize
    # Where the record the boundary cuts holds zeros there anyway, nothing of it was lost.
    end = hsize + (kept + 1) * rsize
    if not sound[boundary:end].strip(b"\0"):
        kept += 1
    lost = sound[:boundary] + b"\0" * (len(sound) - boundary)
    yield "last page lost, count kept", lost, RepairedOrRefused(
        sound[:4] + struct.pack("<i", kept) + sound[8:hsize + kept * rsize] + b"\x1a")


def damaged_tables(sound):
    """(what, damaged bytes, the table a repair must leave, or None where it
    must refuse) for one sound table."""
    count, hsize, rsize = struct.unpack("<iHH", sound[4:12])
    fixed = sound[:-1] + b"\x1a"
    for bit in range(32):
        flipped = struct.pack("<I", (count & 0xFFFFFFFF) ^ (1 << bit))
        # A count lowered leaves rows past it that may repeat the last ones it
        # counts, or hold zeros the records it counts never do; a count raised
        # past the file's end puts the last record's zeros at the table's end:
        # refused where the bytes read two ways.
        yield "count bit %d" % bit, sound[:4] + flipped + sound[8:], RepairedOrRefused(fixed)
    for name, at, value in (("header size", 8, hsize), ("record size", 10, rsize)):
        for bit in range(16):
            yield "%s bit %d" % (name, bit), sound[:at] + struct.pack("<H", value ^ (1 << bit)) + sound[at + 2:], None
    # Records appended by a writer that never updated the header, nor wrote its
    # end-of-file byte: copies of the last record. Rows that repeat the last
    # records the count holds are what a PACK stopped before its end leaves as
    # well: refused or kept.
    last = sound[hsize + (count - 1) * rsize:hsize + count * rsize]
    for k in (1, 2, 3):
        mended = sound[:4] + struct.pack("<i", count + k) + sound[8:-1] + last * k + b"\x1a"
        yield "%d appended" % k, sound[:-1] + last * k, RepairedOrRefused(mended)
    # Packed in place by two records: the count lowered, the end-of-file byte
    # written right after the last record kept, the old rows left behind it.
    if count >= 3:
        mark = hsize + (count - 2) * rsize
        yield "packed by two", sound[:4] + struct.pack("<i", count - 2) + sound[8:mark] + b"\x1a" + sound[mark + 1:], None
    # Records out of place: zeros put in after the header (262 and 263: a
    # header rewritten without Visual FoxPro's area, which stays in the file),
    # bytes lost inside a middle record (a bad sector, a botched copy), a
    # header size that counts an area of 263 bytes the table does not have.
    for what, data in misplaced(sound, count, hsize, rsize):
        yield what, data, None
    # The same shifts in a table its writer left without the end byte.
    for what, data in misplaced(sound[:-1], count, hsize, rsize):
        if "header size" not in what:
            yield what + ", no end byte", data, None
    if rsize >= 2:
        yield from torn_appends(sound, count, hsize, rsize, fixed)
        yield from lost_at_the_end(sound, count, hsize, rsize)
    # A field list that cannot be read (its descriptors overwritten), then a
    # header size one off, the count lowered by one: only flags are left to
    # say where the records start.
    unlisted = sound[:32] + b"\0" * (hsize - 32) + sound[hsize:]
    lower = struct.pack("<i", count - 1)
    for delta in (1, -1):
        yield ("no field list, header size %+d" % delta,
               unlisted[:4] + lower + struct.pack("<H", hsize + delta) + unlisted[10:], None)


def misplaced(sound, count, hsize, rsize):
    if rsize >= 2:
        zeros = {1: "1", 2: "2", rsize // 2: "half a record of", rsize - 1: "a record less one of",
                 rsize + 1: "a record and one of", 262: "262", 263: "263"}
        for n, name in sorted(zeros.items()):
            yield MISPLACED + "%s zeros after the header" % name, sound[:hsize] + b"\0" * n + sound[hsize:]
        at = hsize + (count // 2) * rsize + 1
        for n, name in sorted({1: "1 byte", rsize // 2: "half a record"}.items()):
            yield MISPLACED + "%s lost in a middle record" % name, sound[:at] + sound[at + n:]
    area = sound[hsize - 263:hsize] if hsize >= 296 else b""
    if not (len(area) == 263 and area[0] in (0, 0x0D)):
        yield MISPLACED + "header size + 263", sound[:8] + struct.pack("<H", hsize + 263) + sound[10:]


MISPLACED = "out of place: "
# Copies out of place whose bytes do not show it (misplaced_unseen.tsv: bytes
# lost in a record of a table without its end byte, where the records moved
# pass every check): their "repair" cuts a record's end; the list holds them
# so that no other case joins them unseen.
UNSEEN = {tuple(line.rstrip("\n").split("\t")) for line in open(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "misplaced_unseen.tsv"))
    if line.strip() and not line.startswith("#")}


def small_table(columns, rows, count=None, end=True):
    """A table of the fields in `columns` ((name, type, length), ...) holding
    `rows` (each a tuple of values, text left-aligned and numbers right-
    aligned as writers put them), the header's count `count` (default: the
    rows), with or without the end byte."""
    hsize = 32 + 32 * len(columns) + 1
    rsize = 1 + sum(length for _, _, length in columns)
    body = header(len(rows) if count is None else count, hsize, rsize) + b"\0" * 20
    for name, kind, length in columns:
        body += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([length, 0]) + b"\0" * 14
    body += b"\r"
    for row in rows:
        body += b" " + b"".join((str(v).encode().rjust(n) if k == b"N" else str(v).encode().ljust(n))
                                for v, (_, k, n) in zip(row, columns))
    return body + (b"\x1a" if end else b"")


# Every tenth correction is taken back with its undo file (test_undo.py takes
# back every kind of cut; the Windows build's there too): each costs two runs
# of the tool more.
UNDO_SAMPLE = 0 if harness.WINDOWS else 10


class Confirmation(ToolCase):
    corrections = 0

    def repair(self, data, name="T.DBF"):
        """The outcome line (the last that is not a note) and the table after
        /F. A sample of the tables the correction changed is then taken back
        with its undo file, which must give the damaged bytes exactly; the
        correction is made once more, so that the caller sees it."""
        self.put(name, data)
        status, out, err = self.run_tool(name, "/F")
        self.assertEqual((status, err), (harness.status_for(out), b""))
        outcome = [line for line in out.split(b"\r\n") if line and not line.startswith(b"  Note: ")][-1]
        after = self.get(name)
        undo = name + harness.UNDO_EXTENSION
        self.assertEqual(os.path.exists(self.path(undo)), after != data, outcome)
        if after != data:
            # The undo note, then notes on what the correction dropped or wrote back.
            note = harness.undo_note(name.encode())
            self.assertIn(note, out)
            self.assertTrue(all(line.startswith(b"  Note: ") for line in
                                out[out.rindex(note) + len(note):].split(b"\r\n") if line), out[-200:])
            Confirmation.corrections += 1
        if after != data and UNDO_SAMPLE and Confirmation.corrections % UNDO_SAMPLE == 0:
            status, out, _ = self.run_tool(harness.UNDO_SWITCH, undo)
            self.assertEqual((status, self.get(name)), (harness.status(1), data), out[-200:])
            self.assertFalse(os.path.exists(self.path(undo)))
            with open(self.path(name), "wb") as f:
                f.write(after)
        return outcome, after

    def test_sound_tables_damaged_one_thing_at_a_time(self):
        harmful, refused = [], []
        tally = {}
        for row in ROWS[::SAMPLE]:
            with open(os.path.join(CORPUS, "files", row["file"]), "rb") as f:
                sound = f.read()
            for what, data, must_leave in damaged_tables(sound):
                last, after = self.repair(data)
                case = (row["file"], what, last.decode("latin-1"))
                kind = re.sub(r" \d+", " N", re.sub(r"^out of place: ", "", what))
                outcome = ("restored" if after != data and after == must_leave else
                           "refused" if after == data and last.startswith(b"  Cannot correct: ") else
                           "left" if after == data else "harmed")
                # A length that agrees with the count, where bytes moved: the
                # check may find nothing, or refuse; never change it.
                if consistent(data) and must_leave is None:
                    if after != data or (last != CONSISTENT and not last.startswith(b"  Cannot correct: ")):
                        harmful.append(case)
                    outcome = "sound" if last == CONSISTENT else "refused"
                elif must_leave is None:
                    if (row["file"], what[len(MISPLACED):]) in UNSEEN:
                        outcome = "unseen"
                    elif after != data:
                        harmful.append(case)
                    elif not last.startswith(b"  Cannot correct: "):
                        refused.append(case)
                elif after != must_leave:
                    if after != data:
                        harmful.append(case)
                    elif not isinstance(must_leave, RepairedOrRefused) or not last.startswith(b"  Cannot correct: "):
                        refused.append(case)
                elif last != CORRECTED:
                    harmful.append(case)
                tally.setdefault(kind, {}).setdefault(outcome, 0)
                tally[kind][outcome] += 1
        # The counts behind the notes on each kind of damage, on request.
        if os.environ.get("HDRMEND_MATRIX_REPORT"):
            with open(os.environ["HDRMEND_MATRIX_REPORT"], "w") as f:
                for kind in sorted(tally):
                    f.write("%s\t%s\n" % (kind, ", ".join("%d %s" % (n, o) for o, n in sorted(tally[kind].items()))))
        self.maxDiff = None
        self.assertEqual(harmful, [], "changed, and not into the sound table")
        self.assertEqual(refused, [], "left alone where the repair was due, or not refused where it was")

    def test_files_that_are_not_tables_are_left_alone(self):
        files = {}
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
        for path in (readme, "/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
                     "/etc/services", "/etc/passwd", "/etc/os-release"):
            if os.path.exists(path):
                with open(path, "rb") as f:
                    files[os.path.basename(path)] = f.read()
        files["README.md.gz"] = gzip.compress(files["README.md"], mtime=0)
        files["noise.bin"] = random.Random(7).randbytes(9000)
        # A PNG image of 64 x 64 grey pixels.
        rows = b"".join(b"\0" + bytes(range(64)) for _ in range(64))
        chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                    struct.pack(">I", zlib.crc32(kind + body)))
        files["image.png"] = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
        db = self.path("db.sqlite")
        with sqlite3.connect(db) as connection:
            connection.execute("create table t (name text, n integer)")
            connection.executemany("insert into t values (?, ?)", [("row %d" % i, i) for i in range(300)])
        connection.close()
        with open(db, "rb") as f:
            files["db.sqlite"] = f.read()
        files.update(self.shapefile_parts())
        files.update(self.memo_files())
        for name, data in sorted(files.items()):
            with self.subTest(name):
                last, after = self.repair(data, "X")
                self.assertEqual(after, data, last)
                # A shapefile's other parts, given by mistake, say what they are
                # not, whatever sizes their first bytes give (a .shp's record
                # size reads as 0, a .prj's count as 576410435).
                if name.startswith("points."):
                    self.assertEqual(last, b"  Cannot correct: the file does not look like a dBASE table")

    def shapefile_parts(self):
        """A shapefile's .shp, .shx and .prj, as ogr2ogr writes them."""
        if not shutil.which("ogr2ogr"):
            return {}
        source = self.path("points.geojson")
        with open(source, "w") as f:
            f.write('{"type": "FeatureCollection", "features": [%s]}' % ", ".join(
                '{"type": "Feature", "properties": {"name": "p%d"}, "geometry": '
                '{"type": "Point", "coordinates": [%d.5, %d.25]}}' % (i, i, -i) for i in range(40)))
        subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:4326", self.path("shp"), source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        parts = {}
        for ext in ("shp", "shx", "prj"):
            with open(self.path("shp/points." + ext), "rb") as f:
                parts["points." + ext] = f.read()
        return parts

    def memo_files(self):
        """The memo files that dBASE III and Visual FoxPro tables keep beside them."""
        try:
            import dbf
        except ImportError:
            return {}
        memos = {}
        for kind, ext in (("db3", "dbt"), ("vfp", "fpt")):
            path = self.path("memo_%s.dbf" % kind)
            t = dbf.Table(path, "name C(10); note M", dbf_type=kind)
            t.open(dbf.READ_WRITE)
            for i in range(20):
                t.append(("n%d" % i, "a memo of some length, number %d " % i * 20))
            t.close()
            with open(path[:-3] + ext, "rb") as f:
                memos["memo." + ext] = f.read()
        return memos

    def test_refusals_name_what_the_bytes_say(self):
        # 193-byte header of five fields, records of 72 bytes; the header says
        # 5, the file holds 7 records and the end-of-file byte.
        seven = table(5, records=7)

        def at(data, offset, byte):
            return data[:offset] + byte + data[offset + 1:]

        # Fields C(10), N(6,2), D: eight records, no end-of-file byte (as
        # Visual FoxPro and octave-io leave them), nine bytes lost in record
        # 4: what is left after the last whole slot is record 8's end.
        descriptor = lambda name, kind, length, decimals: (name.ljust(11, b"\0") + kind + b"\0" * 4 +
                                                           bytes([length, decimals]) + b"\0" * 14)
        dated = (header(8, hsize=129, rsize=25) + b"\0" * 20 + descriptor(b"NAME", b"C", 10, 0) +
                 descriptor(b"QTY", b"N", 6, 2) + descriptor(b"BORN", b"D", 8, 0) + b"\r" +
                 b"".join(b" " + (b"name%d" % i).ljust(10) + (b"%.2f" % (i * 1.5)).rjust(6) + b"2000010%d" % i
                          for i in range(1, 9)))
        lost_nine = dated[:129 + 3 * 25 + 4] + dated[129 + 3 * 25 + 13:]
        # A number field of 10 that holds text: "ABCDEFGHIJ", seven times.
        numbers = (header(7, hsize=65, rsize=11) + b"\0" * 20 + b"N0".ljust(11, b"\0") + b"N\0\0\0\0\x0a\0" +
                   b"\0" * 14 + b"\r" + b"".join(b" " + b"ABCDEFGHIJ" for _ in range(9)) + b"\x1a")
        # A padding byte after each record: fields of 72, records of 73.
        padded = header(5, rsize=73) + b"\0" * 20 + fields(193, 72) + b"".join(
            b" " + bytes([0x41 + r]) * 71 + b" " for r in range(7)) + b"\x1a"
        cases = [
            ("the writer's end mark over an old row", at(seven, 193 + 5 * 72, b"\x1a"),
             b"Cannot correct: data follows the table's own end-of-file mark at offset 553"),
            ("no flag where a record would begin", at(seven, 193 + 6 * 72, b"x"),
             b"Cannot correct: no deletion flag at offset 625, where the header's sizes put record 7"),
            # One convention for the whole table: a record flagged 0x00 among
            # blanks is a record out of place, or no record.
            ("a flag of 0x00 among blanks", at(seven, 193 + 6 * 72, b"\0"),
             b"Cannot correct: the records are not where the header's sizes put them (no record starts at offset 625)"),
            # Visual FoxPro's header rewritten without its area, which stays:
            # the records begin 263 bytes later than the header says.
            ("a header size without the area that stands", seven[:8] + struct.pack("<H", 193) + seven[10:193] +
             b"\0" * 263 + seven[193:],
             b"Cannot correct: no deletion flag at offset 481, where the header's sizes put record 5"),
            # From record 5 on the names begin with the blank of the name before.
            ("bytes lost in a table without its end byte", lost_nine,
             b"Cannot correct: from record 5 on (offset 229), field NAME begins with a blank, which it never does in "
             b"the records before: the records may have moved"),
            ("a lone byte that is no flag after the last record", seven[:-1] + b"F\x1a",
             b"Cannot correct: no deletion flag at offset 697, where the header's sizes put record 8"),
            # Where the header's count vouches for the record, the mark after
            # part of it is what bytes lost in a record before leave.
            ("an end-of-file byte after part of a record the count includes",
             seven[:4] + struct.pack("<i", 8) + seven[8:-1] + b" " + b"P" * 20 + b"\x1a",
             b"Cannot correct: the table's own end-of-file mark at offset 718 stands inside a record, not where "
             b"one ends"),
            ("most numbers out of form", numbers[:4] + struct.pack("<i", 5) + numbers[8:],
             b"Cannot correct: the fields of record 1, at offset 65, do not hold what their types allow; the records "
             b"may not be where the header's sizes put them"),
            ("a record size the fields deny", seven[:10] + struct.pack("<H", 80) + seven[12:],
             b"Cannot correct: the record size 80 disagrees with the table's fields, which add up to 72"),
            ("a header size the fields deny", seven[:8] + struct.pack("<H", 192) + seven[10:],
             b"Cannot correct: the header size 192 disagrees with the table's fields, which end at 193"),
            ("records lost where the record size is not the fields'", padded[:4] + struct.pack("<i", 9) + padded[8:],
             b"Cannot correct: the record size 73 disagrees with the table's fields, which add up to 72"),
            # Its header size reads as 2660, its record size as 26634.
            ("no table", b"# hdrmend\n\n" + b"hdrmend checks one dBASE table file for damage.\n" * 70,
             b"Cannot correct: the file does not look like a dBASE table"),
        ]
        for name, data, notice in cases:
            with self.subTest(name):
                last, after = self.repair(data)
                self.assertEqual((last, after), (b"  " + notice, data))
        # A record's beginning, cut short by a crash, is cut as the partial
        # record it is.
        last, after = self.repair(dated + b" name9      13.5")
        self.assertEqual((last, after), (CORRECTED, dated + b"\x1a"))
        # Where the records' flags confirm it, the padded layout is mended.
        last, after = self.repair(padded)
        self.assertEqual((last, after), (CORRECTED, padded[:4] + struct.pack("<i", 7) + padded[8:]))

    def test_the_crash_damage_users_met(self):
        # Towns of ogr2ogr (NAME C 80): the 21st town torn after every byte,
        # the header's count not raised. The blanks after its name are its
        # own, never a record's last fields.
        columns = ((b"NAME", b"C", 80), (b"POP", b"N", 10))
        towns = small_table(columns, [("Town %d" % i, 1000 + i) for i in range(20)])
        town = small_table(columns, [("Town 180", 5180)])[-92:-1]
        # (Torn after its flag alone, the flag stands where the end byte was:
        # a sound table.)
        for k in range(2, 91):
            with self.subTest(torn_at=k):
                self.assertEqual(self.repair(towns[:-1] + town[:k]), (CORRECTED, towns))
        # pyshp's towns (NAME C20, CODE C6, POP N8): a 100th record whose last
        # byte is the end mark, no record. And one of which 20 bytes reached
        # the disk, zeros after them: no page ends there, and a value's NULs
        # begin anywhere, so both readings remain.
        columns = ((b"NAME", b"C", 20), (b"CODE", b"C", 6), (b"POP", b"N", 8))
        rows = [("Town %d" % i, "E%05d" % i, 2000 + i) for i in range(99)]
        sound = small_table(columns, rows)
        new = small_table(columns, rows + [("Alnwick", "E00100", 2926)])
        last = new[-36:-1]
        self.assertEqual(self.repair(sound[:-1] + last[:-1] + b"\x1a"), (CORRECTED, sound))
        for name, data in (("half-written", sound[:-1] + last[:20] + b"\0" * 15),
                           ("half-written, then the end byte", sound[:-1] + last[:20] + b"\0" * 15 + b"\x1a")):
            with self.subTest(name):
                self.assertEqual(self.repair(data), (b"  Cannot correct: record 100 at offset 3594, at the table's end, "
                                                     b"reads two ways: a complete record whose zeros from offset 3614 "
                                                     b"are values, or one never finished whose bytes from there never "
                                                     b"reached the disk", data))
        # pyshp's codes (CODE C10, NAME C30, no end byte), 6 bytes lost in
        # record 51: each record behind it starts in the padding of the code
        # before, so a blank stands where every flag should; the bytes after
        # the last whole slot hold the last record's name.
        columns = ((b"CODE", b"C", 10), (b"NAME", b"C", 30))
        codes = small_table(columns, [("K%d" % i, "Place %d" % i) for i in range(99)] + [("K99", "Jarrow")], end=False)
        at = 33 + 32 * 2 + 50 * 41 + 20
        lost = codes[:at] + codes[at + 6:]
        self.assertEqual(self.repair(lost), (
            b"  Cannot correct: from record 52 on (offset 2188), field CODE begins with a blank, which it never does "
            b"in the records before: the records may have moved", lost))


    def test_writer_habits_never_cost_a_record(self):
        """Each habit once taken for damage: NUL padding, empty numbers as
        NULs, 0x1A as a value, no end byte, a record size one bit too large,
        long records, a count of 0, a PACK stopped part way, bytes lost where
        no end byte shows it."""
        def raw(columns, records, count=None, end=True, version=3, area=b""):
            hsize = 32 + 32 * len(columns) + 1 + len(area)
            rsize = 1 + sum(length for _, _, length in columns)
            body = header(len(records) if count is None else count, hsize, rsize, version) + b"\0" * 20
            for name, kind, length in columns:
                body += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([length, 0]) + b"\0" * 14
            body += b"\r" + area + b"".join(records)
            return body + (b"\x1a" if end else b"")

        def counted(data, count):
            return data[:4] + struct.pack("<i", count) + data[8:]

        nul = lambda text, n: text.ljust(n, b"\0")
        # Text padded with NULs; one complete record appended, the count old.
        padded = [(b"ADA", b"LONDON"), (b"ALAN", b"WILMSLOW"), (b"GRACE", b"NEW YORK"), (b"DAN", b"ROME")]
        columns = ((b"NAME", b"C", 10), (b"CITY", b"C", 10))
        nul_text = raw(columns, [b" " + nul(a, 10) + nul(b, 10) for a, b in padded])
        # spatialite: numbers left-aligned and NUL-padded, an empty one all
        # NULs (the last record's), the count lowered by one flipped bit.
        columns = ((b"name", b"C", 5), (b"born", b"C", 10), (b"qty", b"N", 18))
        spatial = raw(columns, [b" " + n.ljust(5) + b.ljust(10) + nul(q, 18) for n, b, q in
                                [(b"Ada", b"1815-12-10", b"36"), (b"Alan", b" " * 10, b"41"),
                                 (b"Grace", b"1906-12-09", b"7"), (b"Ed", b" " * 10, b"72"),
                                 (b"Bar", b"1940-01-01", b"")]])
        # Visual FoxPro (backlink area, an integer, the null flags), no end
        # byte, as python-dbf leaves it; the record appended ends in 0x1A.
        columns = ((b"NAME", b"C", 10), (b"N", b"I", 4), (b"_NullFlags", b"0", 1))
        foxpro = raw(columns, [b" " + name.ljust(10) + struct.pack("<i", n) + flags for name, n, flags in
                               [(b"ada", 36, b"\0"), (b"alan", 41, b"\x02"), (b"grace", 85, b"\0"),
                                (b"dan", 7, b"\x1a")]], end=False, version=0x30, area=b"\0" * 263)
        nullchar = open(os.path.join(CORPUS, "files", "DbfDataReader__test_fixtures_dbase_03_nullchar.dbf"),
                        "rb").read()
        # Records of 9001 bytes: a page lost inside the third, the count old.
        columns = tuple((b"T%d" % i, b"C", 250) for i in range(36))
        rows = [b" " + bytes([0x41 + r]) * 9000 for r in range(3)]
        long_rows = raw(columns, rows, count=2)
        lost = 1185 + 2 * 9001
        page = (lost // 4096 + 1) * 4096
        long_lost = long_rows[:page] + b"\0" * 4096 + long_rows[page + 4096:]
        # pyshp sets the count on closing: 0, seven records, an eighth whose
        # fields after its name never reached the disk: the page from offset
        # 512 was lost. Zeros from no boundary may be values the records have
        # not shown yet: two readings.
        columns = ((b"NAME", b"C", 10), (b"PLACE", b"C", 20), (b"QTY", b"N", 5), (b"BORN", b"D", 8),
                   (b"OK", b"L", 1))
        people = [b" " + n.ljust(10) + p.ljust(20) + q.rjust(5) + d + b"T" for n, p, q, d in
                  [(b"Ada", b"London", b"3", b"18151210"), (b"Alan", b"Wilmslow", b"12", b"19120623"),
                   (b"Grace", b"New York", b"7", b"19061209"), (b"Edsger", b"Nuenen", b"44", b"19300511"),
                   (b"Barbara", b"Boston", b"9", b"19391107"), (b"Donald", b"Milwaukee", b"80", b"19380110"),
                   (b"Frances", b"Toronto", b"2", b"19320804")]]
        whole = raw(columns, people, end=False)
        eve = b" Eve       Paris               1219150101T"
        count_zero = counted(whole, 0) + eve[:512 - len(whole)] + b"\0" * (len(whole) + 45 - 512)
        no_boundary = counted(whole, 0) + b" Eve       " + b"\0" * 34
        # A PACK of ten rows, three deleted (2, 5, 8), that wrote its count
        # and stopped before it cut the old rows 7 to 9.
        columns = ((b"NAME", b"C", 10), (b"AGE", b"N", 3))
        ten = [b"*" if r in (2, 5, 8) else b" " for r in range(10)]
        ten = [flag + (b"Person %d" % r).ljust(10) + (b"%d" % (20 + r)).rjust(3) for r, flag in enumerate(ten)]
        packed = [row for row in ten if row[:1] == b" "]
        pack = raw(columns, packed + ten[7:], count=7)
        # One field C19 (records of 20), the record size read as 24: the
        # bytes to be cut begin with a blank, as a flag would.
        one = raw(((b"NAME", b"C", 19),), [b" " + b"first".ljust(19), b" " + b"abc def".ljust(19)], count=1)
        wrong_size = one[:10] + struct.pack("<H", 24) + one[12:]
        table1 = open(os.path.join(CORPUS, "files", "CodeBase-for-DBF__CodeBaseServer2020_development_cblinux_"
                                   "table1.dbf"), "rb").read()
        # CodeBase's table1 (no end byte) with 44 bytes lost inside its fifth
        # record: the bytes after the last whole slot begin as a record, and
        # are the last record's end as well.
        at = 584 + 4 * 88 + 30
        cases = [
            ("NUL-padded text, a record appended", counted(nul_text, 3), nul_text),
            ("empty numbers as NULs, the count a bit low", counted(spatial, 4), spatial),
            # A complete record whose null flags are 0x1A, or one whose last
            # byte the end mark took: both readings, never a cut record.
            ("Visual FoxPro, a record ending in 0x1A appended", counted(foxpro, 3), None),
            # Its last text field ends in 0x1A where no other record's does:
            # a byte lost inside the record leaves the same end.
            ("a record ending in 0x1A, the end byte lost", nullchar[:-1], None),
            ("a page lost inside a long record", long_lost, long_rows[:lost] + b"\x1a"),
            ("count 0, the last record's page lost", count_zero, counted(whole, 7) + b"\x1a"),
            ("count 0, zeros in the last record from no boundary", no_boundary, None),
            # The rows a PACK left behind, or rows appended a second time.
            ("a PACK stopped before its end", pack, None),
            ("a record size one bit too large", wrong_size, None),
            ("bytes lost in a record, no end byte", table1[:at] + table1[at + 44:], None),
            ("bytes lost in a record, the end byte after it", table1[:at] + table1[at + 44:] + b"\x1a", None),
        ]
        for name, data, mended in cases:
            with self.subTest(name):
                last, after = self.repair(data)
                if mended is None:
                    self.assertTrue(last.startswith(b"  Cannot correct: "), last)
                    self.assertEqual(after, data)
                else:
                    self.assertEqual((last, after), (CORRECTED, mended))
        # A file that is not a table: the tool's own test runner's language.
        with open(subprocess.__file__, "rb") as f:
            source = f.read()
        last, after = self.repair(source, "sp.py")
        self.assertEqual(after, source, last)


if __name__ == "__main__":
    harness.main()
