"""What scripts and monitors rely on: the check that only looks (-n, /N), the
reason on standard error when a table cannot be opened, the locks that keep
two programs apart in both directions, and the JSON lines (--json, /J)."""
import fcntl
import json
import os
import shutil
import stat
import struct
import subprocess
import unittest

import harness
from harness import CRLF, HEAD, USAGE, ToolCase, table

CHECK_ONLY = "/N" if harness.WINDOWS else "-n"
JSON = "/J" if harness.WINDOWS else "--json"
ONLY_CHECKED = b"  Not corrected: only checked, nothing written\r\n\r\n"
SHORT_WHY = harness.COMMAND + b": cannot read SHORT.DBF: the file is 11 bytes long, too short for a table's header" + \
    harness.TEXT_END
LOCKED = b"locked by another program (Resource temporarily unavailable)"

# A folder after a crash, one table of each outcome (None: no such file).
FOLDER = {
    "SOUND.DBF": table(3),
    "DAMAGED.DBF": table(3, records=5),
    "PARTIAL.DBF": table(2, records=4, tail=b" " + b"P" * 8),
    "REFUSED.DBF": table(3, rsize=0, records=0, length=300),
    "SHORT.DBF": table(1)[:11],
    "MISSING.DBF": None,
}
NAMES = sorted(FOLDER)
# A name whose bytes are not UTF-8 (Latin-1's e acute), as Python spells it.
NOT_UTF8 = os.fsdecode(b"N\xe9.DBF")


