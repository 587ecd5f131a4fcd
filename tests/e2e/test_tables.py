"""Several tables in one run: each table's part as it would be alone, the
summary, the exit status for each mix, unknown switches, the end of the
switches, the Windows build's own wildcards, and the note where a shapefile's
index lists another number of shapes than the table holds."""
import csv
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness
from harness import CRLF, HEAD, USAGE, ToolCase, opened, report, table

# The kinds of table a folder after a crash holds (None: no such file).
KINDS = {
    "SOUND.DBF": table(3),
    "OTHER.DBF": table(4),
    "DAMAGED.DBF": table(3, records=5),
    "REFUSED.DBF": table(3, rsize=0, records=0, length=300),
    "MISSING.DBF": None,
    "GONE.DBF": None,
    "MY TABLE.DBF": table(2, records=4, tail=b" " + b"P" * 8),
}


def index_of(shx, shapes):
    """The first `shapes` entries of a shapefile index, its header's length
    (in 16-bit words) set to match."""
    return shx[:24] + struct.pack(">i", (100 + 8 * shapes) // 2) + shx[28:100 + 8 * shapes]


def summary(text):
    return b"  Summary of " + text + CRLF


class SeveralTables(ToolCase):
    def lay_out(self, names):
        for name in names:
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))
            if KINDS[name] is not None:
                self.put(name, KINDS[name])

    def alone(self, name, force):
        """Standard output after the banner, status and the table afterwards
        when the table is checked by itself."""
        self.lay_out([name])
        status, out, err = self.run_tool(name, *(["/F"] if force else []))
        harness.check_cannot_open(self, err, [name.encode()] if KINDS[name] is None else [])
        self.assertTrue(out.startswith(HEAD))
        return out[len(HEAD):], status, self.get(name) if KINDS[name] is not None else None

    def test_each_table_as_alone_then_the_summary(self):
        # (tables, where /F stands or None, the summary's counts, POSIX status)
        cases = [
            (["SOUND.DBF", "OTHER.DBF"], None, b"2 tables: 2 sound", 0),
            (["SOUND.DBF", "DAMAGED.DBF", "REFUSED.DBF", "MISSING.DBF", "MY TABLE.DBF"], 5,
             b"5 tables: 1 sound, 2 corrected, 1 refused, 1 not opened or read", 13),
            (["SOUND.DBF", "DAMAGED.DBF", "REFUSED.DBF", "MISSING.DBF", "MY TABLE.DBF"], None,
             b"5 tables: 1 sound, 2 not corrected, 1 refused, 1 not opened or read", 12),
            (["DAMAGED.DBF", "SOUND.DBF"], 0, b"2 tables: 1 sound, 1 corrected", 1),
            (["MY TABLE.DBF", "DAMAGED.DBF"], 1, b"2 tables: 2 corrected", 1),
            (["MISSING.DBF", "GONE.DBF"], None, b"2 tables: 2 not opened or read", 8),
            (["REFUSED.DBF", "SOUND.DBF"], 2, b"2 tables: 1 sound, 1 refused", 4),
            (["MISSING.DBF", "DAMAGED.DBF"], 2, b"2 tables: 1 corrected, 1 not opened or read", 9),
        ]
        for names, switch_at, counts, posix in cases:
            with self.subTest(names=names, switch_at=switch_at):
                parts, after, combined = [], [], 0
                for name in names:
                    part, status, table_after = self.alone(name, switch_at is not None)
                    parts.append(part)
                    after.append(table_after)
                    combined |= status
                expected = HEAD
                for i, part in enumerate(parts):
                    if i and not expected.endswith(CRLF * 2):
                        expected += CRLF
                    expected += part
                expected += (b"" if expected.endswith(CRLF * 2) else CRLF) + summary(counts)
                args = list(names)
                if switch_at is not None:
                    args.insert(switch_at, "/F")
                self.lay_out(names)
                status, out, err = self.run_tool(*args)
                self.assertEqual(status, harness.status(posix))
                harness.check_cannot_open(self, err, [n.encode() for n in names if KINDS[n] is None])
                self.assertEqual(combined, harness.status(posix))
                self.assertEqual(out, expected)
                self.assertEqual([self.get(n) if KINDS[n] is not None else None for n in names], after)

    def test_a_table_named_twice_is_checked_once(self):
        # By the file as each open finds it, not the name: a later name's part
        # is its open and a note, with no JSON line, and the run counts one
        # table.
        data = table(3, records=5)
        self.put("T.DBF", data)
        names = ["T.DBF", "./T.DBF" if not harness.WINDOWS else ".\\T.DBF", "T.DBF"]
        if not harness.WINDOWS:
            os.symlink("T.DBF", self.path("link"))
            names.append("link")
        status, out, err = self.run_tool(*names, "/F")
        self.assertEqual((status, err), (harness.status(1), b""))
        later = b"".join(b"\r\n" + opened(n.encode()) + b"  Note: " + n.encode() +
                         b" is a table checked above, not checked again\r\n" for n in names[1:])
        self.assertEqual(out, HEAD + opened(b"T.DBF") + report(b"T.DBF", 3, 193, 72, len(data), error=b"5(+0 bytes)") +
                         b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note() + later)
        self.assertEqual(self.get("T.DBF"), table(5))
        status, out, err = self.run_tool(*names, "/F", "/J" if harness.WINDOWS else "--json")
        self.assertEqual((status, err, len(out.splitlines())), (harness.new_status(0), b"", 1 + 1))

    def test_one_table_with_the_switch_second_is_the_first_versions_transcript(self):
        self.lay_out(["DAMAGED.DBF"])
        status, out, err = self.run_tool("DAMAGED.DBF", "/F")
        self.assertEqual((status, err), (harness.status(1), b""))
        self.assertEqual(out, HEAD + opened(b"DAMAGED.DBF") + report(
            b"DAMAGED.DBF", 3, 193, 72, len(KINDS["DAMAGED.DBF"]), error=b"5(+0 bytes)") +
            b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note(b"DAMAGED.DBF"))
        self.assertEqual(self.get("DAMAGED.DBF"), table(5))


