"""Every table of tests/corpus (278, each under a licence that lets us pass it
on, as LICENSES.tsv lists): the check must reach the verdict, the record
count and the real count that MANIFEST.tsv gives, and leave the file untouched.
Then each mismatch is repaired with /F on a copy, and a second check of the copy
must agree, keeping every whole record the file held. Every consistent table,
with one more record appended, is mended too: no real table's field
descriptors may stop a repair; sizes that contradict them must."""
import csv
import os
import re
import shutil
import struct
import unittest

import harness
from harness import HEAD, OK_LINE, ToolCase

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")
ROWS = list(csv.DictReader(open(os.path.join(CORPUS, "MANIFEST.tsv"), newline=""), delimiter="\t"))
REAL = re.compile(rb"\r\n  Real number of the records: (-?\d+)\(\+(-?\d+) bytes\)\r\n\r\n\r\n")


# Tables whose own bytes contradict their header: dbase-rs's records are 1017
# bytes long, as the fields and the length say, while the header says 1016;
# shapefile-js's bad.dbf has no field list and no record flag where its sizes
# put one; javadbf's bug-33 table has a header rewritten without the 263-byte
# area that still stands in the file, so that its one record starts 262 bytes
# later than the header says (a repair once cut its last 100 bytes); pyshp's
# too-long table ends in five bytes that begin with no flag.
DENIED = {
    "javadbf__src_test_resources_bug-33-corrupted-file-sync-mode_myfileafter-corrupted.dbf":
        b"Cannot correct: the records are not where the header's sizes put them (no record starts at offset 1029)",
    "pyshp__tests_shapefiles_corrupt_too_long.dbf":
        b"Cannot correct: no deletion flag at offset 575, where the header's sizes put record 11",
    "dbase-rs__tests_data_stations_with_deleted.dbf":
        b"Cannot correct: the record size 1016 disagrees with the table's fields, which add up to 1017",
    "shapefile-js__test_data_bad.dbf": b"Cannot correct: the file does not look like a dBASE table",
    # No field list to read, and every record's second byte a blank as well
    # as its first: the same bytes read one byte on are as good a table.
    "CodeBase-for-DBF__CodeBaseServer2020_development_CBLatest_serverQLZ_DFBERITA.dbf":
        b"Cannot correct: the table's field list cannot be read, and its records' flags would stand as well one "
        b"byte away (at offset 255): nothing confirms where the records start",
    # No end byte, and its last record's last byte is 0x1A where no other
    # record's is: the end mark over a byte lost, or the record's own. Two
    # records teach nothing of how a name begins: both readings remain.
    "mapshaper__test_data_dbf_POLYGON.dbf":
        b"Cannot correct: the last record, at offset 320, reads two ways: a record whose last byte is 0x1A, with the "
        b"table's end-of-file byte missing, or a record that bytes lost in it or before it moved, with the end mark at "
        b"offset "
        b"574 after it",
}
# Under wine every run costs a process start of its own: a sample is enough.
SAMPLE = 7 if harness.WINDOWS else 1