def shapes_index(shapes):
    """A shapefile index (.shx) listing `shapes` shapes: its file code, its
    length in 16-bit words, and an entry of 8 bytes per shape."""
    head = struct.pack(">i", 9994) + b"\0" * 20 + struct.pack(">i", (100 + 8 * shapes) // 2)
    return head + b"\0" * 72 + b"\0" * 8 * shapes


class Folder(ToolCase):
    def lay_out(self):
        for name, data in FOLDER.items():
            if data is not None:
                self.put(name, data)

    def snapshot(self):
        """Every file's bytes and modification time."""
        return {name: (self.get(name), os.stat(self.path(name)).st_mtime_ns)
                for name in sorted(os.listdir(self.dir))}


class CheckOnly(Folder):
    def test_a_folder_is_checked_and_nothing_is_written(self):
        # Each table's part as in a run that could ask nobody, where the line
        # that says so says instead that it was only checked; the statuses of
        # fsck -n: 4 where damage was found and left.
        self.lay_out()
        status, expected, _ = self.run_tool(*NAMES)
        self.assertEqual(expected.count(harness.NOT_ASKED), 2)
        expected = expected.replace(harness.NOT_ASKED, ONLY_CHECKED)
        before = self.snapshot()
        for args in ([CHECK_ONLY] + NAMES, NAMES + [CHECK_ONLY]):
            with self.subTest(args=args):
                status, out, err = self.run_tool(*args)
                self.assertEqual(status, harness.new_status(4 | 8))
                self.assertEqual(out, expected)
                self.assertTrue(out.endswith(b"  Summary of 6 tables: 1 sound, 2 not corrected, 1 refused, "
                                             b"2 not opened or read\r\n"))
                harness.check_cannot_open(self, err, [b"MISSING.DBF", (b"read", b"SHORT.DBF")])
                self.assertEqual(self.snapshot(), before)

    def test_each_outcome_alone(self):
        # (table, status on POSIX, the end of its part)
        cases = [("SOUND.DBF", 0, harness.OK_LINE), ("DAMAGED.DBF", 4, b"(+0 bytes)\r\n\r\n\r\n" + ONLY_CHECKED),
                 ("PARTIAL.DBF", 4, b"(+8 bytes)\r\n\r\n\r\n" + ONLY_CHECKED),
                 ("REFUSED.DBF", 4, b"\r\n\r\n  Cannot correct: the file does not look like a dBASE table\r\n"),
                 ("SHORT.DBF", 8, b"  File read error !\r\n")]
        self.lay_out()
        before = self.snapshot()
        for name, posix, end in cases:
            with self.subTest(name=name):
                status, out, err = self.run_tool(CHECK_ONLY, name)
                self.assertEqual((status, err), (harness.new_status(posix), SHORT_WHY if name == "SHORT.DBF" else b""))
                self.assertTrue(out.startswith(HEAD + b"  Open file : " + name.encode()), out[:400])
                self.assertTrue(out.endswith(end), out[-200:])
                self.assertEqual(self.snapshot(), before)

    def test_with_the_switch_that_corrects_it_is_a_usage_error(self):
        self.lay_out()
        before = self.snapshot()
        for args in ([CHECK_ONLY, "/F", "DAMAGED.DBF"], ["DAMAGED.DBF", "/f", CHECK_ONLY]):
            with self.subTest(args=args):
                status, out, err = self.run_tool(*args)
                self.assertEqual((status, out), (harness.new_status(16), HEAD + USAGE))
                self.assertEqual(err, harness.COMMAND + b": " + CHECK_ONLY.encode() +
                                 b" only checks and /F corrects: give one of them, nothing checked" +
                                 harness.TEXT_END)
                self.assertEqual(self.snapshot(), before)

    @unittest.skipIf(harness.WINDOWS, "POSIX permissions")
    def test_a_table_that_cannot_be_written_is_judged_as_any_other(self):
        # Without -n it is refused as not writable; -n tells what a
        # correction would do.
        self.put("T.DBF", table(3, records=5))
        os.chmod(self.path("T.DBF"), 0o444)
        status, out, _ = self.run_tool(CHECK_ONLY, "T.DBF")
        self.assertEqual(status, 4)
        self.assertTrue(out.endswith(b"5(+0 bytes)\r\n\r\n\r\n" + ONLY_CHECKED), out[-200:])


@unittest.skipIf(harness.WINDOWS or not shutil.which("strace"), "POSIX locks, traced by strace")
class Locks(Folder):
    """flock and fcntl (lockf) locks are apart on Linux: a program that takes
    either must keep hdrmend out, and hdrmend must take both."""

    HOLDERS = {"flock": lambda f: fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB),
               "fcntl": lambda f: fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB),
               "flock shared": lambda f: fcntl.flock(f, fcntl.LOCK_SH | fcntl.LOCK_NB),
               "fcntl shared": lambda f: fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB)}

    def test_a_table_held_by_another_program_is_not_opened_but_may_be_looked_at(self):
        damaged = table(3, records=5)
        for holder, take in self.HOLDERS.items():
            with self.subTest(holder=holder):
                self.put("T.DBF", damaged)
                with open(self.path("T.DBF"), "rb" if "shared" in holder else "r+b") as held:
                    take(held)
                    status, out, err = self.run_tool("T.DBF", "/F")
                    self.assertEqual((status, err), (8, harness.cannot_open(b"T.DBF", LOCKED)))
                    self.assertEqual(out, HEAD + b"  Open file : T.DBF ..   Cannot open file T.DBF\r\n")
                    self.assertEqual(self.get("T.DBF"), damaged)
                    status, out, err = self.run_tool(CHECK_ONLY, "T.DBF")
                    self.assertEqual((status, err), (4, b""))
                    self.assertTrue(out.endswith(ONLY_CHECKED))
                self.assertEqual(self.get("T.DBF"), damaged)

    def traced(self, *args):
        """The lock calls of a run: flock, and fcntl's lock commands."""
        trace = self.path("trace.txt")
        # The leak checker of a sanitizer build cannot work under ptrace.
        status, _, _ = self.run_tool(*args, tool=["strace", "-f", "-qq", "-o", trace, "-e", "trace=flock,fcntl"]
                                     + harness.TOOL, env={"ASAN_OPTIONS": "detect_leaks=0"})
        with open(trace) as f:
            calls = [" ".join(line.split()[1:]) for line in f if "flock(" in line or "SETLK" in line]
        os.remove(trace)
        return status, calls

    def test_both_locks_are_taken_to_write_and_none_to_look(self):
        # A lock call that failed on one but not the other would show as a
        # difference here; the kernel's conflicts are the same both ways.
        # (arguments, status, the words of each lock call in order)
        both = [("flock(", "LOCK_EX|LOCK_NB"), ("F_OFD_SETLK", "F_WRLCK")]
        cases = [(["DAMAGED.DBF", "/F"], 1, both), ([CHECK_ONLY, "DAMAGED.DBF"], 4, []),
                 ([CHECK_ONLY, "SOUND.DBF", "DAMAGED.DBF"], 4, [])]
        for args, posix, wanted in cases:
            with self.subTest(args=args):
                self.lay_out()
                status, calls = self.traced(*args)
                self.assertEqual(status, posix)
                self.assertEqual(len(calls), len(wanted), calls)
                for call, words in zip(calls, wanted):
                    self.assertTrue(all(w in call for w in words) and call.endswith("= 0"), call)


