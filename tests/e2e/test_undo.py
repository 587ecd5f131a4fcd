"""Taking a correction back: the undo file every correction writes beside the
table, and --undo (/U on Windows), which puts the damaged bytes back exactly,
or refuses, writing nothing, when the table is not what the correction left.
(The confirmation matrix and the crash states take every correction of theirs
back as well; the faults on each write are in test_faults.py.)"""
import os
import shutil
import stat
import struct
import unittest

import harness
from harness import HEAD, ToolCase, header, table, undo_note

UNDO = harness.UNDO_SWITCH
NAME = "T.DBF" + harness.UNDO_EXTENSION
NO_UNDO = "/NOUNDO" if harness.WINDOWS else "--no-undo"


def undone(table_name=b"T.DBF", undo_name=NAME.encode()):
    return (HEAD + b"  Undo file : " + undo_name + b" .. Ok\r\n\r\n  File : " + table_name + b"\r\n\r\n"
            b"  Ok, correction undone\r\n\r\n")


def refused(words, undo_name=NAME.encode()):
    return HEAD + b"  Undo file : " + undo_name + b" .. Ok\r\n\r\n  File : T.DBF\r\n\r\n  Cannot undo: " + words + \
        b"\r\n"


# (what, damaged table) - every kind of cut and end a correction makes.
ZERO, PAD = b"\0" * 72, b"\x1a" * 72
DAMAGED = [
    ("records appended", table(3, records=5)),
    ("records lost", table(5, records=3)),
    ("partial record", table(3, records=4, tail=b" " + b"P" * 8)),
    ("end byte missing: the table grows by one", table(2, tail=b"")),
    ("slots of zeros", table(3, tail=b"\x1a" + ZERO * 3)),
    ("slots of zeros, end byte lost", table(3, tail=ZERO * 3 + b"\0")),
    ("0x1A padding to a 128-byte block", table(3, tail=b"\x1a" * 127)),
    ("zeros to a 512-byte sector", table(3, tail=b"\x1a" + b"\0" * 333)),
    ("record size 1", table(3, hsize=33, rsize=1, records=8)),
]


def parse_undo(f):
    """The fields of an undo file: name, volume, file, lengths before and
    after, the two headers, the byte under the mark, and the runs as
    (repeat, count, bytes) in the file's own layout."""
    n = struct.unpack("<H", f[10:12])[0]
    at = 12 + n
    volume, file, before, after = struct.unpack("<QQqq", f[at:at + 32])
    at += 32
    fields = {"name": f[12:12 + n], "volume": volume, "file": file, "before": before, "after": after,
              "headers": f[at:at + 24], "mark": f[at + 24:at + 26], "runs": []}
    at += 26
    while at < len(f) - 4:
        word = struct.unpack("<Q", f[at:at + 8])[0]
        at += 8
        if word >> 63:
            fields["runs"].append((True, word & ~(1 << 63), f[at:at + 1]))
            at += 1
        else:
            fields["runs"].append((False, word, f[at:at + word]))
            at += word
    return fields


def build_undo(fields):
    """An undo file of these fields, its checksum right: what a crafted or a
    damaged file can be, whatever it claims."""
    import zlib
    f = b"HDRMUNDO\x01\x00" + struct.pack("<H", len(fields["name"])) + fields["name"]
    f += struct.pack("<QQqq", fields["volume"], fields["file"], fields["before"], fields["after"])
    f += fields["headers"] + fields["mark"]
    for repeat, count, data in fields["runs"]:
        f += struct.pack("<Q", (1 << 63 | count) if repeat else count) + data
    return f + struct.pack("<I", zlib.crc32(f))


