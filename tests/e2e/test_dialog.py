"""Dialogs on a real terminal: the tool runs on a pseudo-terminal as its
controlling terminal, with standard output sent to a file, and the test answers
the dialog with keys. The console bytes in the file must not change."""
import os
import pty
import select
import signal
import time
import unittest

import harness
from harness import HEAD, USAGE, ToolCase, opened, report, table, OK_LINE


class Terminal:
    def __init__(self, case, args, env=None):
        self.out_path = case.path("stdout.bin")
        out = os.open(self.out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(case.dir)
                os.dup2(out, 1)
                os.environ.update({"TERM": "xterm", "LINES": "40", "COLUMNS": "100"})
                os.environ.update(env or {})
                os.execvp(harness.TOOL[0], harness.TOOL + list(args))
            finally:
                os._exit(127)
        os.close(out)
        self.pid, self.fd, self.screen = pid, fd, b""

    def wait_for(self, text, timeout=15):
        deadline = time.time() + timeout
        while text not in self.screen:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no %r on the terminal; saw %r" % (text, self.screen[-400:]))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    self.screen += os.read(self.fd, 4096)
                except OSError:
                    break

    def send(self, keys):
        os.write(self.fd, keys)

    def finish(self, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                os.close(self.fd)
                with open(self.out_path, "rb") as f:
                    return os.waitstatus_to_exitcode(status), f.read()
            try:
                if select.select([self.fd], [], [], 0.1)[0]:
                    self.screen += os.read(self.fd, 4096)
            except OSError:
                time.sleep(0.05)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the tool did not end; the terminal shows %r" % self.screen[-400:])


@unittest.skipIf(harness.WINDOWS, "terminal dialogs are the POSIX build's")
class Dialogs(ToolCase):
    def test_usage_dialog_closes_on_enter_and_escape(self):
        for key in (b"\r", b"\x1b"):
            with self.subTest(key=key):
                term = Terminal(self, [])
                term.wait_for(b"Information")
                term.wait_for(b"without warranty")
                term.send(key)
                self.assertEqual(term.finish(), (0, HEAD + USAGE))

    def test_success_dialog_after_the_report(self):
        self.put("T.DBF", table(4))
        term = Terminal(self, ["T.DBF"])
        term.wait_for(b"no errors detected")
        term.send(b"\r")
        status, out = term.finish()
        self.assertEqual(status, 0)
        self.assertEqual(out, HEAD + opened(b"T.DBF") + report(b"T.DBF", 4, 193, 72, 193 + 4 * 72 + 1) + OK_LINE)

    def test_repair_question(self):
        # (keys, repaired?) - Enter on the question as shown answers Yes.
        cases = [(b"\r", True), (b"y", True), (b"\t\r", False), (b"\x1b", False), (b"n", False),
                 (b"\x03", False)]
        for keys, repaired in cases:
            with self.subTest(keys=keys):
                damaged = table(5, records=7)
                self.put("T.DBF", damaged)
                term = Terminal(self, ["T.DBF"])
                term.wait_for(b"Correct this error?")
                term.wait_for(b"Warning")
                term.send(keys)
                if repaired:
                    term.wait_for(b"error corrected")
                    term.send(b"\r")
                status, out = term.finish()
                self.assertEqual(status, 0)
                mismatch = HEAD + opened(b"T.DBF") + report(
                    b"T.DBF", 5, 193, 72, len(damaged), error=b"7(+0 bytes)") + b"\r\n"
                if repaired:
                    self.assertEqual(out, mismatch + b"  Ok, error corrected\r\n\r\n")
                    self.assertEqual(self.get("T.DBF"), table(7))
                else:
                    self.assertEqual(out, mismatch + b"\r\n")
                    self.assertEqual(self.get("T.DBF"), damaged)

    def test_keys_typed_before_the_question_do_not_answer_it(self):
        damaged = table(5, records=7)
        self.put("T.DBF", damaged)
        term = Terminal(self, ["T.DBF"])
        term.send(b"\r\ry")          # typed ahead, while the tool is still starting
        term.wait_for(b"Correct this error?")
        term.send(b"\x1b")
        status, out = term.finish()
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n\r\n"), out[-60:])
        self.assertEqual(self.get("T.DBF"), damaged)

    def test_table_changed_while_the_question_waits_is_left_alone(self):
        # Another program appends a record after the check; a cut computed from
        # the old length would destroy it.
        damaged = table(5, records=7, tail=b"P" * 9)
        self.put("T.DBF", damaged)
        term = Terminal(self, ["T.DBF"])
        term.wait_for(b"Correct this error?")
        grown = damaged + b"R" * 72
        self.put("T.DBF", grown)
        term.send(b"y")
        term.wait_for(b"File changed since the check")
        term.send(b"\r")
        status, out = term.finish()
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith(b"(+8 bytes)\r\n\r\n\r\n  File changed since the check, nothing corrected\r\n"),
                        out[-120:])
        self.assertEqual(self.get("T.DBF"), grown)

    def test_no_usable_terminal_answers_at_once(self):
        # An unknown terminal type, and one that cannot place the cursor: the
        # dialog cannot be drawn, so the question counts as not answered Yes.
        for term_type in ("no-such-terminal", "dumb"):
            with self.subTest(term=term_type):
                damaged = table(5, records=7)
                self.put("T.DBF", damaged)
                term = Terminal(self, ["T.DBF"], env={"TERM": term_type})
                status, out = term.finish()
                self.assertEqual(status, 0)
                self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n\r\n"))
                self.assertEqual(self.get("T.DBF"), damaged)
                self.assertEqual(term.screen, b"")


if __name__ == "__main__":
    harness.main()