class Reasons(ToolCase):
    def test_each_way_a_table_cannot_be_opened_says_why(self):
        # (how the name is made, the system's words on POSIX)
        def missing(path): pass
        def directory(path): os.mkdir(path)
        def dangling(path): os.symlink(path + ".gone", path)
        def fifo(path): os.mkfifo(path)
        def no_access(path):
            with open(path, "wb") as f:
                f.write(table(3))
            os.chmod(path, 0)
        cases = [(missing, b"No such file or directory"), (directory, b"Is a directory")]
        if not harness.WINDOWS:
            cases += [(dangling, b"No such file or directory"), (fifo, b"not a regular file")]
            if os.geteuid() != 0:
                cases += [(no_access, b"Permission denied")]
        for make, why in cases:
            with self.subTest(how=make.__name__):
                make(self.path("X.DBF"))
                status, out, err = self.run_tool("X.DBF", "/F")
                # Standard output is what it always was.
                self.assertEqual((status, out), (harness.status(8), HEAD + b"  Open file : X.DBF ..   Cannot open "
                                                                          b"file X.DBF\r\n"))
                harness.check_cannot_open(self, err, [b"X.DBF"])
                if not harness.WINDOWS:
                    self.assertEqual(err, harness.cannot_open(b"X.DBF", why))
                if os.path.isdir(self.path("X.DBF")):
                    os.rmdir(self.path("X.DBF"))
                elif os.path.lexists(self.path("X.DBF")):
                    os.remove(self.path("X.DBF"))


def report_facts(part):
    """What one table's part of the report says, as the JSON line must say it."""
    facts = {"header_count": None, "count_found": None, "bytes_left_over": None, "size_before": None,
             "refusal": None}
    for line in part.split(CRLF):
        text = line.decode("latin-1").strip()
        if text.startswith("Record count: "):
            facts["header_count"] = int(text.split(": ")[1])
        elif text.startswith("File size   : "):
            facts["size_before"] = int(text.split(": ")[1])
        elif text.startswith("Real number of the records: ") and "(+" in text:
            found = text.split(": ")[1]
            facts["count_found"] = int(found.split("(")[0])
            facts["bytes_left_over"] = int(found.split("(+")[1].split(" ")[0])
        elif text.startswith("Cannot correct: "):
            facts["refusal"] = text
    if facts["header_count"] is not None and b"Error :" not in part:
        facts["count_found"], facts["bytes_left_over"] = facts["header_count"], 0
    return facts


OUTCOMES = [(b"Ok, no errors detected", "sound"), (b"Ok, error corrected", "corrected"),
            (b"Cannot correct: ", "refused"), (b"Not corrected: ", "not corrected"),
            (b"Cannot open file", "not opened or read"), (b"File read error", "not opened or read")]


