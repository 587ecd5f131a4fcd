"""The run up to the header read: banner, usage, switch, open and read."""
import os
import pty
import select
import shutil
import subprocess
import sys
import time
import unittest

import harness
from harness import CRLF, HEAD, USAGE, ToolCase, opened, report, table


class Usage(ToolCase):
    def test_no_argument_and_empty_argument_show_usage(self):
        for args in ([], [""], ["", ""]):
            with self.subTest(args=args):
                status, out, err = self.run_tool(*args)
                self.assertEqual((status, out, err), (harness.status(16), HEAD + USAGE, b""))
                self.assertEqual(len(out), 429 if harness.WINDOWS else 425)


class Conventions(ToolCase):
    """Help and version in the way of the platform; no dialog, no file opened.
    A table named like an option stays reachable."""

    def test_help_and_version(self):
        # Their lines end as the platform's text does: CR LF on Windows, LF
        # here; the report's lines stay CR LF on both.
        # --help and --version are the same on Windows, for the user who tries
        # them first.
        if harness.WINDOWS:
            help_ = USAGE + (b"  /N - only check: nothing written, nothing locked, nothing asked\r\n"
                             b"  /J - one JSON line per table and one for the run, no report\r\n"
                             b"  /?, --help - this help;  --version - the version\r\n"
                             b"  /U FILE - take a correction back;  /NOUNDO - correct without an undo file\r\n"
                             b"  /S - read every record too, and name those damaged inside the table\r\n")
            cases = [(["/?"], help_), (["--help"], help_), (["--version"], b"hdrmend 1.02\r\n"),
                     (["-h"], HEAD + b"  Open file : -h ..   Cannot open file -h\r\n")]
        else:
            help_ = USAGE.replace(b"\r\n", b"\n") + (
                b"  -n - only check: nothing written, nothing locked, nothing asked\n"
                b"  --json - one JSON line per table and one for the run, no report\n"
                b"  -h, --help - this help;  --version - the version\n"
                b"  --undo FILE - take a correction back;  --no-undo - correct without an undo file\n"
                b"  --scan - read every record too, and name those damaged inside the table\n"
                b"  See man hdrmend for the whole story.\n")
            cases = [(["--help"], help_), (["-h"], help_), (["--version"], b"hdrmend 1.02\n"),
                     (["/?"], HEAD + b"  Open file : /? ..   Cannot open file /?\r\n"),
                     (["--help", "/F"], help_), (["T.DBF", "-h"], help_)]
        for args, expected in cases:
            with self.subTest(args=args):
                status, out, err = self.run_tool(*args)
                self.assertEqual((status, out), (harness.status_for(expected), expected))
                if b"Cannot open file" in expected:
                    harness.check_cannot_open(self, err, [args[0].encode()])
                else:
                    self.assertEqual(err, b"")

    @unittest.skipIf(harness.WINDOWS, "POSIX option names")
    def test_a_table_named_like_an_option(self):
        self.put("--help", table(2))
        status, out, _ = self.run_tool("./--help")
        self.assertEqual(out, HEAD + opened(b"./--help") + report(b"--help", 2, 193, 72, 338) + harness.OK_LINE)


class OpenAndRead(ToolCase):
    def test_missing_file(self):
        for path in ("C:\\DATA\\CLIENTS.DBF", "CLIENTS.DBF"):
            with self.subTest(path=path):
                status, out, err = self.run_tool(path, "/F")
                self.assertEqual(status, harness.status(8))
                harness.check_cannot_open(self, err, [path.encode()])
                if not harness.WINDOWS:
                    self.assertEqual(err, harness.cannot_open(path.encode(), b"No such file or directory"))
                self.assertEqual(out, HEAD + b"  Open file : %s ..   Cannot open file %s\r\n" % (
                    path.encode(), path.encode()))
                self.assertEqual(len(out), 357 + 2 * len(path))

    def test_short_files_are_read_errors_and_stay_untouched(self):
        for size in (0, 1, 11):
            with self.subTest(size=size):
                data = table(1)[:size]
                self.put("SHORT.DBF", data)
                status, out, err = self.run_tool("SHORT.DBF", "/F")
                # Standard output as it always was; the why beside it.
                self.assertEqual((status, err), (harness.status(8), harness.COMMAND + b": cannot read SHORT.DBF: the file is " +
                                                 str(size).encode() + b" bytes long, too short for a table's header" +
                                                 harness.TEXT_END))
                self.assertEqual(out, HEAD + b"  Open file : SHORT.DBF ..   File read error !\r\n")
                self.assertEqual(len(out), 357 + len("SHORT.DBF"))
                self.assertEqual(self.get("SHORT.DBF"), data)

    def test_twelve_bytes_are_enough_to_read(self):
        self.put("T12.DBF", table(0, hsize=11, rsize=1, tail=b"")[:12])
        status, out, _ = self.run_tool("T12.DBF", "/F")
        self.assertEqual(status, harness.status_for(out))
        self.assertTrue(out.startswith(HEAD + opened(b"T12.DBF") + b"  File : T12.DBF\r\n"), out)

    def test_quoted_path_with_blanks(self):
        self.put("MY TABLE.DBF", table(3))
        status, out, _ = self.run_tool("MY TABLE.DBF")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(HEAD + opened(b"MY TABLE.DBF") + b"  File : MY TABLE.DBF\r\n"))

    def test_directory_is_not_a_table(self):
        os.mkdir(self.path("DIR.DBF"))
        status, out, _ = self.run_tool("DIR.DBF", "/F")
        self.assertEqual((status, out), (harness.status(8), HEAD + b"  Open file : DIR.DBF ..   Cannot open file DIR.DBF\r\n"))


