"""Every table of tests/corpus: the check must reach the verdict, the record
count and the real count that MANIFEST.tsv gives, and leave the file untouched.
Then each mismatch is repaired with /F on a copy, and a second check of the copy
must agree, keeping every whole record the file held."""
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


def repairable(row):
    size, hsize, rsize = int(row["size"]), int(row["header_size"]), int(row["record_size"])
    return rsize > 0 and hsize >= 12 and size >= hsize


class Corpus(ToolCase):
    def test_every_table_gets_its_verdict(self):
        for row in ROWS:
            with self.subTest(row["file"]):
                source = os.path.join(CORPUS, "files", row["file"])
                shutil.copyfile(source, self.path("T.DBF"))
                status, out, err = self.run_tool("T.DBF")
                self.assertEqual((status, err), (0, b""))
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
                    self.assertEqual(found.groups(), (row["real_count"].encode(), row["remainder"].encode()))

    def test_every_repairable_mismatch_is_mended_for_good(self):
        for row in ROWS:
            if row["verdict"] != "mismatch":
                continue
            with self.subTest(row["file"]):
                source = os.path.join(CORPUS, "files", row["file"])
                shutil.copyfile(source, self.path("T.DBF"))
                status, out, _ = self.run_tool("T.DBF", "/F")
                self.assertEqual(status, 0)
                if not repairable(row):
                    self.assertIn(b"\r\n  Cannot correct: ", out)
                    with open(source, "rb") as f:
                        self.assertEqual(self.get("T.DBF"), f.read())
                    continue
                self.assertTrue(out.endswith(b"\r\n  Ok, error corrected\r\n\r\n"), out[-200:])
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


if __name__ == "__main__":
    harness.main()