class JsonLines(Folder):
    def parts(self, out):
        """The report split into the parts of its tables."""
        body = out[len(HEAD):out.rindex(b"  Summary of ")]
        return body.split(b"  Open file : ")[1:]

    def test_every_field_says_what_the_report_says(self):
        # Names are UTF-16 on Windows: every one of them is UTF-8 to the tool.
        names = NAMES + ([NOT_UTF8] if not harness.WINDOWS else [])
        for force in (False, True):
            with self.subTest(force=force):
                self.lay_out()
                self.put("PARTIAL.shx", shapes_index(4))
                self.put("SOUND.SHX", shapes_index(2))
                if not harness.WINDOWS:
                    self.put(NOT_UTF8, table(3, records=4))
                switch = ["/F"] if force else []
                status, report, _ = self.run_tool(*(names + switch))
                # The note compares the index with the records the check
                # found, not with the header's count.
                self.assertEqual(report.count(b"shapes; the table holds"), 1)
                self.assertIn(b"  Note: SOUND.SHX lists 2 shapes; the table holds 3 records\r\n", report)
                # The same tables once more, with JSON lines this time.
                self.lay_out()
                if not harness.WINDOWS:
                    self.put(NOT_UTF8, table(3, records=4))
                json_status, out, err = self.run_tool(*([JSON] + names + switch))
                harness.check_cannot_open(self, err, [b"MISSING.DBF", (b"read", b"SHORT.DBF")])
                self.assertTrue(out.endswith(b"\n") and b"\r" not in out)
                lines = [json.loads(line.decode("utf-8")) for line in out.split(b"\n")[:-1]]
                self.assertEqual(len(lines), len(names) + 1)
                for name, part, line in zip(names, self.parts(report), lines):
                    facts = report_facts(part)
                    outcome = next(words for text, words in OUTCOMES if text in part)
                    self.assertEqual(line["outcome"], outcome, part)
                    for key, value in facts.items():
                        self.assertEqual(line[key], value, (name, key))
                    after = os.path.getsize(self.path(name)) if os.path.exists(self.path(name)) else None
                    self.assertEqual(line["size_after"], after if line["size_before"] is not None else None)
                    self.assertEqual(line["shapes"], {"PARTIAL.DBF": 4, "SOUND.DBF": 2}.get(name))
                    # Every table not opened or read says why, as standard error does.
                    self.assertEqual(line["reason"] is not None, line["outcome"] == "not opened or read")
                    self.assertEqual(line["not_corrected"],
                                     "nobody to ask" if line["outcome"] == "not corrected" else None)
                    # The undo file a correction kept, there beside its table.
                    self.assertEqual(line["undo"] is not None, line["outcome"] == "corrected", name)
                    if line["undo"] is not None:
                        self.assertTrue(os.path.exists(self.path(name + harness.UNDO_EXTENSION)), line["undo"])
                        if name != NOT_UTF8:
                            self.assertEqual(line["undo"], name + harness.UNDO_EXTENSION)
                    if name == NOT_UTF8:
                        self.assertEqual(line["name"], "N\ufffd.DBF")
                        self.assertEqual(bytes.fromhex(line["name_hex"]), b"N\xe9.DBF")
                    else:
                        self.assertEqual(line["name"], name)
                        self.assertNotIn("name_hex", line)
                summary = lines[-1]
                counts = report[report.rindex(b"  Summary of "):].decode()
                self.assertEqual(summary["tables"], len(names))
                # fsck's status in both builds, the one the run exits with.
                bits = {"corrected": 1, "not corrected": 4, "refused": 4, "not opened or read": 8,
                        "failed while correcting": 12}
                posix = 0
                for words, value in bits.items():
                    posix |= value if summary[words] else 0
                self.assertEqual((summary["status"], json_status), (posix, posix))
                self.assertEqual(status, harness.status(posix))
                for words in ("sound", "corrected", "not corrected", "refused", "not opened or read",
                              "failed while correcting"):
                    shown = " %d %s" % (summary[words], words)
                    self.assertEqual(shown in counts.replace(",", ""), summary[words] > 0, (words, counts))

    def test_the_undo_file_is_named_as_the_table_is(self):
        # In the table's folder as the name gave it; its bytes in hex where
        # they are not UTF-8.
        os.makedirs(self.path(os.path.join("j2", "sub")))
        names = ["j2/sub/T.DBF"] + ([NOT_UTF8] if not harness.WINDOWS else [])
        for name in names:
            self.put(name, table(3, records=5))
        status, out, _ = self.run_tool(JSON, "/F", *names)
        self.assertEqual(status, 1)
        lines = [json.loads(line) for line in out.decode().split("\n")[:-1]]
        self.assertEqual(lines[0]["undo"], "j2/sub/T.DBF" + harness.UNDO_EXTENSION)
        self.assertNotIn("undo_hex", lines[0])
        self.assertTrue(os.path.exists(self.path(lines[0]["undo"])))
        if not harness.WINDOWS:
            self.assertEqual(lines[1]["undo"], "N\ufffd.DBF" + harness.UNDO_EXTENSION)
            self.assertEqual(bytes.fromhex(lines[1]["undo_hex"]), b"N\xe9.DBF" + harness.UNDO_EXTENSION.encode())

    def test_one_table_and_a_usage_error(self):
        self.put("T.DBF", table(3))
        status, out, err = self.run_tool(JSON, "T.DBF")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b'{"name":"T.DBF","outcome":"sound","not_corrected":null,"header_count":3,'
                              b'"count_found":3,"bytes_left_over":0,"size_before":410,"size_after":410,'
                              b'"refusal":null,"shapes":null,"reason":null,"undo":null,"dropped":null}\n'
                              b'{"tables":1,"sound":1,"corrected":0,"not corrected":0,"refused":0,'
                              b'"not opened or read":0,"failed while correcting":0,"status":0}\n')
        # A script that asked for JSON gets a JSON object that names the
        # mistake, and the words on standard error; no banner, no usage.
        cases = [([JSON], b"no table named, nothing checked"),
                 ([JSON, "/bogus" if harness.WINDOWS else "--bogus", "T.DBF"],
                  b"unknown switch " + (b"/bogus" if harness.WINDOWS else b"--bogus") + b", nothing checked"),
                 ([JSON, CHECK_ONLY, "/F", "T.DBF"],
                  CHECK_ONLY.encode() + b" only checks and /F corrects: give one of them, nothing checked"),
                 ([JSON, harness.UNDO_SWITCH, "T.DBF" + harness.UNDO_EXTENSION],
                  harness.UNDO_SWITCH.encode() + b" cannot go with " + JSON.encode() + b", nothing done")]
        for args, words in cases:
            with self.subTest(args=args):
                status, out, err = self.run_tool(*args)
                self.assertEqual(status, 16)
                self.assertEqual(json.loads(out.decode()), {"usage_error": words.decode(), "status": 16})
                self.assertEqual(out, json.dumps({"usage_error": words.decode(), "status": 16},
                                                 separators=(",", ":")).encode() + b"\n")
                self.assertEqual(err, harness.COMMAND + b": " + words + harness.TEXT_END)


