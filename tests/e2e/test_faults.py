"""Fault matrix: the test build of the tool fails exactly one platform operation
(HDRMEND_FAULT="operation@N", the Nth call) on each path where it occurs. Each
case checks the exit status, standard output and the table afterwards: either
untouched, or in the state that the notice on the console describes."""
import json
import os
import re
import subprocess
import unittest

import harness
from harness import HEAD, ToolCase, header, opened, report, table, undo_note

# Header says 3 records; the file holds 4 whole ones and 9 bytes of a fifth.
DAMAGED = table(3, records=4, tail=b" " + b"P" * 8)
SIZE = len(DAMAGED)                      # 490
END = 193 + 4 * 72                       # where the end-of-file byte goes
REPAIRED = header(4) + DAMAGED[12:END] + b"\x1a"
MISMATCH = HEAD + opened(b"T.DBF") + report(b"T.DBF", 3, 193, 72, SIZE, error=b"4(+8 bytes)") + b"\r\n"


def notice(text):
    return MISMATCH + b"  " + text + b"\r\n"


NOTE = undo_note()


def no_undo(reason):
    return notice(b"Cannot correct: the undo file T.DBF.hdrmend-undo could not be written (" + reason + b")")


def reasonless(out):
    """The system's words for a failure are Windows' own under wine."""
    return re.sub(rb"could not be written \([^)]*\)", b"could not be written (...)", out) if harness.WINDOWS \
        else out


FACTS = HEAD + opened(b"T.DBF") + report(b"T.DBF", 3, 193, 72, SIZE)
UNCHANGED, CORRECTED = b"the table was left unchanged", b"the table was corrected"

