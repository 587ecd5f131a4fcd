"""The consistency check and its report, byte for byte. The runs have no
terminal, so a mismatch ends with the question counted as not answered Yes
and the table untouched."""
import os
import struct
import unittest

import harness
from harness import HEAD, OK_LINE, ToolCase, header, opened, report, table

# The line end after the report, then the question that nobody could answer.
DECLINED = b"\r\n" + harness.NOT_ASKED
NOT_A_TABLE = b"\r\n  Cannot correct: the file does not look like a dBASE table\r\n"
# Slots of zeros past the header's count, then a record: a record of zeros is
# no record, and the one after it cannot move.
ZEROS_FIRST = (b"\r\n  Cannot correct: past the header's count, record 1 at offset 193 holds nothing but zeros, "
               b"and records follow it\r\n")


class Check(ToolCase):
    def check(self, data, expected_report, consistent, name=b"T.DBF", args=(), tail=None):
        self.put(name.decode(), data)
        status, out, err = self.run_tool(name.decode(), *args)
        if tail is None:
            tail = OK_LINE if consistent else DECLINED
        self.assertEqual((status, err), (harness.status_for(out), b""))
        self.assertEqual(out, HEAD + opened(name) + expected_report + tail)
        self.assertEqual(self.get(name.decode()), data)

    def test_worked_examples(self):
        # (table, record count shown, file size, error details or None, date shown)
        cases = [
            ("consistent", table(1250), 1250, 90194, None, b"23/11/2004"),
            ("count too low", table(1250, records=1262), 1250, 91058, b"1262(+0 bytes)", b"23/11/2004"),
            ("count too high", table(1262, records=1250), 1262, 90194, b"1250(+0 bytes)", b"23/11/2004"),
            ("partial record", table(1251, records=1250, tail=b" " + b"P" * 39), 1251, 90233, b"1250(+39 bytes)",
             b"23/11/2004"),
            ("no end-of-file byte", table(1250, tail=b""), 1250, 90193, b"1250(+-1 bytes)", b"23/11/2004"),
            ("bad date", table(1250, date=(104, 13, 7)), 1250, 90194, None, b"7/13/2004  -  Error"),
        ]
        for name, data, count, size, error, date in cases:
            with self.subTest(name):
                self.assertEqual(len(data), size)
                self.check(data, report(b"T.DBF", count, 193, 72, size, date=date, error=error), error is None)

    def test_shown_year_and_date_mark(self):
        # (year, month, day) -> date text; the mark never changes the verdict
        cases = [
            ((0, 1, 1), b"1/1/0"), ((4, 1, 1), b"1/1/4"), ((99, 1, 1), b"1/1/99"), ((100, 1, 1), b"1/1/100"),
            ((101, 1, 1), b"1/1/2001"), ((104, 1, 1), b"1/1/2004"), ((199, 1, 1), b"1/1/2099"),
            ((200, 1, 1), b"1/1/200"), ((255, 1, 1), b"1/1/255"),
            ((104, 0, 5), b"5/0/2004  -  Error"), ((104, 13, 5), b"5/13/2004  -  Error"),
            ((104, 5, 0), b"0/5/2004  -  Error"), ((104, 5, 32), b"32/5/2004  -  Error"),
            ((104, 2, 31), b"31/2/2004"), ((0, 255, 255), b"255/255/0  -  Error"),
        ]
        for date, shown in cases:
            with self.subTest(date=date):
                self.check(table(2, date=date), report(b"T.DBF", 2, 193, 72, 338, date=shown), True)

    def test_unusual_headers(self):
        # The last two cannot be repaired: the repair says so instead of asking.
        cases = [
            ("negative count", table(-1, records=1250), -1, 193, 72, 90194, b"1250(+0 bytes)", None),
            # The arithmetic comes out even here; a negative count never agrees.
            # A file without a field list is no table first of all.
            ("negative count, even sizes", table(-1, hsize=65, rsize=32, length=34), -1, 65, 32, 34,
             b"-1(+0 bytes)", b"\r\n  Cannot correct: the file does not look like a dBASE table\r\n"),
            ("header size 65535", table(3, hsize=65535, rsize=10), 3, 65535, 10, 65566, None, None),
            ("record size 0, consistent", table(9, rsize=0), 9, 193, 0, 194, None, None),
            ("record size 0, mismatch", table(9, rsize=0, tail=b"\x1a\x1a"), 9, 193, 0, 195,
             b"cannot be counted, the record size is 0",
             b"\r\n  Cannot correct: the file does not look like a dBASE table\r\n"),
            ("shorter than its header", table(5, hsize=1000, rsize=100, length=500), 5, 1000, 100, 500,
             b"-5(+-1 bytes)", b"\r\n  Cannot correct: the file does not look like a dBASE table\r\n"),
        ]
        for name, data, count, hsize, rsize, size, error, tail in cases:
            with self.subTest(name):
                self.check(data, report(b"T.DBF", count, hsize, rsize, size, error=error), error is None,
                           tail=tail)

    def test_switch_gives_the_same_console_text(self):
        self.check(table(7), report(b"T.DBF", 7, 193, 72, 698), True, args=("/F",))

    def test_version_byte_is_shown_in_decimal(self):
        for version in (0x30, 0x8B, 0xF5, 0):
            with self.subTest(version=version):
                self.check(table(1, version=version), report(b"T.DBF", 1, 193, 72, 266, version=version), True)

    @unittest.skipIf(harness.WINDOWS, "POSIX path forms")
    def test_posix_file_names(self):
        os.mkdir(self.path("sub"))
        for arg, shown in [("sub/T.DBF", b"T.DBF"), ("./sub/T.DBF", b"T.DBF"),
                           ("sub/../sub/T.DBF", b"T.DBF")]:
            with self.subTest(arg=arg):
                self.put(arg, table(2))
                status, out, _ = self.run_tool(arg)
                self.assertEqual(out, HEAD + opened(arg.encode()) + report(shown, 2, 193, 72, 338) + OK_LINE)
        # On POSIX a backslash or a colon is part of the name.
        self.check(table(2), report(b"a\\b:c.dbf", 2, 193, 72, 338), True, name=b"a\\b:c.dbf")

    @unittest.skipIf(not harness.WINDOWS, "Windows path forms")
    def test_windows_file_names(self):
        # Under wine, Z: is the root of the host's file system and the current
        # directory lies on it; C: is the wine prefix's own drive.
        os.mkdir(self.path("DIR"))
        os.mkdir(self.path("sub"))
        self.put("DIR/CLIENTS.DBF", table(2))
        z_path = "Z:" + self.path("DIR/CLIENTS.DBF").replace("/", "\\")
        cases = [("DIR\\CLIENTS.DBF", ".", b"CLIENTS.DBF"),
                 ("DIR/CLIENTS.DBF", ".", b"DIR/CLIENTS.DBF"),
                 ("..\\DIR/CLIENTS.DBF", "sub", b"DIR/CLIENTS.DBF"),
                 ("Z:CLIENTS.DBF", "DIR", b"CLIENTS.DBF"),
                 (z_path, ".", b"CLIENTS.DBF")]
        prefix = os.environ.get("WINEPREFIX")
        if prefix:
            os.makedirs(os.path.join(prefix, "drive_c", "HDRTEST"), exist_ok=True)
            with open(os.path.join(prefix, "drive_c", "HDRTEST", "CLIENTS.DBF"), "wb") as f:
                f.write(table(2))
            cases.append(("C:\\HDRTEST\\CLIENTS.DBF", ".", b"CLIENTS.DBF"))
        for arg, cwd, shown in cases:
            with self.subTest(arg=arg):
                status, out, _ = self.run_tool(arg, cwd=self.path(cwd))
                self.assertEqual(out, HEAD + opened(arg.encode()) + report(shown, 2, 193, 72, 338) + OK_LINE)

    @unittest.skipIf(not harness.WINDOWS, "Windows device names")
    def test_device_names_are_not_tables(self):
        for arg in ("CON", "NUL", "\\\\.\\pipe\\hdrmend"):
            with self.subTest(arg=arg):
                status, out, _ = self.run_tool(arg, timeout=30)
                self.assertEqual(out, HEAD + b"  Open file : " + arg.encode() + b" ..   Cannot open file " +
                                 arg.encode() + b"\r\n")

    def test_files_around_2_and_4_gib_are_measured_exactly(self):
        # Sparse files: they take no disk. Where records are meant, the last
        # whole slot holds data (a consistent table also its end mark); where
        # they are not, the slots are a hole and hold no record, the count's
        # own too.
        # A header of 32 bytes holds no field list: nothing shows it is a table.
        # (header, size, offset of a record's data or None, error details or None)
        cases = [
            (header(29826161, hsize=54, rsize=72), 2 ** 31 - 1, None, None),
            (header(29826161, hsize=55, rsize=72), 2 ** 31, None, None),
            (header(29826161, hsize=32, rsize=72), 2 ** 31, None, b"0(+2147483615 bytes)"),
            (table(0, tail=b""), 2 ** 32 + 100, 193 + 59652321 * 72, b"59652322(+18 bytes)"),
        ]
        # Wine cannot tell a hole from data and reads all 4 GiB of it.
        if not harness.WINDOWS:
            cases += [(table(0, tail=b""), 2 ** 32 + 100, None, b"0(+4294967202 bytes)"),
                      (table(2, records=0, tail=b""), 2 ** 32 + 100, 193 + 72, b"2(+4294967058 bytes)")]
        for data, size, record_at, error in cases:
            with self.subTest(size=size, record_at=record_at):
                self.put("BIG.DBF", data)
                if record_at is not None:
                    with open(self.path("BIG.DBF"), "r+b") as f:
                        f.seek(record_at)
                        f.write(b" " + b"R" * 71)
                os.truncate(self.path("BIG.DBF"), size)
                count, hsize, rsize = struct.unpack("<iHH", data[4:12])
                if error is None:
                    with open(self.path("BIG.DBF"), "r+b") as f:
                        f.seek(size - 1 - rsize)
                        f.write(b" " + b"R" * (rsize - 1) + b"\x1a")
                status, out, _ = self.run_tool("BIG.DBF")
                self.assertEqual(status, harness.status_for(out))
                ending = (OK_LINE if error is None else ZEROS_FIRST if record_at == 193 + 59652321 * 72
                          else DECLINED if hsize == 193 else NOT_A_TABLE)
                self.assertEqual(out, HEAD + opened(b"BIG.DBF") + report(b"BIG.DBF", count, hsize, rsize, size,
                                                                        error=error) + ending)
                self.assertEqual(os.path.getsize(self.path("BIG.DBF")), size)

    def test_header_wrapping_32_bits_is_a_mismatch(self):
        # 65535 x 70000 + 194 wraps to 292,482,898 in 32 bits; the file is far
        # shorter than the 4.5 GB its header claims, and no table.
        self.put("W.DBF", struct.pack("<BBBBiHH", 3, 104, 11, 23, 70000, 193, 65535))
        os.truncate(self.path("W.DBF"), 292482898)
        status, out, _ = self.run_tool("W.DBF")
        self.assertEqual(out, HEAD + opened(b"W.DBF") +
                         report(b"W.DBF", 70000, 193, 65535, 292482898, error=b"0(+292482704 bytes)") + NOT_A_TABLE)


if __name__ == "__main__":
    harness.main()
