"""Real DBF readers as judges. Tables are written by DBF libraries none of us
wrote (python3-dbf, octave-io), damaged the ways hdrmend exists for, repaired
with /F, and read back with other readers (python3-dbfread, GDAL) and with
python3-dbf itself: every whole record must come back with its field values,
and the counts must agree."""
import os
import shutil
import struct
import tempfile
import unittest

try:
    import dbf
    import dbfread
except ImportError:      # reported as a skip below, never as a pass
    dbf = None
try:
    from osgeo import ogr
except ImportError:
    ogr = None

import harness
from harness import OK_LINE, ToolCase

PEOPLE = [("Ada", "London", 36), ("Alan", "Wilmslow", 41), ("Grace", "Arlington", 85),
          ("Edsger", "Nuenen", 72), ("Barbara", "Boston", 84), ("Donald", "Stanford", 86)]


# Who won the Turing award: a logical column for octave-io's tables.
TURING = [(n, a, n in ("Edsger", "Barbara", "Donald")) for n, _, a in PEOPLE]
# Under wine every run starts a process of its own: a sample of the count's bits.
FLIP_SAMPLE = 5 if harness.WINDOWS else 1


def records(rows):
    return [{"NAME": n, "CITY": c, "AGE": a} for n, c, a in rows]


def damaged_tables(data, count, flips=()):
    """(name, damaged bytes, whole records it holds, whether they end in the
    end byte) for a table of `count` records as its writer finished it."""
    hsize, rsize = struct.unpack("<HH", data[8:12])
    with_count = lambda body, n: body[:4] + struct.pack("<I", n & 0xFFFFFFFF) + body[8:]
    end = lambda n: hsize + n * rsize
    ends = data[end(count):] == b"\x1a"
    return [("count bit %d flipped" % bit, with_count(data, count ^ (1 << bit)), count, ends) for bit in flips] + [
        ("records appended, header not updated", with_count(data, count - 2), count, ends),
        ("records lost from the end", data[:end(count - 2)] + b"\x1a", count - 2, True),
        ("partial last record, no end byte", data[:end(count - 2) + 20], count - 2, False),
        ("end byte missing", data[:end(count)], count, False),
    ]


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
        return damaged_tables(self.write_table(PEOPLE)[0], len(PEOPLE))

    def test_repaired_tables_read_back_whole(self):
        for name, damaged, whole, _ in self.damaged_tables():
            with self.subTest(name):
                self.put("T.DBF", damaged)
                status, out, _ = self.run_tool("T.DBF", "/F")
                # Records lost from the end, part of the next left, no end
                # byte: short names and cities leave the file's last record-
                # size bytes reading as a record too, the end of one that
                # bytes lost before it moved. Refused, untouched.
                if name == "partial last record, no end byte" and b"read two ways" in out:
                    self.assertEqual(self.get("T.DBF"), damaged)
                    continue
                self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n" + harness.undo_note()), out[-200:])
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
        self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n" + harness.undo_note(b"V.DBF")), out[-200:])
        self.assertEqual(self.get("V.DBF"), data + b"\x1a")
        self.assertEqual([dict(r) for r in dbfread.DBF(self.path("V.DBF"))], records(PEOPLE))


@unittest.skipIf(dbf is None or ogr is None, "needs python3-dbf, python3-dbfread, gdal-bin and python3-gdal")
class OctaveReaders(ToolCase):
    """octave-io flags every record 0x00 and writes no end byte: its finished
    table is mended by adding that byte, and its damaged ones are restored to
    exactly the bytes it would have written for the records they hold."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory(prefix="hdrmend-octave-") as folder:
            cls.written = harness.octave_table(folder, "T.DBF", ("NAME", "AGE", "TURING"), TURING)

    def read_back(self, path):
        """The records as dbfread and as GDAL read them, and GDAL's count."""
        by_dbfread = [(n.strip(), a, t) for n, a, t in harness.dbfread_records(path)]
        source = ogr.Open(path)      # GDAL's layer lives only as long as its source
        layer = source.GetLayer(0)
        by_gdal = [(f.GetField(0).strip(), int(f.GetField(1)), f.GetField(2) == "Y") for f in layer]
        return by_dbfread, by_gdal, layer.GetFeatureCount()

    def test_the_writers_table(self):
        data = self.written
        count, hsize, rsize = struct.unpack("<iHH", data[4:12])
        self.assertEqual((count, len(data)), (len(TURING), hsize + count * rsize), "no end-of-file byte")
        self.assertEqual({data[hsize + i * rsize] for i in range(count)}, {0}, "every record flagged 0x00")
        self.put("T.DBF", data)
        _, out, _ = self.run_tool("T.DBF")
        self.assertIn(b"\r\n  Real number of the records: %d(+-1 bytes)\r\n" % count, out)
        self.assertEqual(self.get("T.DBF"), data)

    def test_repaired_tables_are_the_writers_own(self):
        data = self.written
        hsize, rsize = struct.unpack("<HH", data[8:12])
        for name, damaged, whole, _ in damaged_tables(data, len(TURING), range(0, 32, FLIP_SAMPLE)):
            with self.subTest(name):
                self.put("T.DBF", damaged)
                status, out, err = self.run_tool("T.DBF", "/F")
                self.assertEqual((status, err), (harness.status_for(out), b""))
                self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n" + harness.undo_note()), out[-300:])
                after = self.get("T.DBF")
                self.assertEqual(after, data[:4] + struct.pack("<i", whole) + data[8:hsize + whole * rsize] + b"\x1a")
                shutil.copy(self.path("T.DBF"), self.path("R.dbf"))
                by_dbfread, by_gdal, features = self.read_back(self.path("R.dbf"))
                self.assertEqual((by_dbfread, by_gdal, features), (TURING[:whole], TURING[:whole], whole))
                _, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(OK_LINE), out[-300:])


if __name__ == "__main__":
    harness.main()