class Undo(ToolCase):
    def correct(self, data, *extra):
        self.put("T.DBF", data)
        status, out, err = self.run_tool("T.DBF", "/F", *extra)
        # The undo switches are the first versions' forms no more.
        expected = harness.status_for(out) if not extra else harness.new_status(1)
        self.assertEqual((status, err), (expected, b""))
        return out

    def test_every_correction_is_taken_back_exactly(self):
        for what, data in DAMAGED:
            with self.subTest(what):
                out = self.correct(data)
                self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n" + undo_note()), out[-200:])
                corrected = self.get("T.DBF")
                self.assertNotEqual(corrected, data)
                status, out, err = self.run_tool(UNDO, NAME)
                self.assertEqual((status, out, err), (harness.new_status(1), undone(), b""))
                self.assertEqual(self.get("T.DBF"), data)
                self.assertEqual(sorted(os.listdir(self.dir)), ["T.DBF"])

    def test_a_second_correction_takes_the_next_name(self):
        first, second = table(3, records=5), table(5, records=6)
        self.correct(first)
        self.put_keep("T.DBF", second)                # damaged again, the first undo file kept
        out = self.run_tool("T.DBF", "/F")[1]
        self.assertTrue(out.endswith(undo_note(n=2)), out[-200:])
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(["T.DBF", NAME, "T.DBF.2" + harness.UNDO_EXTENSION]))
        status, out, _ = self.run_tool(UNDO, "T.DBF.2" + harness.UNDO_EXTENSION)
        self.assertEqual(out, undone(undo_name=b"T.DBF.2" + harness.UNDO_EXTENSION.encode()))
        self.assertEqual(self.get("T.DBF"), second)

    def put_keep(self, name, data):
        """Writes the table without removing its undo files."""
        with open(self.path(name), "wb") as f:
            f.write(data)

    def test_without_an_undo_file(self):
        data = table(3, records=5)
        out = self.correct(data, NO_UNDO)
        self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n"), out[-200:])
        self.assertEqual((self.get("T.DBF"), os.listdir(self.dir)), (table(5), ["T.DBF"]))

    @unittest.skipIf(harness.WINDOWS, "wine writes where its user may")
    @unittest.skipIf(os.geteuid() == 0 and not shutil.which("setpriv"), "root writes any folder; needs setpriv")
    def test_a_read_only_folder_refuses_the_correction(self):
        folder = self.path("ro")
        os.mkdir(folder)
        self.put("ro/T.DBF", table(3, records=5))
        tool = None
        if os.geteuid() == 0:
            # Root may write any folder: the tool runs as nobody, who owns the
            # table and may not write its folder.
            os.chmod(self.dir, 0o755)
            os.chown(folder, 65534, 65534)
            os.chown(self.path("ro/T.DBF"), 65534, 65534)
            tool = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + harness.TOOL
        os.chmod(folder, stat.S_IRUSR | stat.S_IXUSR | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        try:
            status, out, _ = self.run_tool("T.DBF", "/F", cwd=folder, tool=tool)
            self.assertTrue(out.endswith(b"\r\n  Cannot correct: the undo file T.DBF.hdrmend-undo could not be "
                                         b"written (Permission denied)\r\n"), out[-200:])
            self.assertEqual((status, self.get("ro/T.DBF")), (4, table(3, records=5)))
            status, out, _ = self.run_tool("T.DBF", "/F", NO_UNDO, cwd=folder, tool=tool)
            self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n"), out[-200:])
            self.assertEqual((status, self.get("ro/T.DBF")), (1, table(5)))
            self.assertEqual(os.listdir(folder), ["T.DBF"])
        finally:
            os.chmod(folder, stat.S_IRWXU)

    def test_a_table_changed_since_is_refused(self):
        data = table(3, records=4, tail=b" " + b"P" * 8)      # corrected to 4 records, 482 bytes
        grown = table(2, tail=b"")                            # corrected by an end byte more
        # (what, the table before, how it changed after the correction, the words)
        cases = [
            ("a record appended, the count rewritten", data,
             lambda t: header(5) + t[12:-1] + b" " + b"R" * 71 + b"\x1a",
             b"the table is 554 bytes long; the correction left it 482 bytes long"),
            ("the count rewritten", data, lambda t: header(7) + t[12:],
             b"the table's first 12 bytes are not those the correction wrote"),
            ("a record written over the end mark", data, lambda t: t[:-1] + b"*",
             b"no end-of-file mark at offset 481, where the correction wrote one"),
            ("cut to the length before, other bytes there", data, lambda t: t + b"Q" * 8,
             b"the byte at offset 482 is not the one the correction cut"),
            ("its end byte gone again", grown, lambda t: t + b" ",
             b"the table is 339 bytes long; the correction left it 338 bytes long"),
        ]
        for what, before, change, words in cases:
            with self.subTest(what):
                self.correct(before)
                changed = change(self.get("T.DBF"))
                with open(self.path("T.DBF"), "r+b") as f:    # the same file, as a program changes it
                    f.truncate(0)
                    f.write(changed)
                undo_file = self.get(NAME)
                status, out, err = self.run_tool(UNDO, NAME)
                self.assertEqual((status, out, err), (harness.new_status(4), refused(words), b""))
                self.assertEqual((self.get("T.DBF"), self.get(NAME)), (changed, undo_file))

    def test_another_file_under_the_tables_name_is_refused(self):
        self.correct(table(3, records=5))
        corrected = self.get("T.DBF")
        # The same bytes, another file; the old one kept, so that its number
        # is not given to the new one.
        os.rename(self.path("T.DBF"), self.path("OLD.DBF"))
        self.put_keep("T.DBF", corrected)
        status, out, _ = self.run_tool(UNDO, NAME)
        self.assertEqual((status, out), (harness.new_status(4),
                                         refused(b"the table is another file than the one corrected")))
        self.assertEqual(self.get("T.DBF"), corrected)

    def test_an_undo_stopped_part_way_is_finished(self):
        # What the table holds after a power cut in the middle of an undo (or
        # of the correction): each of its parts old or new, the bytes cut
        # back, or zeros where the length came back first.
        data = table(3, records=4, tail=b" " + b"P" * 8)   # 490 bytes; the mark goes at 481
        self.correct(data)
        fixed = self.get("T.DBF")
        cut = data[482:]
        states = []
        for new_header in (False, True):
            for new_mark in (False, True):
                for rest in ("cut", "zeros", "back"):
                    t = bytearray(data)
                    if new_header:
                        t[:12] = fixed[:12]
                    if new_mark:
                        t[481] = 0x1A
                    if rest == "cut":
                        t = t[:482]
                    elif rest == "zeros":
                        t[482:] = b"\0" * len(cut)
                    states.append(((new_header, new_mark, rest), bytes(t)))
        undo_file = self.get(NAME)
        for state, data_now in states:
            with self.subTest(state=state):
                self.put_keep("T.DBF", data_now)
                self.put_keep(NAME, undo_file)
                status, out, _ = self.run_tool(UNDO, NAME)
                self.assertEqual((status, out), (harness.new_status(1), undone()))
                self.assertEqual(self.get("T.DBF"), data)

    def test_damaged_undo_files_are_refused(self):
        self.correct(table(3, records=4, tail=b" " + b"P" * 8))
        good, corrected = self.get(NAME), self.get("T.DBF")
        # Version 2 with its checksum right.
        import zlib
        later = good[:8] + struct.pack("<H", 2) + good[10:-4]
        later += struct.pack("<I", zlib.crc32(later))
        cases = [
            ("a byte flipped", good[:40] + bytes([good[40] ^ 1]) + good[41:], b"the undo file is damaged"),
            ("cut short", good[:-1], b"the undo file is damaged"),
            ("a table, not an undo file", table(2), b"the file is no undo file of hdrmend"),
            ("empty", b"", b"the file is no undo file of hdrmend"),
            ("a later version", later, b"the undo file is of a later version of hdrmend"),
        ]
        for what, content, words in cases:
            with self.subTest(what):
                self.put_keep(NAME, content)
                status, out, _ = self.run_tool(UNDO, NAME)
                self.assertEqual(status, harness.new_status(4))
                self.assertEqual(out, HEAD + b"  Undo file : " + NAME.encode() + b" .. Ok\r\n\r\n  Cannot undo: " +
                                 words + b"\r\n")
                self.assertEqual((self.get("T.DBF"), self.get(NAME)), (corrected, content))
        # The checksum is zlib's CRC-32 over every byte before it.
        self.assertEqual(struct.unpack("<I", good[-4:])[0], zlib.crc32(good[:-4]))

    def test_the_format_reads_without_the_tool(self):
        data = table(3, tail=b"\x1a" + b"\0" * 300)       # 4 slots of zeros and 13 bytes: cut
        self.correct(data)
        f = self.get(NAME)
        self.assertEqual(f[:10], b"HDRMUNDO\x01\x00")
        n = struct.unpack("<H", f[10:12])[0]
        self.assertEqual(f[12:12 + n], b"T.DBF")
        at = 12 + n + 16
        before, after = struct.unpack("<qq", f[at:at + 16])
        self.assertEqual((before, after), (len(data), 193 + 3 * 72 + 1))
        at += 16
        self.assertEqual((f[at:at + 12], f[at + 12:at + 24]), (data[:12], header(3)))
        at += 24
        self.assertEqual(f[at:at + 2], b"\x01\x1a")    # the byte under the mark: the old end mark
        at += 2
        cut = b""
        while at < len(f) - 4:
            word = struct.unpack("<Q", f[at:at + 8])[0]
            at += 8
            if word >> 63:
                cut += f[at:at + 1] * (word & ~(1 << 63))
                at += 1
            else:
                cut += f[at:at + word]
                at += word
        self.assertEqual(cut, data[after:])
        # The 300 zeros are one run: 9 bytes, not 300.
        self.assertEqual(len(f), at + 4)
        self.assertLess(len(f), 120)

    def test_the_undo_switch_takes_one_file_and_no_table(self):
        # Each mistake named on standard error.
        cases = [([UNDO], b" needs an undo file"), (["T.DBF", UNDO], b" needs an undo file"),
                 ([UNDO, NAME, "T.DBF"], b" takes one undo file and no table"),
                 ([UNDO, NAME, UNDO, NAME], b" takes one undo file"),
                 ([UNDO, NAME, NO_UNDO], b" cannot go with " + NO_UNDO.encode()),
                 ([UNDO, "T.DBF", "/N" if harness.WINDOWS else "-n"],
                  b" cannot go with " + (b"/N" if harness.WINDOWS else b"-n"))]
        for args, words in cases:
            with self.subTest(args=args):
                status, out, err = self.run_tool(*args)
                self.assertEqual((status, out), (harness.new_status(16), HEAD + harness.USAGE))
                self.assertEqual(err, harness.COMMAND + b": " + UNDO.encode() + words + b", nothing done" +
                                 harness.TEXT_END)
        status, out, _ = self.run_tool(UNDO, "NONE" + harness.UNDO_EXTENSION)
        self.assertEqual((status, out), (harness.new_status(8), HEAD + b"  Undo file : NONE.hdrmend-undo ..   Cannot open "
                                         b"file NONE.hdrmend-undo\r\n"))

    def test_a_crafted_undo_file_writes_nowhere_else(self):
        # A correction of T.DBF cut a partial record of 8 bytes; its undo file
        # then altered as someone who may write the folder could.
        data = table(3, records=4, tail=b" " + b"P" * 8)
        self.correct(data)
        good, corrected = parse_undo(self.get(NAME)), self.get("T.DBF")
        self.put_keep("notes.txt", b"nothing of a table\n")

        def craft(**changes):
            return build_undo(dict(good, **changes))
        tib = 1 << 40
        damaged = b"the undo file is damaged"
        not_its_name = b"the undo file's name is not that of the table it was made for"
        # (what, undo file name, content, status, output after the undo file line)
        cases = [
            ("another name stored", NAME, craft(name=b"notes.txt"),
             4, b"  Cannot undo: " + not_its_name + b" (notes.txt)\r\n"),
            ("another table's undo file name", "ORDERS.DBF" + harness.UNDO_EXTENSION, craft(name=b"notes.txt"),
             4, b"  Cannot undo: " + not_its_name + b" (notes.txt)\r\n"),
            ("a stored name with folders", NAME, craft(name=b"sub/T.DBF"),
             4, b"  Cannot undo: " + not_its_name + b" (sub/T.DBF)\r\n"),
            ("a stored name up a folder", NAME, craft(name=b"../T.DBF"),
             4, b"  Cannot undo: " + not_its_name + b" (../T.DBF)\r\n"),
            ("a terminal's escape stored", NAME, craft(name=b"\x1b[2JT.DBF"),
             4, b"  Cannot undo: " + not_its_name + b"\r\n"),
            ("1 TiB of a repeated A", NAME, craft(before=good["after"] + tib, runs=[(True, tib, b"A")]),
             4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("1 TiB of end marks", NAME, craft(before=good["after"] + tib, runs=[(True, tib, b"\x1a")]),
             4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("data past the record cut", NAME, craft(before=good["after"] + 200, runs=[(False, 200, b"D" * 200)]),
             4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("a run longer than the cut", NAME, craft(runs=[(True, 9, b"P")]),
             4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("a run length past the file's end", NAME, craft(runs=[(False, 1 << 40, b"P" * 8)]),
             4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("the header after with another record size", NAME,
             craft(headers=good["headers"][:12] + good["headers"][12:22] + b"\x10\x00"),
             4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("cut to under 10 bytes", NAME, b"HDRMUND", 4, b"  Cannot undo: " + damaged + b"\r\n"),
            ("a volume of 0 and another file", NAME, craft(volume=0, file=good["file"] ^ 1),
             4, b"  File : T.DBF\r\n\r\n  Cannot undo: the table is another file than the one corrected\r\n"),
        ]
        for what, name, content, code, words in cases:
            with self.subTest(what):
                self.put_keep(name, content)
                status, out, err = self.run_tool(UNDO, name)
                self.assertEqual((status, out), (harness.new_status(code), HEAD + b"  Undo file : " + name.encode() +
                                                 b" .. Ok\r\n\r\n" + words))
                self.assertEqual((self.get("T.DBF"), self.get("notes.txt"), self.get(name)),
                                 (corrected, b"nothing of a table\n", content))
                if name != NAME:
                    os.remove(self.path(name))
        # The same file with its own numbers is taken back, the T.DBF.2 name too.
        self.put_keep(NAME, b"")
        os.remove(self.path(NAME))
        self.put_keep("T.DBF.2" + harness.UNDO_EXTENSION, build_undo(good))
        status, out, _ = self.run_tool(UNDO, "T.DBF.2" + harness.UNDO_EXTENSION)
        self.assertEqual((status, self.get("T.DBF")), (harness.new_status(1), data))

    @unittest.skipIf(harness.WINDOWS, "wine makes no symbolic links")
    def test_a_link_in_the_tables_place_is_not_followed(self):
        self.correct(table(3, records=4, tail=b" " + b"P" * 8))
        undo_file, corrected = self.get(NAME), self.get("T.DBF")
        os.mkdir(self.path("elsewhere"))
        self.put_keep("elsewhere/victim.txt", corrected)    # the very bytes the undo looks for
        os.mkdir(self.path("here"))
        os.symlink("../elsewhere/victim.txt", self.path("here/T.DBF"))
        self.put_keep("here/" + NAME, undo_file)
        status, out, err = self.run_tool(UNDO, "here/" + NAME)
        self.assertEqual((status, out), (harness.new_status(8), HEAD + b"  Undo file : here/" + NAME.encode() +
                                         b" .. Ok\r\n\r\n  File : T.DBF\r\n\r\n  Cannot open file\r\n"))
        self.assertEqual(err, b"hdrmend: cannot open here/T.DBF: a symbolic link, not the table itself\n")
        self.assertEqual((self.get("elsewhere/victim.txt"), self.get("here/" + NAME)), (corrected, undo_file))

    def test_a_table_in_a_folder_is_corrected_and_undone(self):
        # On Windows "/" separates folders as "\\" does: the undo file is named
        # after the table's own name, stored without its folder. The note and
        # the undo's lines name the files as the report names the table (a
        # Windows report keeps what stands before a "/").
        os.mkdir(self.path("sub"))
        data = table(3, records=5)
        self.put("sub/T.DBF", data)
        cases = [("sub/T.DBF", "sub/" + NAME, b"sub/T.DBF" if harness.WINDOWS else b"T.DBF")]
        if harness.WINDOWS:
            cases.append(("sub\\T.DBF", "sub\\" + NAME, b"T.DBF"))
        for table_arg, undo_arg, shown in cases:
            with self.subTest(table_arg):
                status, out, _ = self.run_tool(table_arg, "/F")
                self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n" + undo_note(shown)), out[-200:])
                self.assertEqual(parse_undo(self.get("sub/" + NAME))["name"], b"T.DBF")
                status, out, err = self.run_tool(UNDO, undo_arg)
                self.assertEqual((status, out), (harness.new_status(1), undone(shown, undo_arg.encode())))
                self.assertEqual((self.get("sub/T.DBF"), sorted(os.listdir(self.path("sub")))), (data, ["T.DBF"]))

    def test_the_reasons_go_to_standard_error(self):
        status, out, err = self.run_tool(UNDO, "NONE" + harness.UNDO_EXTENSION)
        self.assertEqual(status, harness.new_status(8))
        self.assertTrue(err.startswith(harness.COMMAND + b": cannot open NONE.hdrmend-undo: "), err)
        self.correct(table(3, records=5))
        os.rename(self.path("T.DBF"), self.path("GONE.DBF"))
        status, out, err = self.run_tool(UNDO, NAME)
        self.assertEqual((status, out), (harness.new_status(8), HEAD + b"  Undo file : " + NAME.encode() +
                                         b" .. Ok\r\n\r\n  File : T.DBF\r\n\r\n  Cannot open file\r\n"))
        self.assertTrue(err.startswith(harness.COMMAND + b": cannot open T.DBF: "), err)
        self.assertTrue(err.endswith(harness.TEXT_END) and len(err) > 30, err)
        if harness.WINDOWS:
            return
        # Another program holds the table's lock: the undo waits for nothing.
        os.rename(self.path("GONE.DBF"), self.path("T.DBF"))
        import fcntl
        with open(self.path("T.DBF"), "r+b") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            status, out, err = self.run_tool(UNDO, NAME)
        self.assertEqual((status, out[-20:]), (8, b"  Cannot open file\r\n"))
        self.assertTrue(err.startswith(b"hdrmend: cannot open T.DBF: locked by another program ("), err)
        self.assertEqual(self.run_tool(UNDO, NAME)[0], 1)

    @unittest.skipIf(harness.WINDOWS, "no owners under wine")
    @unittest.skipIf(os.geteuid() != 0 or not shutil.which("setpriv"), "needs root and setpriv")
    def test_the_tables_owner_takes_back_roots_correction(self):
        os.chmod(self.dir, 0o755)
        folder = self.path("home")
        os.mkdir(folder)
        os.chown(folder, 65534, 65534)
        data = table(3, records=5)
        self.put("home/P.DBF", data)
        os.chown(self.path("home/P.DBF"), 65534, 65534)
        os.chmod(self.path("home/P.DBF"), 0o600)
        status, out, _ = self.run_tool("P.DBF", "/F", cwd=folder)
        self.assertEqual(status, 1, out[-200:])
        info = os.stat(self.path("home/P.DBF" + harness.UNDO_EXTENSION))
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (65534, 65534, 0o600))
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + harness.TOOL
        status, out, err = self.run_tool(UNDO, "P.DBF" + harness.UNDO_EXTENSION, cwd=folder, tool=nobody)
        self.assertEqual((status, err), (1, b""), out[-200:])
        self.assertEqual((self.get("home/P.DBF"), os.listdir(folder)), (data, ["P.DBF"]))

    @unittest.skipIf(harness.WINDOWS, "no owners under wine")
    @unittest.skipIf(os.geteuid() != 0 or not shutil.which("setpriv"), "needs root and setpriv")
    def test_the_undo_file_never_opens_wider_than_the_table(self):
        os.chmod(self.dir, 0o777)
        # (table's mode, the corrector's groups, the undo file's group and mode)
        cases = [
            (0o660, "--groups=5000", 5000, 0o660),     # a group of the table's: given
            (0o666, "--clear-groups", 100, 0o606),     # not the corrector's to give: its group gets nothing
            (0o646, "--clear-groups", 100, 0o604),     # others only what its group may too
        ]
        for mode, groups, group, undo_mode in cases:
            with self.subTest(mode=oct(mode), groups=groups):
                self.put("G.DBF", table(3, records=5))
                os.chown(self.path("G.DBF"), 0, 5000)
                os.chmod(self.path("G.DBF"), mode)
                tool = ["setpriv", "--reuid=65534", "--regid=100", groups] + harness.TOOL
                status, out, _ = self.run_tool("G.DBF", "/F", tool=tool)
                self.assertEqual(status, 1, out[-300:])
                info = os.stat(self.path("G.DBF" + harness.UNDO_EXTENSION))
                self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (65534, group, undo_mode))

    @unittest.skipIf(harness.WINDOWS, "the system's words differ")
    def test_a_name_too_long_for_an_undo_file_is_named(self):
        # A folder's names end at 255 bytes: a table of 242 gets its first
        # undo file (255) but not its second (257); one of 243 gets none.
        for length, first_kept in ((242, True), (243, False)):
            name = "T" * (length - 4) + ".DBF"
            with self.subTest(length=length):
                self.put(name, table(3, records=5))
                if first_kept:
                    self.assertEqual(self.run_tool(name, "/F")[0], 1)
                    self.put_keep(name, table(5, records=6))
                status, out, _ = self.run_tool(name, "/F")
                failed = name + (".2" if first_kept else "") + harness.UNDO_EXTENSION
                self.assertTrue(out.endswith(b"  Cannot correct: the undo file " + failed.encode() +
                                             b" could not be written (File name too long)\r\n"), out[-300:])
                self.assertEqual(status, 4)
                self.clear_undo()

    @unittest.skipIf(harness.WINDOWS, "wine cannot tell a hole from data")
    def test_a_4_gib_hole_costs_a_few_bytes(self):
        # Five records, then a hole to 4 GiB and 19 bytes: the slots of the
        # hole hold no record and go with the partial one.
        self.put("BIG.DBF", table(5, tail=b""))
        os.truncate(self.path("BIG.DBF"), 4294967396)
        status, out, _ = self.run_tool("BIG.DBF", "/F")
        self.assertTrue(out.endswith(undo_note(b"BIG.DBF")), out[-200:])
        size = os.path.getsize(self.path("BIG.DBF" + harness.UNDO_EXTENSION))
        self.assertLess(size, 120)
        status, out, _ = self.run_tool(UNDO, "BIG.DBF" + harness.UNDO_EXTENSION)
        self.assertEqual(status, 1, out[-200:])
        self.assertEqual(os.path.getsize(self.path("BIG.DBF")), 4294967396)
        with open(self.path("BIG.DBF"), "rb") as f:
            self.assertEqual(f.read(193 + 5 * 72 + 1), table(5, tail=b"\0"))
        # The rest came back as a hole, as it was: compared by its data ranges.
        self.assertLess(os.stat(self.path("BIG.DBF")).st_blocks * 512, 1 << 20)


if __name__ == "__main__":
    harness.main()