class Switches(ToolCase):
    def test_unknown_switches_show_the_usage_and_open_nothing(self):
        damaged = table(3, records=5)
        if harness.WINDOWS:
            cases = [(["T.DBF", "/X"], "/X"), (["/FORCE", "T.DBF", "/F"], "/FORCE"), (["/x", "/?"], "/x")]
        else:
            cases = [(["T.DBF", "-f"], "-f"), (["--fix", "T.DBF", "/F"], "--fix"), (["-"], "-"),
                     (["T.DBF", "-x.dbf", "-y"], "-x.dbf"), (["--help", "-v"], "-v")]
        for args, named in cases:
            with self.subTest(args=args):
                self.put("T.DBF", damaged)
                status, out, err = self.run_tool(*args)
                self.assertEqual((status, out), (harness.status(16), HEAD + USAGE))
                self.assertEqual(err, harness.COMMAND + b": unknown switch " + named.encode() +
                                 b", nothing checked" + harness.TEXT_END)
                self.assertEqual(self.get("T.DBF"), damaged)

    @unittest.skipIf(harness.WINDOWS, "POSIX switches")
    def test_after_a_lone_double_dash_every_argument_is_a_table(self):
        damaged = table(3, records=5)
        mended = HEAD + opened(b"-x.dbf") + report(b"-x.dbf", 3, 193, 72, len(damaged), error=b"5(+0 bytes)") + \
            b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note(b"-x.dbf")
        self.put("-x.dbf", damaged)
        self.assertEqual(self.run_tool("/F", "--", "-x.dbf"), (1, mended, b""))
        self.assertEqual(self.get("-x.dbf"), table(5))
        # After it, /F and -- are table names too.
        self.put("-x.dbf", damaged)
        status, out, _ = self.run_tool("--", "-x.dbf", "/F", "--")
        self.assertEqual(status, 4 | 8)
        self.assertIn(harness.NOT_ASKED + b"  Open file : /F ..   Cannot open file /F\r\n\r\n"
                      b"  Open file : -- ..   Cannot open file --\r\n\r\n"
                      + summary(b"3 tables: 1 not corrected, 2 not opened or read"), out)
        self.assertEqual(self.get("-x.dbf"), damaged)


@unittest.skipIf(not harness.WINDOWS, "the Windows build expands wildcards itself")
class Wildcards(ToolCase):
    def test_a_pattern_names_the_files_it_matches_in_order(self):
        files = {"b.dbf": table(3, records=5), "A.DBF": table(3), "C D.DBF": table(2, records=4)}
        os.mkdir(self.path("DIR.DBF"))         # a folder is no match
        os.mkdir(self.path("SUB"))

        def lay_out():
            for name, data in files.items():
                self.put(name, data)
                self.put(os.path.join("SUB", name), data)

        lay_out()
        explicit = self.run_tool("A.DBF", "b.dbf", "C D.DBF", "/F")
        lay_out()
        self.assertEqual(self.run_tool("*.DBF", "/F"), explicit)
        self.assertIn(summary(b"3 tables: 1 sound, 2 corrected"), explicit[1])
        lay_out()
        status, out, _ = self.run_tool("SUB\\?.dbf", "SUB\\C*")
        self.assertEqual(status, 0)
        self.assertEqual([line for line in out.split(CRLF) if line.startswith(b"  Open file")],
                         [b"  Open file : SUB\\A.DBF .. Ok", b"  Open file : SUB\\b.dbf .. Ok",
                          b"  Open file : SUB\\C D.DBF .. Ok"])

    def test_a_pattern_that_matches_nothing_cannot_be_opened(self):
        status, out, err = self.run_tool("*.XYZ", "/F")
        self.assertEqual((status, out), (0, HEAD + b"  Open file : *.XYZ ..   Cannot open file *.XYZ\r\n"))
        # No system error to give: the tool expanded the pattern itself.
        self.assertEqual(err, b"hdrmend.exe: no file matches *.XYZ\r\n")