# The calls of a run with /F on DAMAGED, in order (HDRMEND_FAULT_TRACE names
# them): the one open, identity@1, length@1, read@1 (the whole table, header
# and field list with it); the look before the report: ranges@1, ranges@2
# and read@2 to read@8 (the slots beyond the header's count, the records it
# counts, the partial record and the file's end); before the changes:
# length@2, read@9 (the first 12 bytes), sync@1 (the flush after which the
# system knows the holes), ranges@3, read@10 (every byte after the last
# record that holds data), ranges@4 and read@11 to read@15 (the end judged
# again); the undo file: read@16 (the byte under the end mark), create@1,
# read@17 (the bytes cut), undowrite@1, undosync@1, undoclose@1, dirsync@1
# (its folder); the writes, the new length, the flush (sync@2) and the one
# close.
# (fault, exit status of the Windows build, standard output, table afterwards,
# what standard error says). The POSIX build's status follows from the outcome
# (expected_status).
CASES = [
    ("open@1", 0, HEAD + b"  Open file : T.DBF ..   Cannot open file T.DBF\r\n", DAMAGED, None),
    ("identity@1", 0, HEAD + b"  Open file : T.DBF ..   Cannot open file T.DBF\r\n", DAMAGED, None),
    # The first read takes the header with as far as a field list may reach;
    # where it fails, the first 12 bytes alone still give the report's facts,
    # and the look that needs the rest reads it again.
    ("read@1,read@2", 0, HEAD + b"  Open file : T.DBF ..   File read error !\r\n", DAMAGED, None),
    ("read@1,read@3", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("length@1", 0, HEAD + b"  Open file : T.DBF ..   File read error !\r\n", DAMAGED, None),
    ("open@1=rofs", 0, notice(b"Cannot correct: the file cannot be written"), DAMAGED, None),
    ("ranges@1", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("read@2", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("read@3", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("ranges@2", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("read@4", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("read@5", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("length@2", 0, notice(b"File read error"), DAMAGED, None),
    ("read@6", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("read@7", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    ("read@8", 0, FACTS + b"  File read error\r\n", DAMAGED, None),
    # The flush before the last look, which makes the system tell its holes.
    ("sync@1", 0, notice(b"File read error"), DAMAGED, None),
    ("ranges@3", 0, notice(b"File read error"), DAMAGED, None),
    ("read@9", 0, notice(b"File read error"), DAMAGED, None),
    ("read@10", 0, notice(b"File read error"), DAMAGED, None),
    ("read@11", 0, notice(b"File read error"), DAMAGED, None),
    # A hole reported over the whole table: the check takes every slot for
    # one that holds nothing, the read before the cut finds the records.
    ("ranges@1=hole", 0, HEAD + opened(b"T.DBF") + report(b"T.DBF", 3, 193, 72, SIZE, error=b"0(+296 bytes)") +
     b"\r\n  File changed since the check, nothing corrected\r\n", DAMAGED, None),
    ("read@12", 0, notice(b"File read error"), DAMAGED, None),
    ("read@13", 0, notice(b"File read error"), DAMAGED, None),
    # The undo file: the table is not touched before it is on the disk.
    ("read@16", 0, notice(b"File read error"), DAMAGED, None),
    ("read@17", 0, notice(b"File read error"), DAMAGED, None),
    ("create@1", 0, no_undo(b"Input/output error"), DAMAGED, None),
    ("create@1=rofs", 0, no_undo(b"Permission denied"), DAMAGED, None),
    ("undowrite@1", 0, no_undo(b"No space left on device"), DAMAGED, None),
    ("undowrite@1=short", 0, no_undo(b"No space left on device"), DAMAGED, None),
    ("undosync@1", 0, no_undo(b"Input/output error"), DAMAGED, None),
    ("undoclose@1", 0, no_undo(b"Input/output error"), DAMAGED, None),
    ("dirsync@1", 0, no_undo(b"Input/output error"), DAMAGED, None),
    ("write@1", 0, notice(b"File write error") + NOTE, DAMAGED, None),
    ("write@1=short", 0, notice(b"File write error") + NOTE, header(4)[:6] + DAMAGED[6:], None),
    ("write@2", 0, notice(b"File write error") + NOTE, header(4) + DAMAGED[12:], None),
    ("setlength@1", 0, notice(b"Truncate error") + NOTE,
     header(4) + DAMAGED[12:END] + b"\x1a" + DAMAGED[END + 1:], None),
    ("sync@2", 0, notice(b"File write error") + NOTE, REPAIRED, None),
    ("close@1", 0, notice(b"File write error") + NOTE, REPAIRED, None),
    # Standard output failing. Output that is no terminal is held: the banner
    # and the report go out in one write before any change to the table, the
    # success notice and the undo note in one at the table's end (after the
    # changes, which stay complete). Standard error says which.
    ("out@1", 1, b"", DAMAGED, UNCHANGED),
    ("out@2", 1, MISMATCH, REPAIRED, CORRECTED),
    ("write@2,out@2", 1, MISMATCH, header(4) + DAMAGED[12:], b"did not finish"),
    (None, 0, notice(b"Ok, error corrected") + b"\r\n" + NOTE, REPAIRED, None),
]
# POSIX locks the table apart from opening it: a lock held by another program
# is a failed open; a system with no locks at all is no reason not to check.
POSIX_CASES = [("lock@1", 0, HEAD + b"  Open file : T.DBF ..   Cannot open file T.DBF\r\n", DAMAGED, None),
               ("lock@1=nolck", 0, notice(b"Cannot correct: the file cannot be locked here"), DAMAGED, None)]
# Windows moves the file pointer before it sets the end of the file.
WINDOWS_CASES = [("seek@1", 0, notice(b"Truncate error") + NOTE,
                  header(4) + DAMAGED[12:END] + b"\x1a" + DAMAGED[END + 1:], None)]


# What standard error says became of the table, as the bits of its outcome.
SAID_BITS = {UNCHANGED: 0, CORRECTED: 1, b"did not finish": 12}


def expected_status(windows, out, said):
    """On POSIX a failed output is bit 8, or-ed with the outcome the table had
    reached; otherwise the outcome's bits."""
    if harness.WINDOWS:
        return windows
    return 8 | SAID_BITS[said] if said else harness.status_for(out)


# The JSON line of each way a table can end, with the keys that tell it:
# (what, the table, arguments, fault, the keys expected; "..." any text).
CHECK_ONLY, JSON_SWITCH = ("/N", "/J") if harness.WINDOWS else ("-n", "--json")
JSON_CASES = [
    ("sound", table(3), [], None,
     {"outcome": "sound", "not_corrected": None, "header_count": 3, "count_found": 3, "bytes_left_over": 0,
      "refusal": None, "reason": None, "undo": None}),
    ("corrected", DAMAGED, ["/F"], None,
     {"outcome": "corrected", "not_corrected": None, "count_found": 4, "bytes_left_over": 8,
      "undo": "T.DBF" + harness.UNDO_EXTENSION}),
    ("nobody to ask", DAMAGED, [], None, {"outcome": "not corrected", "not_corrected": "nobody to ask"}),
    ("check only", DAMAGED, [CHECK_ONLY], None, {"outcome": "not corrected", "not_corrected": "check only"}),
    ("changed", DAMAGED, ["/F"], "ranges@1=hole", {"outcome": "not corrected", "not_corrected": "changed"}),
    ("no undo file", DAMAGED, ["/F"], "create@1",
     {"outcome": "refused", "not_corrected": None,
      "refusal": "Cannot correct: the undo file T.DBF.hdrmend-undo could not be written (...)"}),
    ("refused", table(3, rsize=0, records=0, length=300), ["/F"], None,
     {"outcome": "refused", "refusal": "Cannot correct: the file does not look like a dBASE table",
      "count_found": None}),
    ("read error", DAMAGED, ["/F"], "read@2",
     {"outcome": "not opened or read", "reason": "...", "count_found": None}),
    ("short", DAMAGED[:5], ["/F"], None,
     {"outcome": "not opened or read", "header_count": None,
      "reason": "the file is 5 bytes long, too short for a table's header"}),
    # The count as the header holds it, unsigned; nothing to count in a file
    # shorter than its header.
    ("count of 0xFFFFFFFF", table(-1, records=2), [CHECK_ONLY], None, {"header_count": 0xFFFFFFFF}),
    ("header past the end", table(3, hsize=1000)[:400], [CHECK_ONLY], None,
     {"header_count": 3, "count_found": None, "bytes_left_over": None, "size_before": 400}),
]


class Faults(ToolCase):
    def test_json_keys_of_every_outcome(self):
        for what, data, args, fault, keys in JSON_CASES:
            with self.subTest(what):
                self.clear_undo()
                self.put("T.DBF", data)
                _, out, _ = self.run_tool(JSON_SWITCH, "T.DBF", *args, env={"HDRMEND_FAULT": fault or ""})
                lines = [json.loads(line) for line in out.decode("utf-8").split("\n")[:-1]]
                self.assertEqual(len(lines), 2, out)
                line = lines[0]
                self.assertEqual(list(line)[:3], ["name", "outcome", "not_corrected"])
                for key, value in keys.items():
                    if value == "...":
                        self.assertIsInstance(line[key], str, key)
                    elif isinstance(value, str) and value.endswith("(...)"):
                        self.assertTrue(line[key].startswith(value[:-5]), line[key])
                    else:
                        self.assertEqual(line[key], value, key)

    def test_every_fault_on_the_repair_path(self):
        for fault, status, out, after, said in CASES + (WINDOWS_CASES if harness.WINDOWS else POSIX_CASES):
            with self.subTest(fault=fault):
                self.clear_undo()
                self.put("T.DBF", DAMAGED)
                got_status, got_out, err = self.run_tool("T.DBF", "/F", env={"HDRMEND_FAULT": fault or ""})
                self.assertEqual(got_status, expected_status(status, out, said))
                self.assertEqual(reasonless(got_out), reasonless(out))
                if b"..   Cannot open file" in out:
                    harness.check_cannot_open(self, err, [b"T.DBF"])
                elif b"File read error" in out:
                    # Every read that failed says why, as an open that failed does.
                    harness.check_cannot_open(self, err, [b"T.DBF"], b"read")
                else:
                    self.assertEqual(err != b"", status == 1, err)
                if said:
                    self.assertIn(b"input/output error", err)
                    self.assertIn(said, err)
                    self.assertEqual(err.count(b"\n"), 1)
                self.assertEqual(self.get("T.DBF"), after)
                # Whatever the table holds now, its undo file is on the disk
                # before it changed, and puts it back.
                kept = os.path.exists(self.path("T.DBF.hdrmend-undo"))
                self.assertEqual(kept, after != DAMAGED or b"Note: " in out, os.listdir(self.dir))
                if kept:
                    status, _, _ = self.run_tool("/F", "--undo" if not harness.WINDOWS else "/U",
                                                 "T.DBF.hdrmend-undo")
                    self.assertEqual((status, self.get("T.DBF")), (harness.new_status(1), DAMAGED))
                self.assertEqual([n for n in os.listdir(self.dir) if n != "T.DBF"], [])

    @unittest.skipIf(harness.WINDOWS, "descriptors closed before wine starts are wine's, not the process's "
                                      "standard handles")
    def test_closed_standard_streams_never_become_the_table(self):
        # Standard error closed: the table would be the next descriptor, and
        # the fault line would go over its header. Standard output closed: the
        # report goes nowhere, but nothing else reaches the table either.
        # (descriptors closed, fault, exit status, table afterwards)
        cases = [((2,), "out@2", 9, REPAIRED), ((2,), "write@2,out@2", 12, header(4) + DAMAGED[12:]),
                 ((1,), "out@2", 9, REPAIRED), ((1,), None, 1, REPAIRED),
                 ((1, 2), "out@1", 8, DAMAGED), ((1, 2), "out@2", 9, REPAIRED)]
        for closed, fault, status, after in cases:
            with self.subTest(closed=closed, fault=fault):
                self.put("T.DBF", DAMAGED)
                proc = subprocess.run(harness.TOOL + ["T.DBF", "/F"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                      stdout=None if 1 in closed else subprocess.DEVNULL,
                                      stderr=None if 2 in closed else subprocess.DEVNULL,
                                      env=dict(os.environ, HDRMEND_FAULT=fault or ""), timeout=60,
                                      preexec_fn=lambda: [os.close(fd) for fd in closed])
                self.assertEqual(proc.returncode, status)
                self.assertEqual(self.get("T.DBF"), after)

    def test_every_fault_on_the_undo_path(self):
        # The calls of --undo over REPAIRED: undoread@1, the open, identity@1,
        # length@1, read@1 (the header), read@2 (the end mark); setlength@1
        # (the length before), write@1 (the bytes cut), write@2 (the byte
        # under the mark), write@3 (the header), sync@1, close@1; remove@1
        # and dirsync@1 (the undo file gone). Whatever stops it, a second run
        # finishes it.
        undone = b"  Ok, correction undone\r\n"
        gone = b"  Note: T.DBF.hdrmend-undo could not be removed (Input/output error)\r\n"
        # (fault, the outcome line, POSIX status)
        cases = [("undoread@1", None, 8), ("open@1", b"  Cannot open file\r\n", 8),
                 ("identity@1", b"  Cannot open file\r\n", 8), ("length@1", b"  File read error\r\n", 8),
                 ("read@1", b"  File read error\r\n", 8), ("read@2", b"  File read error\r\n", 8),
                 ("open@1=rofs", b"  Cannot undo: the table cannot be written\r\n", 4),
                 ("setlength@1", b"  Truncate error\r\n", 12), ("write@1", b"  File write error\r\n", 12),
                 ("write@1=short", b"  File write error\r\n", 12), ("write@2", b"  File write error\r\n", 12),
                 ("write@3", b"  File write error\r\n", 12), ("sync@1", b"  File write error\r\n", 12),
                 ("close@1", b"  File write error\r\n", 12),
                 ("remove@1", undone + gone + b"\r\n", 1), ("dirsync@1", undone + b"\r\n", 1)]
        if not harness.WINDOWS:
            cases.append(("lock@1=nolck", b"  Cannot undo: the table cannot be locked here\r\n", 4))
        undo = ["/U" if harness.WINDOWS else "--undo", "T.DBF.hdrmend-undo"]
        for fault, line, posix in cases:
            with self.subTest(fault=fault):
                self.put("T.DBF", DAMAGED)
                self.assertEqual(self.run_tool("T.DBF", "/F")[0], harness.status(1))
                status, out, err = self.run_tool(*undo, env={"HDRMEND_FAULT": fault})
                self.assertEqual(status, harness.new_status(posix), out[-200:])
                # The system's words beside the report's line; after a failed
                # write, that the same command finishes the undo.
                if posix == 12:
                    self.assertIn(harness.COMMAND + b": cannot write T.DBF: ", err)
                    self.assertTrue(err.endswith(b" run again finishes the undo" + harness.TEXT_END), err)
                elif fault in ("undoread@1", "open@1", "identity@1"):
                    self.assertIn(harness.COMMAND + b": cannot open ", err)
                if line is None:
                    self.assertTrue(out.endswith(b"  Cannot open file T.DBF.hdrmend-undo\r\n"), out[-200:])
                else:
                    if harness.WINDOWS:
                        line = re.sub(rb"\([^)]*\)", lambda m: b"(" + out.rsplit(b"(", 1)[-1].split(b")")[0] + b")",
                                      line)
                    self.assertTrue(out.endswith(line), out[-200:])
                if posix == 1:
                    self.assertEqual(self.get("T.DBF"), DAMAGED)
                elif posix != 12:
                    self.assertEqual(self.get("T.DBF"), REPAIRED)
                # The folder's flush after the removal may fail: the undo
                # file is gone all the same, and a second run finds none.
                if fault != "dirsync@1":
                    status, out, _ = self.run_tool(*undo)
                    self.assertEqual((status, self.get("T.DBF")), (harness.new_status(1), DAMAGED), out[-200:])
                self.assertEqual(os.listdir(self.dir), ["T.DBF"])

    def test_a_write_failing_after_the_tables_part_still_tells_what_became_of_it(self):
        # The last writes of a run come after its table's part: the JSON line
        # (held, out with the run's last write), the summary of several
        # tables, the undo's end. The line on standard error must still tell
        # the table's state, not that nothing happened to it.
        # (arguments, fault, what standard error says, exit status: the new
        # switches give fsck's in both builds, the first versions' form 1 on
        # Windows for a failed output)
        undo = "/U" if harness.WINDOWS else "--undo"
        cases = [([JSON_SWITCH, "T.DBF", "/F"], "write@2,out@2", b"did not finish", 12),
                 (["OK.DBF", "T.DBF", "/F"], "out@3", CORRECTED, 1 if harness.WINDOWS else 9),
                 # A later name of the table corrected: its part tells of that table.
                 (["T.DBF", ".\\T.DBF" if harness.WINDOWS else "./T.DBF", "/F"], "out@3", CORRECTED,
                  1 if harness.WINDOWS else 9),
                 ([undo, "T.DBF.hdrmend-undo"], "out@2", CORRECTED, 9)]
        for args, fault, said, expected in cases:
            with self.subTest(args=args, fault=fault):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                self.put("OK.DBF", table(2))
                self.put("T.DBF", DAMAGED)
                if args[0] == undo:
                    self.run_tool("T.DBF", "/F")
                status, _, err = self.run_tool(*args, env={"HDRMEND_FAULT": fault})
                self.assertEqual(status, expected)
                self.assertIn(b"input/output error", err)
                self.assertIn(said, err)

    def test_faults_on_the_usage_and_success_paths(self):
        self.put("OK.DBF", table(2))
        self.put("T.DBF", DAMAGED)
        # The usage is bit 16 whether or not its output failed. Each goes out
        # in one write, the usage before its dialog, the sound table's at the
        # run's end; a sound table's lines held in a folder run go out before
        # a later table is written, and their failed write leaves it as it was.
        cases = [([], "out@1", b"", 16 | 8), (["OK.DBF", "/F"], "out@1", b"", 8),
                 (["OK.DBF", "T.DBF", "/F"], "out@1", b"", 8)]
        for args, fault, out, posix in cases:
            with self.subTest(args=args, fault=fault):
                status, got, err = self.run_tool(*args, env={"HDRMEND_FAULT": fault})
                self.assertEqual((status, got), (1 if harness.WINDOWS else posix, out))
                self.assertIn(b"input/output error", err)
        self.assertEqual((self.get("OK.DBF"), self.get("T.DBF")), (table(2), DAMAGED))

    def test_tables_the_system_gives_no_identity_are_each_checked(self):
        # Some network shares give every file the volume 0 and the file number
        # 0: two tables there are two tables, not one named twice, and a
        # table named twice there is checked twice, which harms nothing.
        self.put("A.DBF", table(2))
        self.put("B.DBF", DAMAGED)
        for names, counted in ((["A.DBF", "B.DBF"], b"2 tables: 1 sound, 1 corrected"),
                               (["A.DBF", "A.DBF"], b"2 tables: 2 sound")):
            with self.subTest(names=names):
                status, out, err = self.run_tool(*names, "/F",
                                                 env={"HDRMEND_FAULT": "identity@1=none,identity@2=none"})
                self.assertEqual(err, b"")
                self.assertIn(b"  Summary of " + counted + b"\r\n", out)
                self.assertNotIn(b"checked above", out)
        self.assertEqual(self.get("B.DBF"), REPAIRED)

    def test_faults_on_the_scan(self):
        # A sound table with the scan: read@1 the whole table (its end and its
        # field list with it), read@2 the first of the records; a table with a
        # mismatch: read@2 to read@8 the check's (as above), read@9 the
        # records. Every one ends "File read error", the system's words on
        # standard error, nothing written.
        scan = "/S" if harness.WINDOWS else "--scan"
        sound = table(300, hsize=65, rsize=80)
        cases = [("OK.DBF", sound, "read@2", report(b"OK.DBF", 300, 65, 80, len(sound))),
                 ("T.DBF", DAMAGED, "read@9", report(b"T.DBF", 3, 193, 72, SIZE))]
        for name, data, fault, facts in cases:
            with self.subTest(fault=fault, table=name):
                self.put(name, data)
                status, out, err = self.run_tool(scan, "/F", name, env={"HDRMEND_FAULT": fault})
                self.assertEqual((status, out), (harness.status(8), HEAD + opened(name.encode()) + facts +
                                                 b"  File read error\r\n"))
                self.assertTrue(err.startswith(harness.COMMAND + b": cannot read " + name.encode() + b": "), err)
                self.assertEqual(self.get(name), data)


if __name__ == "__main__":
    harness.main()