def shown_count(row):
    """The real count and remainder the report shows: MANIFEST.tsv's, but where
    the file ends right after a whole record, without an end-of-file byte,
    that record counts and -1 byte is left over."""
    size, hsize, rsize = int(row["size"]), int(row["header_size"]), int(row["record_size"])
    # A record of one byte is its flag: a last byte of 0x1A is no record.
    if size >= hsize and (size - hsize) % rsize == 0 and not (rsize == 1 and row["last_byte_hex"] in ("00", "1A")):
        return b"%d" % ((size - hsize) // rsize), b"-1"
    return row["real_count"].encode(), row["remainder"].encode()


def repairable(row):
    size, hsize, rsize = int(row["size"]), int(row["header_size"]), int(row["record_size"])
    return rsize > 0 and hsize >= 12 and size >= hsize


class Corpus(ToolCase):
    def test_every_file_is_listed_and_licensed(self):
        licences = {row["repository"]: row["licence"] for row in
                    csv.DictReader(open(os.path.join(CORPUS, "LICENSES.tsv"), newline=""), delimiter="\t")}
        self.assertEqual(sorted(os.listdir(os.path.join(CORPUS, "files"))), sorted(r["file"] for r in ROWS))
        self.assertEqual(len(ROWS), 278)
        for row in ROWS:
            self.assertNotIn(licences.get(row["origin_repo"], "not found"), ("not found", ""), row["file"])

    def test_every_table_gets_its_verdict(self):
        for row in ROWS:
            with self.subTest(row["file"]):
                source = os.path.join(CORPUS, "files", row["file"])
                self.clear_undo()
                shutil.copyfile(source, self.path("T.DBF"))
                # A consistent table prints the same with /F, without a dialog:
                # under wine, every dialog without a display is a chance for
                # wine's own desktop start-up to fail.
                switch = ("/F",) if row["verdict"] == "consistent" else ()
                status, out, err = self.run_tool("T.DBF", *switch)
                self.assertEqual(status, harness.status_for(out))
                # A file too short for a header says why on standard error.
                if b"File read error" in out:
                    harness.check_cannot_open(self, err, [(b"read", b"T.DBF")])
                else:
                    self.assertEqual(err, b"")
                self.assertTrue(out.startswith(HEAD + b"  Open file : T.DBF .. "))
                with open(source, "rb") as f:
                    self.assertEqual(self.get("T.DBF"), f.read())
                if row["verdict"] == "short_header":
                    self.assertTrue(out.endswith(b"  File read error !\r\n"))
                    continue
                self.assertIn(b"\r\n  Record count: %s\r\n" % row["record_count"].encode(), out)
                self.assertIn(b"\r\n  File size   : %s\r\n" % row["size"].encode(), out)
                if row["verdict"] == "consistent":
                    self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE))
                elif row["real_count"] != "NA":
                    found = REAL.search(out)
                    self.assertIsNotNone(found, out[-200:])
                    self.assertEqual(found.groups(), shown_count(row))

    def test_every_repairable_mismatch_is_mended_for_good(self):
        for row in ROWS:
            if row["verdict"] != "mismatch":
                continue
            with self.subTest(row["file"]):
                source = os.path.join(CORPUS, "files", row["file"])
                self.clear_undo()
                shutil.copyfile(source, self.path("T.DBF"))
                status, out, _ = self.run_tool("T.DBF", "/F")
                self.assertEqual(status, harness.status_for(out))
                if row["file"] in DENIED:
                    self.assertTrue(out.endswith(b"\r\n  " + DENIED[row["file"]] + b"\r\n"), out[-200:])
                if not repairable(row) or row["file"] in DENIED:
                    self.assertIn(b"\r\n  Cannot correct: ", out)
                    with open(source, "rb") as f:
                        self.assertEqual(self.get("T.DBF"), f.read())
                    continue
                # cat.DBF's torn flag gets its note after the undo file's.
                out = re.sub(rb"  Note: the byte at offset \d+, after the last record, is a record's flag[^\r]*\r\n$",
                             b"", out)
                self.assertTrue(out.endswith(b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note()), out[-200:])
                size, hsize, rsize = int(row["size"]), int(row["header_size"]), int(row["record_size"])
                whole = (size - hsize) // rsize
                after = self.get("T.DBF")
                with open(source, "rb") as f:
                    before = f.read()
                end = hsize + whole * rsize
                self.assertEqual(after[:12], before[:4] + struct.pack("<i", whole) + before[8:12])
                self.assertEqual(after[12:end], before[12:end], "header rest and whole records kept")
                self.assertEqual(after[end:], b"\x1a")
                status, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE), out[-200:])

    def test_every_consistent_table_with_a_record_appended_is_mended(self):
        # mazovia.dbf flags its records 0x00: a record of blanks breaks its
        # convention, and is refused (test_confirmation appends its own rows).
        for row in [r for r in ROWS if r["verdict"] == "consistent" and "mazovia" not in r["file"]][::SAMPLE]:
            with self.subTest(row["file"]):
                with open(os.path.join(CORPUS, "files", row["file"]), "rb") as f:
                    data = f.read()
                count, rsize = int(row["record_count"]), int(row["record_size"])
                # A blank record of spaces is a record: the header is one behind.
                self.put("T.DBF", data[:-1] + b" " * rsize + b"\x1a")
                status, out, _ = self.run_tool("T.DBF", "/F")
                # cat.DBF's torn flag gets its note after the undo file's.
                out = re.sub(rb"  Note: the byte at offset \d+, after the last record, is a record's flag[^\r]*\r\n$",
                             b"", out)
                self.assertTrue(out.endswith(b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note()), out[-200:])
                self.assertEqual(self.get("T.DBF"), data[:4] + struct.pack("<i", count + 1) + data[8:-1] +
                                 b" " * rsize + b"\x1a")

    def test_sizes_the_fields_deny_are_refused(self):
        # A consistent table of 14 records of 590 bytes, header 1025, with its
        # sizes damaged: swapped bytes and single flipped bits.
        with open(os.path.join(CORPUS, "files", "infused-dbf__fixtures_dbase_03.dbf"), "rb") as f:
            sound = f.read()
        cases = [
            ("record size bytes swapped", 10, struct.pack("<H", 0x4E02),
             b"the record size 19970 disagrees with the table's fields, which add up to 590"),
            ("record size bit flipped", 10, struct.pack("<H", 590 ^ 256),
             b"the record size 846 disagrees with the table's fields, which add up to 590"),
            ("header size bit flipped", 8, struct.pack("<H", 1025 ^ 2048),
             b"the header size 3073 disagrees with the table's fields, which end at 1025"),
            ("header size one short", 8, struct.pack("<H", 1024),
             b"the header size 1024 disagrees with the table's fields, which end at 1025"),
            ("header size inside the field list", 8, struct.pack("<H", 513),
             b"the header size 513 disagrees with the table's fields, which end at 1025"),
        ]
        for name, at, value, which in cases:
            with self.subTest(name):
                damaged = sound[:at] + value + sound[at + 2:]
                self.put("T.DBF", damaged)
                status, out, _ = self.run_tool("T.DBF", "/F")
                self.assertEqual(status, harness.status_for(out))
                self.assertTrue(out.endswith(b"\r\n  Cannot correct: " + which + b"\r\n"), out[-200:])
                self.assertEqual(self.get("T.DBF"), damaged)


if __name__ == "__main__":
    harness.main()