@unittest.skipIf(os.name != "posix" or harness.WINDOWS, "POSIX file kinds")
class PosixOpen(ToolCase):
    def test_fifo_fails_at_once(self):
        os.mkfifo(self.path("PIPE.DBF"))
        status, out, _ = self.run_tool("PIPE.DBF", timeout=10)
        self.assertEqual((status, out), (8, HEAD + b"  Open file : PIPE.DBF ..   Cannot open file PIPE.DBF\r\n"))

    def test_a_fifo_is_never_opened(self):
        # Opening a FIFO for writing would wake a reader waiting at its other
        # end; a device could act on the open (a tape rewinds on close).
        os.mkfifo(self.path("WAIT.DBF"))
        reader = subprocess.Popen([sys.executable, "-c", "open(%r, 'rb').read()" % self.path("WAIT.DBF")])
        self.addCleanup(lambda: reader.poll() is None and (reader.kill(), reader.wait()))
        status, out, _ = self.run_tool("WAIT.DBF", "/F", timeout=10)
        self.assertEqual((status, out), (8, HEAD + b"  Open file : WAIT.DBF ..   Cannot open file WAIT.DBF\r\n"))
        with self.assertRaises(subprocess.TimeoutExpired):
            reader.wait(timeout=0.5)

    def test_locked_file_cannot_be_opened(self):
        import fcntl
        data = table(2, records=3)
        self.put("LOCKED.DBF", data)
        with open(self.path("LOCKED.DBF"), "rb+") as held:
            fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # lockf is a process lock, the tool's open file description lock must
            # still see it: the two kinds conflict on Linux.
            status, out, _ = self.run_tool("LOCKED.DBF", "/F")
        self.assertEqual(out, HEAD + b"  Open file : LOCKED.DBF ..   Cannot open file LOCKED.DBF\r\n")
        self.assertEqual(self.get("LOCKED.DBF"), data)

    def test_read_only_table_is_checked_and_its_repair_refused(self):
        # Root may write any file: the tool runs as nobody then, from a copy
        # that nobody can reach.
        tool = harness.TOOL
        if os.geteuid() == 0:
            os.chmod(self.dir, 0o755)
            shutil.copy(harness.TOOL[-1], self.path("hdrmend"))
            tool = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self.path("hdrmend")]
        cases = [("RO.DBF", table(2), report(b"RO.DBF", 2, 193, 72, 338) + harness.OK_LINE),
                 ("BAD.DBF", table(2, records=3), report(b"BAD.DBF", 2, 193, 72, 410, error=b"3(+0 bytes)") +
                  b"\r\n  Cannot correct: the file cannot be written\r\n")]
        for name, data, expected in cases:
            with self.subTest(name):
                self.put(name, data)
                os.chmod(self.path(name), 0o444)
                status, out, err = self.run_tool(name, "/F", tool=tool)
                self.assertEqual((status, err), (harness.status_for(out), b""))
                self.assertEqual(out, HEAD + opened(name.encode()) + expected)
                self.assertEqual(self.get(name), data)


    @unittest.skipIf(harness.WINDOWS, "POSIX permissions")
    def test_a_table_nobody_may_write_is_refused_to_root_too(self):
        # Mode 0444 is a table made read-only on purpose: root's open for
        # writing would succeed, and is not made.
        data = table(2, records=3)
        self.put("RO.DBF", data)
        os.chmod(self.path("RO.DBF"), 0o444)
        status, out, err = self.run_tool("RO.DBF", "/F")
        self.assertEqual((status, err), (4, b""))
        self.assertEqual(out, HEAD + opened(b"RO.DBF") + report(b"RO.DBF", 2, 193, 72, 410, error=b"3(+0 bytes)") +
                         b"\r\n  Cannot correct: the file cannot be written\r\n")
        self.assertEqual(self.get("RO.DBF"), data)
        # One write bit is enough: root may write what its owner may.
        os.chmod(self.path("RO.DBF"), 0o644)
        status, _, _ = self.run_tool("RO.DBF", "/F")
        self.assertEqual((status, self.get("RO.DBF")), (1, table(3)))


