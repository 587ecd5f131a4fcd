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


def damaged_tables(sound):
    """(what, damaged bytes, the table a repair must leave, or None where it
    must refuse) for one sound table."""
    count, hsize, rsize = struct.unpack("<iHH", sound[4:12])
    fixed = sound[:-1] + b"\x1a"
    for bit in range(32):
        flipped = struct.pack("<I", (count & 0xFFFFFFFF) ^ (1 << bit))
        yield "count bit %d" % bit, sound[:4] + flipped + sound[8:], fixed
    for name, at, value in (("header size", 8, hsize), ("record size", 10, rsize)):
        for bit in range(16):
            yield "%s bit %d" % (name, bit), sound[:at] + struct.pack("<H", value ^ (1 << bit)) + sound[at + 2:], None
    # Records appended by a writer that never updated the header, nor wrote its
    # end-of-file byte: copies of the last record.
    last = sound[hsize + (count - 1) * rsize:hsize + count * rsize]
    for k in (1, 2, 3):
        yield ("%d appended" % k, sound[:-1] + last * k,
               sound[:4] + struct.pack("<i", count + k) + sound[8:-1] + last * k + b"\x1a")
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
# Copies out of place whose bytes do not show it: one byte lost in a middle
# record leaves a whole slot at the end whose last byte is the end mark, read
# as a record's own byte (real tables end fields in 0x1A); where the blanks
# that pad a field stand where the flags would, nothing tells. Their "repair"
# adds an end-of-file byte and cuts nothing; the list holds them so that no
# other case joins them unseen.
UNSEEN = {tuple(line.rstrip("\n").split("\t")) for line in open(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "misplaced_unseen.tsv"))
    if line.strip() and not line.startswith("#")}


class Confirmation(ToolCase):
    def repair(self, data, name="T.DBF"):
        """The outcome line (the last that is not a note) and the table after
        /F. A table the correction changed is then taken back with its undo
        file, which must give the damaged bytes exactly; the correction is
        made once more, so that the caller sees it."""
        self.put(name, data)
        status, out, err = self.run_tool(name, "/F")
        self.assertEqual((status, err), (harness.status_for(out), b""))
        outcome = [line for line in out.split(b"\r\n") if line and not line.startswith(b"  Note: ")][-1]
        after = self.get(name)
        undo = name + harness.UNDO_EXTENSION
        self.assertEqual(os.path.exists(self.path(undo)), after != data, outcome)
        if after != data:
            self.assertTrue(out.endswith(harness.undo_note(name.encode())), out[-200:])
            status, out, _ = self.run_tool(harness.UNDO_SWITCH, undo)
            self.assertEqual((status, self.get(name)), (harness.status(1), data), out[-200:])
            self.assertFalse(os.path.exists(self.path(undo)))
            with open(self.path(name), "wb") as f:
                f.write(after)
        return outcome, after

    def test_sound_tables_damaged_one_thing_at_a_time(self):
        harmful, refused = [], []
        for row in ROWS[::SAMPLE]:
            with open(os.path.join(CORPUS, "files", row["file"]), "rb") as f:
                sound = f.read()
            for what, data, must_leave in damaged_tables(sound):
                last, after = self.repair(data)
                case = (row["file"], what, last.decode("latin-1"))
                if consistent(data):
                    if (last, after) != (CONSISTENT, data):
                        harmful.append(case)
                elif must_leave is None:
                    if (row["file"], what[len(MISPLACED):]) in UNSEEN:
                        continue
                    if after != data:
                        harmful.append(case)
                    elif not last.startswith(b"  Cannot correct: "):
                        refused.append(case)
                elif after != must_leave:
                    (refused if after == data else harmful).append(case)
                elif last != CORRECTED:
                    harmful.append(case)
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
            ("bytes lost in a table without its end byte", lost_nine,
             b"Cannot correct: the bytes after the last whole record, at offset 304, hold a record's last fields, "
             b"not its first: a cut would take the end of a record"),
            ("a lone byte that is no flag after the last record", seven[:-1] + b"F\x1a",
             b"Cannot correct: no deletion flag at offset 697, where the header's sizes put record 8"),
            ("an end-of-file byte after part of a record", seven[:-1] + b" " + b"P" * 20 + b"\x1a",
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


if __name__ == "__main__":
    harness.main()
