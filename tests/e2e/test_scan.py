"""The full scan (--scan, /S on Windows): every record read, the records a
lost page or sector zeroed named by their numbers and the zeros' offsets,
runs of records that are not where the header's sizes put them named too;
such a table ends "not corrected" and is left as it was, its end corrected
where that is sound. The zeros a table's own records hold (NUL-padded text,
numbers written as NULs, records flagged 0x00) and its deleted rows are no
findings, and no sound table of the corpus has any."""
import csv
import json
import os
import shutil
import struct
import subprocess
import unittest

import harness
from harness import HEAD, OK_LINE, ToolCase, opened, report, table

SCAN = "/S" if harness.WINDOWS else "--scan"
CHECK = "/N" if harness.WINDOWS else "-n"
JSON = "/J" if harness.WINDOWS else "--json"
DAMAGED = b"  Not corrected: records inside the table are damaged (above), and nothing can mend them\r\n\r\n"
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")
ROWS = list(csv.DictReader(open(os.path.join(CORPUS, "MANIFEST.tsv"), newline=""), delimiter="\t"))
# Under wine every run costs a process start of its own: a sample is enough.
SAMPLE = 7 if harness.WINDOWS else 1


def zeroed(data, start, end):
    return data[:start] + b"\0" * (end - start) + data[end:]


def described(fields, rows, flags=b" "):
    """A table with a real field list: fields are (name, type, length), rows
    lists of each field's bytes, already as long as the field; flags one
    flag for every record, or one per record."""
    rsize = 1 + sum(length for _, _, length in fields)
    hsize = 32 + 32 * len(fields) + 1
    head = harness.header(len(rows), hsize, rsize) + b"\0" * 20
    for name, kind, length in fields:
        head += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([length, 0]) + b"\0" * 14
    head += b"\r"
    flags = flags * len(rows) if len(flags) == 1 else flags
    body = b"".join(flags[i:i + 1] + b"".join(row) for i, row in enumerate(rows))
    return head + body + b"\x1a"


