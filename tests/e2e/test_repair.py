"""The repair under /F, byte for byte on the console and in the file, and a
second check of every repaired file."""
import os
import struct
import unittest

import harness
from harness import HEAD, OK_LINE, ToolCase, header, opened, report, table

CORRECTED = b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note()


class Repair(ToolCase):
    def repair(self, data):
        self.clear_undo()
        self.put("T.DBF", data)
        return self.run_tool("T.DBF", "/F")

    def test_worked_examples(self):
        # The header bytes before and after, the length before and after. Every
        # repaired table ends in its end-of-file byte after the last whole record.
        # In F the 71 bytes and the end mark fill a slot past the count: the
        # mark stands over the record's last byte, where no record of the
        # table ends in 0x1A, so the record was never finished and goes with
        # the mark (test_confirmation.py).
        cases = [
            ("A", table(1250, records=1262), "03680B17E2040000C1004800", 91058, "03680B17EE040000C1004800", 91058,
             b"1262(+0 bytes)"),
            ("B", table(1262, records=1250), "03680B17EE040000C1004800", 90194, "03680B17E2040000C1004800", 90194,
             b"1250(+0 bytes)"),
            ("C", table(1251, records=1250, tail=b" " + b"P" * 39), "03680B17E3040000C1004800", 90233,
             "03680B17E2040000C1004800", 90194, b"1250(+39 bytes)"),
            ("E", table(1250, tail=b""), "03680B17E2040000C1004800", 90193, "03680B17E2040000C1004800", 90194,
             b"1250(+-1 bytes)"),
            ("F", table(1250, tail=b" " + b"Q" * 70 + b"\x1a"), "03680B17E2040000C1004800", 90265,
             "03680B17E2040000C1004800", 90194, b"1250(+71 bytes)"),
        ]
        for name, data, before, length, after, new_length, real in cases:
            with self.subTest(name):
                self.assertEqual((data[:12].hex().upper(), len(data)), (before, length))
                count = struct.unpack("<i", data[4:8])[0]
                status, out, err = self.repair(data)
                self.assertEqual((status, err), (harness.status_for(out), b""))
                # F's record goes with a note that says so.
                note = (b"  Note: record 1251, at offset 90193, was never finished: its bytes from offset 90264 never "
                        b"reached the disk; the correction drops it\r\n" if name == "F" else b"")
                self.assertEqual(out, HEAD + opened(b"T.DBF") + report(b"T.DBF", count, 193, 72, length, error=real)
                                 + CORRECTED + note)
                fixed = self.get("T.DBF")
                self.assertEqual((fixed[:12].hex().upper(), len(fixed)), (after, new_length))
                self.assertEqual(fixed[12:-1], data[12:new_length - 1])
                self.assertEqual(fixed[-1:], b"\x1a")
                status, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(b"\r\n\r\n" + OK_LINE), out[-120:])
        # D ends in an end-of-file byte inside a record: the writer's own mark
        # says its last record ends there, the sizes say it does not. Bytes
        # lost inside a record look just so, and a cut would take the last
        # record's end: refused, untouched. (In F the record the mark ends
        # lies past the count: one its writer never finished.)
        for name, data, mark in [("D", table(1251, records=1250, tail=b" " + b"P" * 39 + b"\x1a"), 90233)]:
            with self.subTest(name):
                status, out, _ = self.repair(data)
                self.assertTrue(out.endswith(b"  Cannot correct: the table's own end-of-file mark at offset %d "
                                             b"stands inside a record, not where one ends\r\n" % mark), out[-150:])
                self.assertEqual(self.get("T.DBF"), data)

    def test_edge_tables(self):
        # (name, table, new count, new length)
        cases = [
            ("record size 1", table(3, hsize=33, rsize=1, records=8), 8, 42),
            ("header without records or end byte", table(4, tail=b"", records=0), 0, 194),
            ("header of exactly 12 bytes", table(1, hsize=12, rsize=10, records=3, tail=b" yz"), 3, 43),
            ("count already right, end byte missing", table(2, tail=b""), 2, 338),
        ]
        for name, data, count, length in cases:
            with self.subTest(name):
                status, out, _ = self.repair(data)
                self.assertTrue(out.endswith(CORRECTED), out[-100:])
                fixed = self.get("T.DBF")
                self.assertEqual(struct.unpack("<i", fixed[4:8])[0], count)
                self.assertEqual(len(fixed), length)
                self.assertEqual(fixed[:4] + fixed[8:length - 1], data[:4] + data[8:length - 1])
                self.assertEqual(fixed[-1], 0x1A)
                _, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(OK_LINE))

    def test_slots_that_hold_no_record(self):
        # What a crash, a power cut or a copy tool leaves after the records the
        # header counts. (name, header's count, records, bytes after them,
        # count shown, remainder shown, count after the repair)
        zero, pad = b"\0" * 72, b"\x1a" * 72
        cases = [
            ("three slots of zeros and a zero byte", 1250, 1250, b"\x1a" + zero * 3, 1250, 216, 1250),
            ("three slots of zeros and a zero byte, end byte lost", 1250, 1250, zero * 3 + b"\0", 1250, 216, 1250),
            ("0x1A padding to a 128-byte block", 1250, 1250, b"\x1a" * 127, 1250, 126, 1250),
            ("zeros to a 512-byte sector", 1250, 1250, b"\x1a" + b"\0" * 333, 1250, 333, 1250),
            ("appended records, then zeros", 1250, 1252, b"\x1a" + zero * 2, 1252, 144, 1252),
            ("blank record of spaces is a record", 1250, 1250, b" " * 72 + b"\x1a", 1251, 0, 1251),
            # The count raised over slots whose data never reached the disk.
            ("slots the header vouches for go too", 1252, 1250, zero * 2 + b"\x1a\x1a", 1250, 145, 1250),
        ]
        for name, count, records, tail, shown, remainder, after in cases:
            with self.subTest(name):
                data = table(count, records=records, tail=tail)
                status, out, _ = self.repair(data)
                self.assertEqual(out, HEAD + opened(b"T.DBF") + report(
                    b"T.DBF", count, 193, 72, len(data), error=b"%d(+%d bytes)" % (shown, remainder)) + CORRECTED)
                end = 193 + after * 72
                self.assertEqual(self.get("T.DBF"), header(after) + data[12:end] + b"\x1a")
                _, out, _ = self.run_tool("T.DBF", "/F")
                self.assertTrue(out.endswith(OK_LINE))

    def test_a_flag_then_zeros_is_judged_as_a_record(self):
        # A real flag and nothing but NULs after it: R writes a missing text
        # as NULs, so a row of missing texts is just that; so is a record
        # whose data never reached the disk. Where the table's records never
        # hold such NULs both readings remain: refused, nothing cut. Where no
        # record says anything (the only row), it is a record.
        # R's write.dbf: two text fields, no end mark after the records.
        def r_table(rows, count):
            head = struct.pack("<BBBBiHH", 3, 95, 7, 26, count, 97, 24) + b"\0" * 20
            for name, length in ((b"NAME", 11), (b"TOWN", 12)):
                head += name.ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([length, 0]) + b"\0" * 14
            return head[:64] + head[64:96] + b"\r" + b"".join(rows)
        def boundary_table(end_mark):
            head = struct.pack("<BBBBiHH", 3, 95, 7, 26, 42, 97, 10) + b"\0" * 20
            for name, length in ((b"A", 4), (b"B", 5)):
                head += name.ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([length, 0]) + b"\0" * 14
            rows = [b" abcdvwxyz"] * 41 + [b" abcd" + b"\0" * 5]   # row 42's B from offset 512
            return head + b"\r" + b"".join(rows) + (b"\x1a" if end_mark else b"")
        missing = b" " + b"\0" * 23
        named = [b" " + b"alpha".ljust(11) + b"x".ljust(12), b" " + b"beta".ljust(11) + b"y".ljust(12)]
        padded = [b" " + b"alpha".ljust(11, b"\0") + b"x".ljust(12, b"\0"),
                  b" " + b"beta".ljust(11, b"\0") + b"y".ljust(12, b"\0")]
        # (case, the file, its refusal or None, the file after)
        cases = [
            ("a row of missing texts after two, as R wrote it", r_table(named + [missing], 3),
             b"record 3 at offset 145, at the table's end, reads two ways", None),
            ("the same, its count one short", r_table(named + [missing], 2),
             b"record 3 at offset 145, at the table's end, reads two ways", None),
            ("only the flag bytes reached the disk", table(1250, records=1250, tail=(b" " + b"\0" * 71) * 2 + b"\0"),
             b"record 1251 at offset 90193, at the table's end, reads two ways", None),
            ("the only row, missing texts", r_table([missing], 1), None, r_table([missing], 1) + b"\x1a"),
            # R's missing text whose NULs begin at a 512-byte boundary: a lost
            # sector looks the same, but the end mark after it in that sector
            # reached the disk, and without one the count's own record may be
            # a value's NULs as well.
            ("a missing text from a sector boundary, last as R wrote it", boundary_table(False), b"record 42 at "
             b"offset 507, at the table's end, reads two ways", None),
            ("the same with an end mark in that sector", boundary_table(True), b"record 42 at offset 507, at the "
             b"table's end, reads two ways", None),
            # spatialite pads its texts with NULs and writes an empty row as
            # NULs alone: the count's own last row is its writer's.
            ("a row of NULs last in a table padded with NULs", r_table(padded + [missing], 3) + b"\x1a", None, None),
        ]
        for name, data, refusal, after in cases:
            with self.subTest(name):
                status, out, _ = self.repair(data)
                if refusal:
                    self.assertIn(b"  Cannot correct: " + refusal, out)
                    self.assertEqual(self.get("T.DBF"), data)
                elif after is None:
                    self.assertTrue(out.endswith(OK_LINE), out[-200:])
                    self.assertEqual(self.get("T.DBF"), data)
                else:
                    self.assertTrue(out.endswith(CORRECTED), out[-200:])
                    self.assertEqual(self.get("T.DBF"), after)

    def test_a_record_of_binary_zeros_is_a_record(self):
        # A Visual FoxPro table with one integer field: a blank flag and four
        # zero bytes is the value 0. Only a slot without a real flag goes.
        head = struct.pack("<BBBBiHH", 0x30, 126, 12, 15, 2, 65, 5) + b"\0" * 20
        head += b"N".ljust(11, b"\0") + b"I" + b"\0" * 4 + bytes([4, 0]) + b"\0" * 14 + b"\r"
        records = b" " + struct.pack("<i", 7) + b" " + struct.pack("<i", 9)
        cases = [("value 0 beyond the count", b" " + b"\0" * 4, 3),
                 ("deleted value 0", b"*" + b"\0" * 4, 3),
                 ("zeros without a flag", b"\0" * 5, 2)]
        for name, slot, count in cases:
            with self.subTest(name):
                data = head + records + slot + b"\x1a"
                status, out, _ = self.repair(data)
                self.assertTrue(out.endswith(CORRECTED), out[-200:])
                self.assertEqual(self.get("T.DBF"), data[:4] + struct.pack("<i", count) + data[8:65 + 5 * count] +
                                 b"\x1a")

    def test_refusals_leave_the_file_untouched(self):
        # A table of 7 records with a field list, one size damaged.
        seven = table(5, records=7)
        sized = lambda hsize, rsize: seven[:8] + struct.pack("<HH", hsize, rsize) + seven[12:]
        cases = [
            ("record size 0", sized(193, 0), b"Cannot correct: the record size is 0"),
            ("shorter than its header", sized(1000, 72), b"Cannot correct: the file is shorter than its header"),
            ("header below 12 bytes", sized(8, 72), b"Cannot correct: the header size is below 12 bytes"),
            # Without a field list, what the bytes show comes first.
            ("record size 0, no field list", table(9, rsize=0, tail=b"\x1a\x1a"),
             b"Cannot correct: the file does not look like a dBASE table"),
            ("shorter than its header, no field list", table(5, hsize=1000, rsize=100, length=500),
             b"Cannot correct: the file does not look like a dBASE table"),
        ]
        for name, data, notice in cases:
            with self.subTest(name):
                status, out, _ = self.repair(data)
                self.assertEqual(status, harness.status_for(out))
                self.assertTrue(out.endswith(b"\r\n\r\n\r\n  " + notice + b"\r\n"), out[-100:])
                self.assertEqual(self.get("T.DBF"), data)

    def test_more_records_than_the_header_can_count_is_refused(self):
        # Records of one byte, the last of 2 ** 31 of them a record.
        self.put("BIG.DBF", header(1, hsize=12, rsize=1))
        with open(self.path("BIG.DBF"), "r+b") as f:
            f.seek(12 + 2 ** 31 - 1)
            f.write(b" ")
        status, out, _ = self.run_tool("BIG.DBF", "/F")
        self.assertTrue(out.endswith(b"\r\n  Cannot correct: more records than the header can count\r\n"))
        self.assertEqual(os.path.getsize(self.path("BIG.DBF")), 12 + 2 ** 31)
        with open(self.path("BIG.DBF"), "rb") as f:
            self.assertEqual(f.read(12), header(1, hsize=12, rsize=1))

    def test_partial_record_at_the_end_of_a_4_gib_table(self):
        # Sparse: 59652322 whole slots of 72 bytes after a 193-byte header, then
        # 19 bytes. With a hole after the header's 5 records, the hole's slots
        # go with the partial one. (With data in the last slot, the slots of
        # zeros before it are refused: test_check.py.)
        # Wine cannot tell a hole from data and would read all 4 GiB of it.
        cases = [] if harness.WINDOWS else [(None, 5)]
        for last_slot, count in cases:
            with self.subTest(count=count):
                self.put("BIG.DBF", table(5, tail=b""))
                if last_slot:
                    with open(self.path("BIG.DBF"), "r+b") as f:
                        f.seek(193 + 59652321 * 72)
                        f.write(last_slot)
                os.truncate(self.path("BIG.DBF"), 4294967396)
                status, out, _ = self.run_tool("BIG.DBF", "/F")
                self.assertTrue(out.endswith(b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note(b"BIG.DBF")))
                self.assertEqual(os.path.getsize(self.path("BIG.DBF")), 193 + count * 72 + 1)
                with open(self.path("BIG.DBF"), "rb") as f:
                    self.assertEqual(f.read(12), header(count))
                    f.seek(193 + (count - 1) * 72)
                    self.assertEqual(f.read(), (last_slot or table(5)[193 + 4 * 72:-1]) + b"\x1a")

    @unittest.skipIf(harness.WINDOWS, "wine cannot tell a hole from data")
    def test_an_8_gib_sparse_tail_is_cut_without_reading_the_hole(self):
        # After a flush the system knows the holes: the look before the cut
        # and the undo file take the hole for the zeros it is. Nothing is
        # ever written into it (the blocks stay few); the time it takes is
        # the benchmark's to measure.
        self.put("BIG.DBF", table(3, records=5, tail=b""))
        os.truncate(self.path("BIG.DBF"), 8 << 30)
        self.assertLess(os.stat(self.path("BIG.DBF")).st_blocks, 64)
        status, out, err = self.run_tool("BIG.DBF", "/F")
        self.assertEqual((status, err), (1, b""))
        self.assertTrue(out.endswith(b"\r\n  Ok, error corrected\r\n\r\n" + harness.undo_note(b"BIG.DBF")), out[-300:])
        self.assertEqual(self.get("BIG.DBF"), table(5))
        undo = self.path("BIG.DBF" + harness.UNDO_EXTENSION)
        self.assertLess(os.path.getsize(undo), 200)
        # Taken back, the hole is a hole again.
        status, _, _ = self.run_tool("--undo", "BIG.DBF" + harness.UNDO_EXTENSION)
        self.assertEqual(status, 1)
        self.assertEqual(os.path.getsize(self.path("BIG.DBF")), 8 << 30)
        self.assertLess(os.stat(self.path("BIG.DBF")).st_blocks, 64)


if __name__ == "__main__":
    harness.main()
