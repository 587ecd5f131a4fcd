"""Real DBF readers as judges. Tables are written by a DBF library none of us
wrote (python3-dbf), damaged the ways hdrmend exists for, repaired with /F, and
read back with another (python3-dbfread) and with the writer itself: every
whole record must come back with its field values, and the counts must agree."""
import os
import struct
import unittest

try:
    import dbf
    import dbfread
except ImportError:      # reported as a skip below, never as a pass
    dbf = None

import harness
from harness import OK_LINE, ToolCase

PEOPLE = [("Ada", "London", 36), ("Alan", "Wilmslow", 41), ("Grace", "Arlington", 85),
          ("Edsger", "Nuenen", 72), ("Barbara", "Boston", 84), ("Donald", "Stanford", 86)]


def records(rows):
    return [{"NAME": n, "CITY": c, "AGE": a} for n, c, a in rows]


@unittest.skipIf(dbf is None, "needs python3-dbf and python3-dbfread")
class Readers(ToolCase):
    def write_table(self, rows, name="T.DBF", kind="db3"):
        table = dbf.Table(self.path(name), "name C(20); city C(15); age N(3,0)", dbf_type=kind)
        table.open(mode=dbf.READ_WRITE)
        for row in rows:
            table.append(row)
        table.close()
        data = self.get(name)
        hsize, rsize = struct.unpack("<HH", data[8:12])
        return data, hsize, rsize

    def damaged_tables(self):
        """(name, damaged bytes, whole records it holds, whether they end in the end byte)."""
        data, hsize, rsize = self.write_table(PEOPLE)
        with_count = lambda body, count: body[:4] + struct.pack("<i", count) + body[8:]
        end = lambda n: hsize + n * rsize
        return [
            ("records appended, header not updated", with_count(data, 4), 6, True),
            ("records lost from the end", data[:end(4)] + b"\x1a", 4, True),
            ("partial last record, no end byte", data[:end(4) + 20], 4, False),
            ("partial last record, end byte", data[:end(4) + 20] + b"\x1a", 4, False),
            ("end byte missing", data[:end(6)], 6, False),
        ]

    def test_repaired_tables_read_back_whole(self):
        for name, damaged, whole, _ in self.damaged_tables():
            with self.subTest(name):
                self.put("T.DBF", damaged)
                status, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n"), out[-200:])
                path = self.path("T.DBF")
                read = dbfread.DBF(path)
                self.assertEqual([dict(r) for r in read], records(PEOPLE[:whole]))
                self.assertEqual(read.header.numrecords, whole)
                table = dbf.Table(path)
                table.open()
                try:
                    self.assertEqual(len(table), whole)
                    self.assertEqual([(r.name.strip(), r.city.strip(), r.age) for r in table], PEOPLE[:whole])
                finally:
                    table.close()
                _, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(OK_LINE))

    def test_check_agrees_with_what_the_readers_see(self):
        data, _, _ = self.write_table(PEOPLE)
        _, out, _ = self.run_tool("T.DBF")
        self.assertTrue(out.endswith(OK_LINE))
        self.assertEqual(len(dbfread.DBF(self.path("T.DBF"))), 6)
        for name, damaged, whole, clean_end in self.damaged_tables():
            with self.subTest(name):
                self.put("T.DBF", damaged)
                _, out, _ = self.run_tool("T.DBF")
                self.assertIn(b"\r\n  Error :\r\n", out)
                # Where the whole records end in the end byte, the reader stops
                # there, after as many records as the check counts.
                if clean_end:
                    self.assertIn(b"  Real number of the records: %d(+0 bytes)" % whole, out)
                    self.assertEqual([dict(r) for r in dbfread.DBF(self.path("T.DBF"))],
                                     records(PEOPLE[:whole]))
                self.assertEqual(self.get("T.DBF"), damaged)

    def test_a_table_whose_writer_adds_no_end_byte(self):
        # python3-dbf ends a Visual FoxPro table right after its last record:
        # the report counts that record, as the repair does.
        data, hsize, rsize = self.write_table(PEOPLE, "V.DBF", "vfp")
        self.assertEqual(len(data), hsize + 6 * rsize, "the writer adds no end-of-file byte")
        _, out, _ = self.run_tool("V.DBF", "/F")
        self.assertIn(b"\r\n  Real number of the records: 6(+-1 bytes)\r\n", out)
        self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n"), out[-200:])
        self.assertEqual(self.get("V.DBF"), data + b"\x1a")
        self.assertEqual([dict(r) for r in dbfread.DBF(self.path("V.DBF"))], records(PEOPLE))


if __name__ == "__main__":
    harness.main()