@unittest.skipIf(not shutil.which("ogr2ogr"), "ogr2ogr writes the shapefiles")
class Shapefiles(ToolCase):
    """A shapefile written by GDAL, then damaged as a crash or a copy leaves it."""

    @classmethod
    def setUpClass(cls):
        cls._made = tempfile.TemporaryDirectory(prefix="hdrmend-shp-")
        folder = cls._made.name
        with open(os.path.join(folder, "towns.csv"), "w", newline="") as f:
            writer = csv.writer(f)
            writer.writerow(["name", "x", "y"])
            for i in range(220):
                writer.writerow(["Town %d" % i, "%d.5" % (i % 90), "%d.25" % (i % 45)])
        subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", os.path.join(folder, "towns.shp"),
                        os.path.join(folder, "towns.csv"), "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                        "Y_POSSIBLE_NAMES=y"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.files = {}
        for ext in ("shp", "shx", "dbf"):
            with open(os.path.join(folder, "towns." + ext), "rb") as f:
                cls.files[ext] = f.read()

    @classmethod
    def tearDownClass(cls):
        cls._made.cleanup()

    def test_the_note_tells_when_the_counts_differ_after_the_check_or_the_repair(self):
        dbf, shx = self.files["dbf"], self.files["shx"]
        count, hsize, rsize = struct.unpack("<iHH", dbf[4:12])
        self.assertEqual((count, (len(shx) - 100) // 8), (220, 220))
        end = len(dbf) - 1                  # GDAL ends the table with 0x1A
        note = b"  Note: %s lists %d shapes; the table holds %d records\r\n"
        appended = dbf[:4] + struct.pack("<i", 200) + dbf[8:]
        truncated = dbf[:hsize + 83 * rsize + 40]
        zeros = dbf[:4] + struct.pack("<i", 200) + dbf[8:hsize + 200 * rsize] + b"\0" * (20 * rsize) + b"\x1a"
        not_index = b"not an index " * 20
        # (the table, the index beside it and its name, /F?, what ends the output, POSIX status)
        undo = harness.undo_note(b"towns.dbf")
        # Every correction ends with the note on the table's undo file.
        corrected = b"  Ok, error corrected\r\n\r\n"
        cases = [
            ("sound", dbf, shx, "towns.shx", True, b"  Ok, no errors detected\r\n", 0),
            ("rows appended without the count", appended, shx, "towns.shx", True,
             corrected + undo, 1),
            ("truncated copy", truncated, shx, "towns.shx", True,
             corrected + note % (b"towns.shx", 220, 83) + undo, 1),
            ("slots of zeros", zeros, shx, "towns.shx", True,
             corrected + note % (b"towns.shx", 220, 200) + undo, 1),
            ("extension in capitals", zeros, shx, "towns.SHX", True,
             corrected + note % (b"towns.shx" if harness.WINDOWS else b"towns.SHX", 220, 200) + undo, 1),
            ("not corrected", zeros, shx, "towns.shx", False,
             harness.NOT_ASKED + note % (b"towns.shx", 220, 200), 4),
            ("not an index", zeros, not_index, "towns.shx", True, corrected + undo, 1),
            # Readers count an index's shapes by its header's length, not the file's.
            ("an index of another length", zeros, shx[:-8], "towns.shx", True,
             corrected + note % (b"towns.shx", 220, 200) + undo, 1),
            ("an index whose header counts the table's records", zeros,
             shx[:24] + struct.pack(">i", (100 + 8 * 200) // 2) + shx[28:], "towns.shx", True, corrected + undo, 1),
            ("no index", zeros, None, None, True, corrected + undo, 1),
        ]
        for name, data, index, index_name, force, ending, posix in cases:
            with self.subTest(name):
                for old in os.listdir(self.dir):
                    os.remove(self.path(old))
                self.put("towns.dbf", data)
                self.put("towns.shp", self.files["shp"])
                if index is not None:
                    self.put(index_name, index)
                status, out, err = self.run_tool("towns.dbf", *(["/F"] if force else []))
                self.assertEqual((status, err), (harness.status(posix), b""))
                self.assertTrue(out.endswith(ending), out[-300:])
                self.assertEqual(out.count(b"Note:"), ending.count(b"Note:"))
                if index is not None:
                    self.assertEqual(self.get(index_name), index)

    def test_the_note_stands_in_its_table_part(self):
        zeros = self.files["dbf"][:4] + struct.pack("<i", 200) + self.files["dbf"][8:]
        self.put("a.dbf", zeros)
        self.put("a.shx", index_of(self.files["shx"], 200))
        self.put("b.dbf", self.files["dbf"])
        status, out, _ = self.run_tool("a.dbf", "b.dbf", "/F")
        self.assertEqual(status, harness.status(1))
        self.assertIn(b"  Ok, error corrected\r\n\r\n  Note: a.shx lists 200 shapes; the table holds 220 records"
                      b"\r\n" + harness.undo_note(b"a.dbf") + b"\r\n  Open file : b.dbf .. Ok\r\n", out)
        self.assertTrue(out.endswith(summary(b"2 tables: 1 sound, 1 corrected")))


if __name__ == "__main__":
    harness.main()