class Scan(ToolCase):
    def scan(self, data, *switches, name="T.DBF"):
        self.put(name, data)
        status, out, err = self.run_tool(SCAN, *switches, name)
        self.assertEqual(err, b"")
        self.assertEqual(self.get(name), data, "the scan writes nothing")
        return status, out

    def test_a_lost_page_inside_the_records_is_named_exactly(self):
        sound = table(300, hsize=65, rsize=80)
        cases = [
            # (zeros from, to, the line)
            (4096, 8192, b"  records 51 to 102: zeros from offset 4096 to 8192, their data lost\r\n"),
            (12288, 12800, b"  records 153 to 160: zeros from offset 12288 to 12800, their data lost\r\n"),
        ]
        for start, end, line in cases:
            with self.subTest(start=start):
                status, out = self.scan(zeroed(sound, start, end))
                self.assertEqual(out, HEAD + opened(b"T.DBF") + report(b"T.DBF", 300, 65, 80, len(sound)) +
                                 line + b"\r\n" + DAMAGED)
                self.assertEqual(status, harness.status(4))
        # A sector inside one long record: its flag is intact, its text is not.
        long_records = table(50, hsize=65, rsize=1200)
        status, out = self.scan(zeroed(long_records, 11264, 11776))
        self.assertTrue(out.endswith(b"\r\n\r\n  record 10: zeros from offset 11264 to 11776, its data lost\r\n\r\n" +
                                     DAMAGED), out[-300:])

    def test_the_lines_are_capped_and_the_rest_counted(self):
        data = table(300, hsize=65, rsize=80)
        starts = range(1024, 1024 + 12 * 1024, 1024)
        for start in starts:
            data = zeroed(data, start, start + 512)
        status, out = self.scan(data)
        lines = b"".join(b"  records %d to %d: zeros from offset %d to %d, their data lost\r\n" %
                         ((s - 65) // 80 + 1, (s + 511 - 65) // 80 + 1, s, s + 512) for s in list(starts)[:10])
        self.assertTrue(out.endswith(b"File size   : 24066\r\n\r\n" + lines +
                                     b"  and 2 more runs of damaged records\r\n\r\n" + DAMAGED), out[-300:])

    def test_records_out_of_place_are_a_run(self):
        # Records 20 to 30 written three bytes off: their flags stand on text.
        sound = table(100, hsize=65, rsize=80)
        start, end = 65 + 19 * 80, 65 + 30 * 80
        moved = sound[:start] + sound[start + 3:end] + sound[start:start + 3] + sound[end:]
        status, out = self.scan(moved)
        self.assertTrue(out.endswith(b"File size   : 8066\r\n\r\n  records 20 to 30: not where the header's sizes "
                                     b"put them (no deletion flag)\r\n\r\n" + DAMAGED), out[-300:])
        self.assertEqual(status, harness.status(4))

    def test_records_out_of_place_with_their_flags_on_blanks(self):
        # Records 40 to 60 hold the bytes 11 further on: each flag stands on
        # the blank that begins a number, and text stands in the numbers.
        fields = [(b"NAME", b"C", 10), (b"A", b"N", 8), (b"B", b"N", 8), (b"C", b"N", 8)]
        sound = described(fields, [[b"NAME%06d" % i, b"%8d" % i, b"%8d" % (2 * i), b"%8d" % (3 * i)]
                                   for i in range(200)])
        for first, last, stride in ((40, 60, 11), (41, 41, 11), (1, 150, 11)):
            with self.subTest(first=first, last=last):
                start, end = 161 + (first - 1) * 35, 161 + last * 35
                moved = sound[:start] + (sound + b" " * 35)[start + stride:end + stride] + sound[end:]
                status, out = self.scan(moved)
                records = b"records %d to %d" % (first, last) if first != last else b"record %d" % first
                self.assertTrue(out.endswith(b"File size   : 7162\r\n\r\n  " + records + b": not where the header's "
                                             b"sizes put " + (b"them" if first != last else b"it") +
                                             b" (fields out of their types' forms)\r\n\r\n" + DAMAGED), out[-300:])

    def test_what_the_tables_own_records_hold_is_no_finding(self):
        fields = [(b"NAME", b"C", 20), (b"VALUE", b"N", 10), (b"CODE", b"C", 6)]
        # spatialite and shapelib: text padded with NULs, an empty number as NULs.
        rows = [[(b"name %d" % i).ljust(20, b"\0"), (b"%10d" % i) if i % 3 else b"\0" * 10,
                 b"AB" + b"\0" * 4 if i % 2 else b"\0" * 6] for i in range(400)]
        blanks = [[(b"name %d" % i).ljust(20), b"%10d" % i, b"CODE%02d" % (i % 100)] for i in range(400)]
        deleted = b"".join(b"*" if i % 7 == 0 else b" " for i in range(400))
        cases = [
            ("NUL-padded text, numbers as NULs", described(fields, rows)),
            ("deleted rows", described(fields, blanks, deleted)),
            ("every record flagged 0x00", described(fields, blanks, b"\0")),
        ]
        for name, data in cases:
            with self.subTest(name):
                status, out = self.scan(data, "/F")
                self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE), out[-300:])
                self.assertEqual(status, harness.status(0))
        # Their lost pages are still found: the zeros reach data all the same.
        for name, data in cases:
            with self.subTest(name + ", a page lost"):
                status, out = self.scan(zeroed(data, 4096, 8192), "/F")
                first, last = (4096 - 129) // 37 + 1, (8191 - 129) // 37 + 1
                self.assertTrue(out.endswith(b"\r\n\r\n  records %d to %d: zeros from offset 4096 to 8192, their data "
                                             b"lost\r\n\r\n" % (first, last) + DAMAGED), out[-300:])

    @unittest.skipUnless(shutil.which("spatialite") and shutil.which("dbfadd") and not harness.WINDOWS,
                         "needs spatialite-bin and shapelib")
    def test_tables_real_writers_wrote(self):
        # spatialite writes numbers followed by NULs and a NULL as NULs;
        # shapelib pads with blanks. Sound, then with a page lost.
        rows = "".join("INSERT INTO t VALUES(%s);" % ("NULL,NULL,NULL" if i % 3 == 0 else "'n%d',%d,'c'" % (i, i))
                       for i in range(1, 501))
        subprocess.run(["spatialite", "w.sqlite"], input=("CREATE TABLE t(name TEXT, val INTEGER, code TEXT);" + rows +
                       "\n.dumpdbf t SPATIAL.DBF UTF-8\n").encode(), cwd=self.dir, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["dbfcreate", "SHAPELIB", "-s", "NAME", "60", "-n", "VAL", "10", "2"], cwd=self.dir, check=True)
        for i in range(1, 131):
            subprocess.run(["dbfadd", "SHAPELIB.dbf"] + (["", ""] if i % 3 == 0 else ["n%d" % i, "%d.5" % i]),
                           cwd=self.dir, check=True)
        for name in ("SPATIAL.DBF", "SHAPELIB.dbf"):
            with self.subTest(name):
                data = self.get(name)
                status, out = self.scan(data, "/F", name=name)
                self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE), out[-300:])
                status, out = self.scan(zeroed(data, 4096, 8192), "/F", name=name)
                self.assertIn(b": zeros from offset 4096 to 8192, their data lost\r\n\r\n" + DAMAGED, out)

    def test_sound_corpus_tables_stay_sound(self):
        for row in [r for r in ROWS if r["verdict"] == "consistent"][::SAMPLE]:
            with self.subTest(row["file"]):
                with open(os.path.join(CORPUS, "files", row["file"]), "rb") as f:
                    data = f.read()
                status, out = self.scan(data, "/F")
                self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE), out[-300:])
                self.assertEqual(status, harness.status(0))

    def test_json_names_the_runs(self):
        sound = table(300, hsize=65, rsize=80)
        self.put("S.DBF", sound)
        status, out = self.scan(zeroed(sound, 4096, 8192), JSON, "S.DBF")
        lines = [json.loads(line) for line in out.decode().splitlines()]
        self.assertEqual(status, harness.new_status(4))
        self.assertEqual((lines[0]["name"], lines[0]["outcome"], lines[0]["scan"]), ("S.DBF", "sound", []))
        self.assertEqual((lines[1]["name"], lines[1]["outcome"], lines[1]["scan"]), ("T.DBF", "not corrected", [
            {"first": 51, "last": 102, "what": "zeros from offset 4096 to 8192, their data lost"}]))
        self.assertEqual(lines[2]["not corrected"], 1)
        # Without the switch the line has no such key.
        status, out, _ = self.run_tool(JSON, "T.DBF")
        self.assertNotIn("scan", json.loads(out.decode().splitlines()[0]))

    def test_with_check_only_and_several_tables(self):
        sound = table(300, hsize=65, rsize=80)
        self.put("A.DBF", zeroed(sound, 4096, 8192))
        self.put("B.DBF", sound)
        self.put("C.DBF", table(300, hsize=65, rsize=80, records=302))
        status, out, err = self.run_tool(CHECK, SCAN, "A.DBF", "B.DBF", "C.DBF")
        self.assertEqual((status, err), (harness.new_status(4), b""))
        self.assertIn(b"  records 51 to 102: zeros from offset 4096 to 8192, their data lost\r\n\r\n" + DAMAGED +
                      b"  Open file : B.DBF .. Ok\r\n", out)
        self.assertIn(b"  File size   : 24066\r\n\r\n" + OK_LINE + b"\r\n  Open file : C.DBF", out)
        self.assertTrue(out.endswith(b"  Real number of the records: 302(+0 bytes)\r\n\r\n\r\n"
                                     b"  Not corrected: only checked, nothing written\r\n\r\n"
                                     b"  Summary of 3 tables: 1 sound, 2 not corrected\r\n"), out[-300:])
        self.assertEqual(self.get("C.DBF"), table(300, hsize=65, rsize=80, records=302))

    def test_the_end_is_still_corrected_where_that_is_sound(self):
        # Two records appended, the header not raised, and a sector lost in
        # the text of record 10, which no flag or form shows.
        before = zeroed(table(50, hsize=65, rsize=1200, records=52), 11264, 11776)
        self.put("T.DBF", before)
        status, out, err = self.run_tool(SCAN, "/F", "T.DBF")
        self.assertEqual((status, err), (harness.status(5), b""))
        self.assertTrue(out.endswith(b"  Real number of the records: 52(+0 bytes)\r\n\r\n"
                                     b"  record 10: zeros from offset 11264 to 11776, its data lost\r\n\r\n\r\n"
                                     b"  Ok, error corrected\r\n\r\n" + DAMAGED + harness.undo_note()), out[-400:])
        self.assertEqual(self.get("T.DBF"), before[:4] + struct.pack("<i", 52) + before[8:])

    def test_an_undo_takes_no_scan(self):
        self.put("T.DBF.hdrmend-undo", b"")
        status, out, err = self.run_tool(SCAN, harness.UNDO_SWITCH, "T.DBF.hdrmend-undo")
        self.assertEqual((status, out), (harness.new_status(16), HEAD + harness.USAGE))
        self.assertIn(b"cannot go with", err)

    @unittest.skipIf(harness.WINDOWS, "a POSIX terminal")
    def test_progress_only_on_a_terminal_and_only_over_64_mib(self):
        rsize, count = 100, 700000
        with open(self.path("BIG.DBF"), "wb") as f:
            f.write(table(count, hsize=65, rsize=rsize, records=0, tail=b""))
            block = (b" " + b"x" * (rsize - 1)) * 10000
            for _ in range(count // 10000):
                f.write(block)
            f.write(b"\x1a")
        status, out, _ = self.run_tool(SCAN, "BIG.DBF")
        self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE), out[-300:])
        self.assertNotIn(b"Reading every record", out)
        main, other = os.openpty()
        proc = subprocess.Popen(harness.TOOL + [SCAN, "BIG.DBF"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=other, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(other)
        seen = b""
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.close(main)
        self.assertEqual(proc.wait(timeout=60), 0)
        self.assertIn(b"\r  Reading every record: 50%", seen)
        self.assertIn(b"\r  Reading every record: 100%\r" + b" " * 40 + b"\r  File : BIG.DBF", seen)


if __name__ == "__main__":
    harness.main()