@unittest.skipIf(not harness.WINDOWS, "Windows sharing modes")
class WindowsSharing(ToolCase):
    def test_table_open_for_writing_elsewhere_cannot_be_opened(self):
        # cmd holds the table open for appending while ping writes to it.
        self.put("HELD.DBF", table(2))
        held = subprocess.Popen(harness.TOOL[:-1] + ["cmd", "/c", "ping -n 10 127.0.0.1 >> HELD.DBF"],
                                cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: held.poll() is None and held.kill())
        # Ask until cmd has opened it: the table is sound until cmd appends at
        # its end, and without /F and a terminal the tool never writes.
        expected = HEAD + b"  Open file : HELD.DBF ..   Cannot open file HELD.DBF\r\n"
        out = b""
        while out != expected and held.poll() is None:
            status, out, _ = self.run_tool("HELD.DBF")
            self.assertEqual(status, 0)
        self.assertEqual(out, expected)

@unittest.skipIf(not harness.WINDOWS, "Windows names")
class WindowsNames(ToolCase):
    """Names reach the file system through the wide calls: no code page may turn
    a name into another file's, and no name is too long or too foreign to open."""
    UTF8 = {"LANG": "C.UTF-8"}   # wine reads the Unix command line in this character set

    def test_a_look_alike_name_never_opens_the_other_file(self):
        damaged, sound = table(5, records=6), table(5)
        self.put("abc.dbf", damaged)
        self.put("\u0101bc.dbf", sound)
        status, out, _ = self.run_tool("\u0101bc.dbf", "/F", env=self.UTF8)
        self.assertEqual(status, 0)
        # Redirected output is code page 437; a name with a character it
        # lacks is named by its short name, which opens the same file.
        shown = out.split(b"  Open file : ", 1)[1].split(b" .. ", 1)[0]
        self.assertEqual(out, HEAD + opened(shown) + report(shown, 5, 193, 72, len(sound)) +
                         b"  Ok, no errors detected\r\n")
        self.assertTrue(shown.isascii() and b"?" not in shown and shown.lower() != b"abc.dbf", shown)
        self.assertEqual(self.run_tool(shown.decode(), "/F", env=self.UTF8)[1], out)
        # A fullwidth F is no switch of ours: the usage, and nothing opened.
        status, out, err = self.run_tool("abc.dbf", "/\uff26", env=self.UTF8)
        self.assertEqual((status, out, err), (0, HEAD + harness.USAGE,
                                              b"hdrmend.exe: unknown switch /?, nothing checked\r\n"))
        self.assertEqual((self.get("abc.dbf"), self.get("\u0101bc.dbf")), (damaged, sound))

    def test_redirected_output_is_code_page_437_names_too(self):
        # The banner's box is code page 437 by its bytes: the names beside it
        # are too, so that one code page reads the whole file. A name 437
        # cannot show is named by its short name, the undo file's too; both
        # work as names: the undo file is taken back by the name the note gives.
        self.put("M\u00fcller.DBF", table(3))
        self.put("\u65e5\u672c\u8a9e.DBF", table(3, records=5))
        status, out, err = self.run_tool("M\u00fcller.DBF", "\u65e5\u672c\u8a9e.DBF", "/F", env=self.UTF8)
        self.assertEqual((status, err), (0, b""))
        self.assertIn(b"  Open file : M\x81ller.DBF .. Ok\r\n\r\n  File : M\x81ller.DBF\r\n", out)
        shown = out.split(b"  Open file : ")[2].split(b" .. ", 1)[0]
        undo = out.split(b"  Note: ")[-1].split(b" keeps what", 1)[0]
        for name in (shown, undo):
            self.assertTrue(name.isascii() and b"?" not in name and b"~" in name, name)
        self.assertIn(b"  File : " + shown + b"\r\n", out)
        self.assertIn(b"  Ok, error corrected\r\n\r\n  Note: " + undo + b" keeps what the correction removed\r\n", out)
        self.assertEqual(self.run_tool("/U", undo.decode(), env=self.UTF8)[0], 1)
        self.assertEqual(self.get("\u65e5\u672c\u8a9e.DBF"), table(3, records=5))

    def test_names_outside_the_code_page_and_beyond_260_characters(self):
        deep = os.path.join(*["d" * 50] * 5)
        os.makedirs(self.path(deep))
        long_path = "Z:" + self.path(os.path.join(deep, "LONG.DBF")).replace("/", "\\")
        self.assertGreater(len(long_path), 260)
        for name, arg in (("\u8868.dbf", "\u8868.dbf"), (os.path.join(deep, "LONG.DBF"), long_path)):
            with self.subTest(arg=arg[-20:]):
                self.put(name, table(5, records=6))
                status, out, _ = self.run_tool(arg, "/F", env=self.UTF8)
                # The note names the undo file as the report names the table:
                # by its short name where code page 437 cannot show its own.
                shown = out.split(b"\r\n  File : ", 1)[1].split(b"\r\n", 1)[0]
                note = out.split(b"  Note: ")[-1].split(b" keeps what", 1)[0]
                self.assertTrue(out.endswith(b"  Ok, error corrected\r\n\r\n  Note: " + note +
                                             b" keeps what the correction removed\r\n"), out[-200:])
                if arg == long_path:
                    self.assertEqual(note, shown + harness.UNDO_EXTENSION.encode())
                else:
                    self.assertTrue(b"~" in shown and b"~" in note, (shown, note))
                self.assertEqual(self.get(name), table(6))

    @unittest.skipIf(not shutil.which("localedef") or not os.path.exists("/usr/share/i18n/locales/hi_IN"),
                     "a Unix locale whose Windows code page is UTF-8")
    def test_a_name_on_a_utf8_code_page(self):
        # Hindi has no code page of its own: under it wine's ANSI code page is
        # UTF-8 (65001), as on Windows with "Use Unicode UTF-8 for worldwide
        # language support". Redirected output stays code page 437, as its
        # banner is: the name is its short name there too, and opens the file.
        subprocess.run(["localedef", "-i", "hi_IN", "-f", "UTF-8", self.path("hi_IN.UTF-8")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.put("\u0101bc.dbf", table(5))
        env = {"LOCPATH": self.dir, "LC_ALL": "hi_IN.UTF-8"}
        status, out, _ = self.run_tool("\u0101bc.dbf", "/F", env=env)
        shown = out.split(b"  Open file : ", 1)[1].split(b" .. ", 1)[0]
        self.assertTrue(shown.isascii() and b"~" in shown, shown)
        self.assertEqual(out, HEAD + opened(shown) + report(shown, 5, 193, 72, len(table(5))) +
                         b"  Ok, no errors detected\r\n")

    def test_a_console_shows_the_box_and_the_name(self):
        # On a console the text goes out as characters, whatever the console's
        # code page: wine's console on a UTF-8 terminal shows them as UTF-8.
        self.put("\u0101bc.dbf", table(5))
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.dir)
                os.environ.update(self.UTF8)
                os.execvp(harness.TOOL[0], harness.TOOL + ["\u0101bc.dbf", "/F"])
            finally:
                os._exit(127)
        screen, deadline, status = b"", time.time() + 60, None
        while status is None and time.time() < deadline:
            if select.select([fd], [], [], 1)[0]:
                try:
                    screen += os.read(fd, 4096)
                    continue
                except OSError:      # the terminal's last writer has gone
                    pass
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = code
        if status is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            self.fail("the tool did not end on the console: %r" % screen[-300:])
        os.close(fd)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertIn("\u250c\u2500\u2500\u25a0\u25a0\u25a0\u2500".encode(), screen)
        self.assertIn("\u2558\u2550\u2550".encode(), screen)
        self.assertIn("File : \u0101bc.dbf".encode(), screen)
        self.assertIn(b"Ok, no errors detected", screen)

    def test_the_report_describes_one_file(self):
        # Two files whose names differ in case only: whichever the open finds,
        # its count and its size are shown together, and it is mended alone.
        damaged, sound = table(5, records=6), table(5)
        self.put("CASE.DBF", damaged)
        self.put("case.dbf", sound)
        status, out, _ = self.run_tool("Case.Dbf", "/F")
        self.assertNotIn(b"File changed", out)
        if self.get("CASE.DBF") == damaged:
            self.assertIn(report(b"Case.Dbf", 5, 193, 72, len(sound)) + b"  Ok, no errors detected", out)
        else:
            self.assertIn(report(b"Case.Dbf", 5, 193, 72, len(damaged), error=b"6(+0 bytes)"), out)
            self.assertEqual(self.get("CASE.DBF"), table(6))
        self.assertEqual(self.get("case.dbf"), sound)


class Switch(ToolCase):
    """"/F" or "/f" anywhere suppresses the dialogs; other words that begin as the
    platform's switches do are mistakes, and nothing is opened. With no
    terminal the repair question counts as No, so a table that gets mended
    proves the switch."""

    def test_switch_forms(self):
        # (arguments after the table, mended on POSIX, mended on Windows)
        cases = [
            (["/F"], True, True), (["/f"], True, True), (["/F", "EXTRA"], True, True),
            (["/X", "/F"], True, False),          # /X: a path on POSIX, an unknown switch on Windows
            (["-F"], False, False), (["F"], False, False), (["/FORCE"], False, False), (["/F!"], False, False),
            (["/F "], False, False), ([], False, False),
        ]
        for extra, posix, windows in cases:
            with self.subTest(extra=extra):
                damaged = table(5, records=6)
                self.put("T.DBF", damaged)
                status, out, _ = self.run_tool("T.DBF", *extra)
                self.assertEqual(self.get("T.DBF") != damaged, windows if harness.WINDOWS else posix)
                if extra == []:
                    self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n" + harness.NOT_ASKED), out[-120:])
                    self.assertEqual(status, harness.status(4))

    def test_switch_before_the_table(self):
        damaged = table(5, records=6)
        self.put("T.DBF", damaged)
        status, out, _ = self.run_tool("/F", "T.DBF")
        self.assertEqual((status, out), (harness.status(1), HEAD + opened(b"T.DBF") + report(
            b"T.DBF", 5, 193, 72, len(damaged), error=b"6(+0 bytes)") + b"\r\n  Ok, error corrected\r\n\r\n" +
            harness.undo_note()))

    def test_switch_alone_names_no_table(self):
        status, out, _ = self.run_tool("/F")
        self.assertEqual((status, out), (harness.status(16), HEAD + USAGE))


@unittest.skipIf(not os.path.exists("/dev/full"), "needs /dev/full")
class FailedOutput(ToolCase):
    def test_full_stdout_stops_the_run_with_status_1(self):
        # The line on standard error speaks of a table only where one is named.
        damaged = table(5, records=6)
        self.put("T.DBF", damaged)
        failed = harness.COMMAND + b": input/output error writing to standard output"
        # POSIX: the output's bit 8, with the usage's 16 where no table is named.
        no_table = [([], 1), (["/?"], 1)] if harness.WINDOWS else [([], 24), (["--help"], 8), (["-h"], 8),
                                                                    (["--version"], 8)]
        end = harness.TEXT_END
        cases = [(args, status, failed + end) for args, status in no_table] + [
            (["T.DBF", "/F"], 1 if harness.WINDOWS else 8, failed + b"; the table was left unchanged" + end),
            (["T.DBF"], 1 if harness.WINDOWS else 8, failed + b"; the table was left unchanged" + end),
            # The switches the first versions had not: fsck's status in both builds.
            # Output that is no terminal goes out at the table's end: the
            # check is done, its damage left (4) beside the failed output (8).
            (["/N" if harness.WINDOWS else "-n", "T.DBF"], 12, failed + b"; the table was left unchanged" + end)]
        for args, expected_status, expected in cases:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    status, _, err = self.run_tool(*args, stdout=full)
                self.assertEqual((status, err), (expected_status, expected))
                self.assertEqual(self.get("T.DBF"), damaged)

    def test_reader_gone_is_a_failed_write(self):
        self.put("T.DBF", table(5))
        reader, writer = os.pipe()
        os.close(reader)
        try:
            status, _, err = self.run_tool("T.DBF", "/F", stdout=writer)
        finally:
            os.close(writer)
        self.assertEqual(status, 1 if harness.WINDOWS else 8)
        self.assertIn(b"input/output error", err)


if __name__ == "__main__":
    harness.main()