@unittest.skipUnless(harness.WINDOWS, "batch files are the Windows build's")
class BatchFiles(Folder):
    # (the arguments, the ERRORLEVEL a batch file reads): fsck's statuses for
    # the switches the first versions had not, 0 for the first versions' forms.
    CASES = [
        ("/N SOUND.DBF", 0), ("/N DAMAGED.DBF", 4), ("/n PARTIAL.DBF", 4), ("/N REFUSED.DBF", 4),
        ("/N SHORT.DBF", 8), ("/N MISSING.DBF", 8), ("/N SOUND.DBF DAMAGED.DBF MISSING.DBF", 12),
        ("/J SOUND.DBF", 0), ("/J DAMAGED.DBF", 4), ("/N /F DAMAGED.DBF", 16), ("/J /bogus SOUND.DBF", 16),
        ("/U", 16), ("/U NONE.hdrmend-undo", 8), ("/NOUNDO", 16),
        ("DAMAGED.DBF", 0), ("MISSING.DBF", 0), ("/X SOUND.DBF", 0), ("", 0),
        ("/J PARTIAL.DBF /F", 1), ("/U PARTIAL.DBF.hdrmend-undo", 1), ("/U PARTIAL.DBF.hdrmend-undo", 8),
        ("DAMAGED.DBF /F", 0), ("/NOUNDO PARTIAL.DBF /F", 1),
    ]

    def test_errorlevel_tells_the_outcome_for_the_new_switches(self):
        self.lay_out()
        exe = "Z:" + harness.TOOL[-1].replace("/", "\\")
        lines = ["@echo off"]
        for n, (args, _) in enumerate(self.CASES):
            lines += ['"%s" %s > out%d.txt 2> err%d.txt' % (exe, args, n, n),
                      # The redirection first: "echo 1 4>> f" would redirect handle 4.
                      ">> levels.txt echo %d %%ERRORLEVEL%%" % n,
                      # The test a batch file makes: 4 or more means left damaged or worse.
                      "if errorlevel 4 (echo %d four or more>> levels.txt)" % n]
        self.put("run.bat", "\r\n".join(lines + [""]).encode())
        with open(self.path("out.txt"), "wb") as out:
            subprocess.run(harness.TOOL[:-1] + ["cmd", "/c", "run.bat"], cwd=self.dir, stdout=out,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=300)
        levels = self.get("levels.txt").decode().split()
        expected = []
        for n, (_, level) in enumerate(self.CASES):
            expected += [str(n), str(level)] + ([str(n), "four", "or", "more"] if level >= 4 else [])
        self.assertEqual(levels, expected)


if __name__ == "__main__":
    harness.main()
