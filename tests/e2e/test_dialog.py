"""Dialogs on a real terminal: the tool runs on a pseudo-terminal as its
controlling terminal, with standard output sent to a file, and the test answers
the dialog with keys. The console bytes in the file must not change."""
import fcntl
import json
import os
import select
import shlex
import shutil
import signal
import subprocess
import termios
import threading
import time
import unittest

import harness
from harness import HEAD, USAGE, ToolCase, opened, report, table, OK_LINE


class Terminal:
    """The tool on a pseudo-terminal of its own, as its controlling terminal.
    Standard output goes to a file, to a pipe (as to a pager), or to the
    terminal itself ("tty"). The test keeps the terminal's other side open, to
    see its modes after the tool has gone."""

    def __init__(self, case, args, env=None, stdout="file", shell=False, ignored=(), tool=None):
        tool = tool or harness.TOOL
        self.out_path = case.path("stdout.bin")
        self.pipe = None
        if stdout == "pipe":
            self.pipe, out = os.pipe()
        else:
            out = os.open(self.out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        master, slave = os.openpty()
        self.tty_name = os.ttyname(slave)
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                os.chdir(case.dir)
                os.dup2(slave, 0)
                os.dup2(slave if stdout == "tty" else out, 1)
                os.dup2(slave, 2)
                os.environ.update({"TERM": "xterm", "LINES": "40", "COLUMNS": "100"})
                os.environ.update(env or {})
                # As nohup leaves them: ignored across exec.
                for sig in ignored:
                    signal.signal(sig, signal.SIG_IGN)
                if shell:
                    # The shell leads the terminal's session and outlives the
                    # tool, so the terminal's modes can still be read after it.
                    script = '"$@"; s=$?; stty -a > stty.txt; exit $s'
                    os.execvp("sh", ["sh", "-c", script, "sh"] + tool + list(args))
                os.execvp(tool[0], tool + list(args))
            finally:
                os._exit(127)
        os.close(out)
        os.close(slave)
        self.pid, self.fd, self.screen, self.piped = pid, master, b"", b""

    def tool_pid(self):
        """The tool's own process: the shell's child, when a shell runs it."""
        deadline = time.time() + 15
        while time.time() < deadline:
            with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
            time.sleep(0.05)
        raise AssertionError("the shell started no tool")

    def wait_for(self, text, timeout=15, count=1):
        """Until text has been on the terminal count times."""
        deadline = time.time() + timeout
        while self.screen.count(text) < count:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no %r on the terminal; saw %r" % (text, self.screen[-400:]))
            # A pipe is read at once, as a pager reads it.
            ready, _, _ = select.select([self.fd] + ([self.pipe] if self.pipe is not None else []), [], [], left)
            if self.pipe in ready:
                self.piped += os.read(self.pipe, 65536)
            if self.fd in ready:
                try:
                    self.screen += os.read(self.fd, 4096)
                except OSError:
                    break

    def send(self, keys):
        os.write(self.fd, keys)

    def finish(self, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.pipe is not None and select.select([self.pipe], [], [], 0)[0]:
                self.piped += os.read(self.pipe, 65536)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                while select.select([self.fd], [], [], 0.05)[0]:
                    try:
                        chunk = os.read(self.fd, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    self.screen += chunk
                os.close(self.fd)
                if self.pipe is not None:
                    while True:
                        chunk = os.read(self.pipe, 65536)
                        if not chunk:
                            break
                        self.piped += chunk
                    os.close(self.pipe)
                    return os.waitstatus_to_exitcode(status), self.piped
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
                self.assertEqual(term.finish(), (16, HEAD + USAGE))

    def test_success_dialog_after_the_report(self):
        self.put("T.DBF", table(4))
        term = Terminal(self, ["T.DBF"])
        term.wait_for(b"no errors detected")
        term.send(b"\r")
        status, out = term.finish()
        self.assertEqual(status, 0)
        self.assertEqual(out, HEAD + opened(b"T.DBF") + report(b"T.DBF", 4, 193, 72, 193 + 4 * 72 + 1) + OK_LINE)

    def test_repair_question(self):
        # (standard output, keys, repaired?) - Enter on the question as shown
        # answers Yes. With standard output a pipe, as to less, Space and Enter
        # page there: the question opens on No, and Yes takes y or moving to it.
        cases = [("file", b"\r", True), ("file", b"y", True), ("file", b"\t\r", False), ("file", b"\x1b", False),
                 ("file", b"n", False),
                 ("pipe", b" ", False), ("pipe", b"\r", False), ("pipe", b"y", True), ("pipe", b"\t\r", True),
                 ("pipe", b"\x1b", False)]
        for stdout, keys, repaired in cases:
            with self.subTest(stdout=stdout, keys=keys):
                damaged = table(5, records=7)
                self.put("T.DBF", damaged)
                term = Terminal(self, ["T.DBF"], stdout=stdout)
                term.wait_for(b"Correct this error?")
                term.wait_for(b"Warning")
                term.send(keys)
                if repaired:
                    term.wait_for(b"error corrected")
                    term.send(b"\r")
                status, out = term.finish()
                self.assertEqual(status, 1 if repaired else 4)
                mismatch = HEAD + opened(b"T.DBF") + report(
                    b"T.DBF", 5, 193, 72, len(damaged), error=b"7(+0 bytes)") + b"\r\n"
                if repaired:
                    self.assertEqual(out, mismatch + b"  Ok, error corrected\r\n\r\n" + harness.undo_note())
                    self.assertEqual(self.get("T.DBF"), table(7))
                else:
                    self.assertEqual(out, mismatch + b"\r\n")
                    self.assertEqual(self.get("T.DBF"), damaged)

    def test_a_question_answered_no_is_declined_in_json(self):
        self.put("T.DBF", table(5, records=7))
        term = Terminal(self, ["--json", "T.DBF"])
        term.wait_for(b"Correct this error?")
        term.send(b"n")
        status, out = term.finish()
        self.assertEqual(status, 4)
        line = json.loads(out.split(b"\n")[0])
        self.assertEqual((line["outcome"], line["not_corrected"]), ("not corrected", "declined"))

    def test_several_tables_ask_and_tell_errors_only(self):
        # In a run of two tables or more the console and the summary tell what
        # went well: a sound table opens no dialog, a correction no notice
        # after it. The question stays, with All while tables are left; a
        # refusal still stops the run with its dialog.
        tables = {"A.DBF": table(4), "B.DBF": table(2), "R.DBF": table(3, rsize=0, records=0, length=300),
                  "D1.DBF": table(5, records=7), "D2.DBF": table(1, records=2), "D3.DBF": table(2, records=3)}
        for name, data in tables.items():
            self.put(name, data)
        term = Terminal(self, ["A.DBF", "B.DBF"])
        self.assertEqual(term.finish()[0], 0)
        self.assertNotIn(b"Information", term.screen)
        # (keys for each question in turn, whether All is offered at each, tables corrected)
        cases = [([b"a"], [True], ["D1.DBF", "D2.DBF", "D3.DBF"]),
                 ([b"n", b"y", b"y"], [True, True, False], ["D2.DBF", "D3.DBF"]),
                 # Each Tab draws the question again, with the focus moved.
                 ([b"\t\t\r"], [True, True, True], ["D1.DBF", "D2.DBF", "D3.DBF"]),
                 ([b"y", b"a"], [True, True], ["D1.DBF", "D2.DBF", "D3.DBF"])]
        order = ["A.DBF", "R.DBF", "D1.DBF", "D2.DBF", "D3.DBF"]
        for keys, offered, corrected in cases:
            with self.subTest(keys=keys):
                for name, data in tables.items():
                    self.put(name, data)
                term = Terminal(self, order)
                term.wait_for(b"Cannot correct: the file does not look like a dBASE table")
                term.wait_for(b"Error")
                term.send(b"\r")
                for n, key in enumerate(keys):
                    term.wait_for(b"Correct this error?", count=n + 1)
                    term.send(key)
                status, out = term.finish()
                self.assertNotIn(b"Information", term.screen)
                # Each question is drawn whole before it reads its answer.
                questions = term.screen.split(b"Correct this error?")[1:]
                self.assertEqual([b"ll >" in question for question in questions], offered)
                self.assertEqual(status, 1 | 4)   # corrected, and the refused table left
                for name in ("D1.DBF", "D2.DBF", "D3.DBF"):
                    count = {"D1.DBF": 7, "D2.DBF": 2, "D3.DBF": 3}[name]
                    self.assertEqual(self.get(name), table(count) if name in corrected else tables[name])
                said = out.count(b"  Ok, error corrected\r\n")
                self.assertEqual(said, len(corrected))

    def test_keys_typed_before_the_question_do_not_answer_it(self):
        damaged = table(5, records=7)
        self.put("T.DBF", damaged)
        term = Terminal(self, ["T.DBF"])
        term.send(b"\r\ry")          # typed ahead, while the tool is still starting
        term.wait_for(b"Correct this error?")
        term.send(b"\x1b")
        status, out = term.finish()
        self.assertEqual(status, 4)
        self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n\r\n"), out[-60:])
        self.assertEqual(self.get("T.DBF"), damaged)

    def test_table_changed_while_the_question_waits_is_left_alone(self):
        # Another program changes the table after the check: it appends a
        # record (a cut computed from the old length would destroy it), or it
        # writes a record into a slot of zeros that the check found empty.
        zero = b"\0" * 72
        with_zeros = table(5, records=7, tail=zero * 2 + b"\x1a")
        cases = [
            ("record appended", table(5, records=7, tail=b" " + b"P" * 8), lambda d: d + b"R" * 72, b"(+8 bytes)"),
            ("slot of zeros filled", with_zeros, lambda d: d[:-73] + b" " + b"R" * 71 + b"\x1a", b"(+144 bytes)"),
        ]
        for name, damaged, change, shown in cases:
            with self.subTest(name):
                self.put("T.DBF", damaged)
                term = Terminal(self, ["T.DBF"])
                term.wait_for(b"Correct this error?")
                changed = change(damaged)
                self.put("T.DBF", changed)
                term.send(b"y")
                term.wait_for(b"File changed since the check")
                term.send(b"\r")
                status, out = term.finish()
                self.assertEqual(status, 4)
                self.assertTrue(out.endswith(shown + b"\r\n\r\n\r\n  File changed since the check, nothing "
                                                     b"corrected\r\n"), out[-120:])
                self.assertEqual(self.get("T.DBF"), changed)

    def test_another_file_under_the_tables_name_is_left_alone(self):
        # While the question waits, a file is renamed onto the table's name:
        # same header, same length, a record changed past the first 64 KiB
        # (which the check keeps), so that only its identity tells it from the
        # table checked. The test build can also report another identity at
        # the open after the question.
        damaged = table(5, records=1000, tail=b" " + b"P" * 8)
        other = damaged[:193 + 990 * 72] + b" " + b"X" * 71 + damaged[193 + 991 * 72:]
        faults = os.path.join(os.path.dirname(harness.TOOL[-1]), "hdrmend-faults")
        cases = [("renamed onto its name", None, {}), ("another identity at the open", faults,
                                                        {"HDRMEND_FAULT": "identity@2=other"})]
        for name, tool, env in cases:
            if tool and not os.path.exists(tool):
                continue
            with self.subTest(name):
                self.put("T.DBF", damaged)
                # A second name for the table checked, to see it afterwards.
                if os.path.exists(self.path("CHECKED.DBF")):
                    os.unlink(self.path("CHECKED.DBF"))
                os.link(self.path("T.DBF"), self.path("CHECKED.DBF"))
                term = Terminal(self, ["T.DBF"], env=env, tool=harness.TOOL[:-1] + [tool] if tool else None)
                term.wait_for(b"Correct this error?")
                if not tool:
                    self.put("SWAP.DBF", other)
                    os.rename(self.path("SWAP.DBF"), self.path("T.DBF"))
                term.send(b"y")
                term.wait_for(b"File changed since the check")
                term.send(b"\r")
                status, out = term.finish()
                self.assertEqual(status, 4)
                self.assertTrue(out.endswith(b"1000(+8 bytes)\r\n\r\n\r\n  File changed since the check, nothing "
                                             b"corrected\r\n"), out[-120:])
                self.assertEqual(self.get("T.DBF"), damaged if tool else other)
                self.assertEqual(self.get("CHECKED.DBF"), damaged)

    def test_a_later_table_changed_while_a_question_waits_is_looked_at_anew(self):
        # Minutes may pass before a later table is opened. What its name
        # names then decides: a file a writer saved by renaming it onto
        # the name is checked as it stands, a table made read-only is not
        # written (root's open would succeed), and a FIFO put in its place is
        # never opened (its writer, waiting in its own open, stays asleep).
        damaged = table(5, records=7)
        fifo_writer = []

        def renamed():
            self.put("NEW.DBF", table(3))
            os.rename(self.path("NEW.DBF"), self.path("B.DBF"))

        def fifo():
            os.unlink(self.path("B.DBF"))
            os.mkfifo(self.path("B.DBF"))
            writer = threading.Thread(target=lambda: os.close(os.open(self.path("B.DBF"), os.O_WRONLY)),
                                      daemon=True)
            writer.start()
            fifo_writer.append(writer)

        def renamed_away():
            # A's file, checked, now stands under B's name, and A's name under
            # another file: B is opened as a file the run has seen, but the
            # name it was seen under no longer names it, as after a file
            # number freed and given again. It is checked, never passed over.
            os.unlink(self.path("B.DBF"))
            os.rename(self.path("A.DBF"), self.path("B.DBF"))
            self.put("A.DBF", table(3))

        # (what happens to B.DBF, B.DBF before, key for A's question, status,
        # the bytes B's part holds, B.DBF afterwards)
        cases = [("renamed onto", table(2), renamed, b"n", 4,
                  opened(b"B.DBF") + report(b"B.DBF", 3, 193, 72, len(table(3))) + OK_LINE, table(3)),
                 ("made read-only", damaged, lambda: os.chmod(self.path("B.DBF"), 0o444), b"a", 1 | 4,
                  opened(b"B.DBF") + report(b"B.DBF", 5, 193, 72, len(damaged), error=b"7(+0 bytes)"), damaged),
                 ("the table checked, renamed onto it", table(2), renamed_away, b"a", 1 | 4,
                  opened(b"B.DBF") + report(b"B.DBF", 5, 193, 72, len(damaged), error=b"7(+0 bytes)") +
                  b"\r\n  Ok, error corrected\r\n", table(7)),
                 ("a FIFO put in its place", table(2), fifo, b"n", 4 | 8,
                  b"  Open file : B.DBF ..   Cannot open file B.DBF\r\n", None)]
        for name, before, change, key, status, part, after in cases:
            with self.subTest(name):
                for file in ("A.DBF", "B.DBF"):
                    if os.path.lexists(self.path(file)):
                        os.unlink(self.path(file))
                self.put("A.DBF", damaged)
                self.put("B.DBF", before)
                term = Terminal(self, ["A.DBF", "B.DBF"])
                term.wait_for(b"Correct this error?")
                change()
                term.send(key)
                got, out = term.finish()
                self.assertEqual(got, status)
                self.assertIn(part, out)
                if after is not None:
                    self.assertEqual(self.get("B.DBF"), after)
                for writer in fifo_writer:
                    writer.join(0.5)
                    asleep = writer.is_alive()
                    os.close(os.open(self.path("B.DBF"), os.O_RDONLY | os.O_NONBLOCK))
                    writer.join(5)
                    self.assertTrue(asleep, "the FIFO was opened")
                fifo_writer.clear()

    def test_a_signal_while_the_dialog_is_up_restores_the_terminal(self):
        # The process ends by the signal itself (the shell shows 128 + n), the
        # terminal as it was before: canonical, echoing, signals on, CR mapped,
        # the cursor shown, and the table untouched. The terminal's interrupt
        # and quit characters, which the dialog's raw mode reads as keys, end
        # the run the same way, so that a shell loop over many tables stops.
        # (how, signal: sent to the tool, or typed)
        cases = [("kill", signal.SIGQUIT), ("kill", signal.SIGHUP), ("kill", signal.SIGUSR1),
                 ("kill", signal.SIGALRM), ("kill", signal.SIGTERM), ("kill", signal.SIGINT),
                 ("Ctrl-C", signal.SIGINT), ("Ctrl-\\", signal.SIGQUIT)]
        for how, sig in cases:
            with self.subTest(how=how, signal=sig.name):
                damaged = table(5, records=7)
                self.put("T.DBF", damaged)
                term = Terminal(self, ["T.DBF"], shell=True)
                tool = term.tool_pid()
                term.wait_for(b"Correct this error?")
                term.screen = b""
                if how == "kill":
                    os.kill(tool, sig)
                else:
                    term.send(b"\x03" if sig == signal.SIGINT else b"\x1c")
                status, out = term.finish()
                self.assertEqual(status, 128 + sig)
                with open(self.path("stty.txt")) as f:
                    modes = f.read().split()
                for mode in ("icanon", "echo", "isig", "icrnl"):
                    self.assertIn(mode, modes)
                self.assertIn(b"\x1b[?25h", term.screen)   # cursor shown
                self.assertIn(b"\x1b[?1l", term.screen)    # keypad transmit off
                self.assertEqual(self.get("T.DBF"), damaged)
                self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n"), out[-60:])

    def test_a_mode_another_program_set_meanwhile_stays(self):
        # A pager on the same terminal sets its own mode while the question
        # waits; closing the dialog must not put back the one it found.
        damaged = table(5, records=7)
        self.put("T.DBF", damaged)
        term = Terminal(self, ["T.DBF"], shell=True)
        term.wait_for(b"Correct this error?")
        other = os.open(term.tty_name, os.O_RDWR | os.O_NOCTTY)
        modes = termios.tcgetattr(other)
        modes[6][termios.VEOF] = b"\x02"
        termios.tcsetattr(other, termios.TCSANOW, modes)
        os.close(other)
        term.send(b"\x1b")
        status, out = term.finish()
        self.assertEqual(status, 4)
        with open(self.path("stty.txt")) as f:
            self.assertIn("eof = ^B", f.read())
        self.assertEqual(self.get("T.DBF"), damaged)

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        # Under nohup, a hangup while the question waits changes nothing: the
        # question is still there, and Escape still answers it.
        damaged = table(5, records=7)
        self.put("T.DBF", damaged)
        term = Terminal(self, ["T.DBF"], shell=True, ignored=(signal.SIGHUP,))
        tool = term.tool_pid()
        term.wait_for(b"Correct this error?")
        os.kill(tool, signal.SIGHUP)
        time.sleep(0.5)
        self.assertEqual(os.waitpid(term.pid, os.WNOHANG), (0, 0), "the tool ended on a hangup it was to ignore")
        os.kill(tool, 0)
        term.send(b"\x1b")
        status, out = term.finish()
        self.assertEqual(status, 4)
        self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n\r\n"), out[-60:])
        self.assertEqual(self.get("T.DBF"), damaged)

    def test_banner_on_a_terminal(self):
        # A UTF-8 terminal gets the box as UTF-8; any other locale the bytes
        # of code page 437; a file or a pipe always gets those bytes.
        box = "\u250c\u2500\u2500\u25a0\u25a0\u25a0".encode() + "\u2500".encode() * 70 + "\u2556".encode()
        for lang, top in (("C.UTF-8", box), ("C", b"\xda\xc4\xc4\xfe\xfe\xfe" + b"\xc4" * 70 + b"\xb7")):
            with self.subTest(lang=lang):
                self.put("T.DBF", table(2))
                term = Terminal(self, ["T.DBF", "/F"], env={"LANG": lang, "LC_ALL": lang}, stdout="tty")
                status, _ = term.finish()
                self.assertEqual(status, 0)
                self.assertTrue(term.screen.startswith(b"\r\r\n" + top + b"\r\r\n"), term.screen[:100])
                self.assertIn(b"  Ok, no errors detected", term.screen)

    def test_no_usable_terminal_answers_at_once(self):
        # An unknown terminal type, and one that cannot place the cursor: the
        # dialog cannot be drawn, so the question counts as not answered Yes.
        for term_type in ("no-such-terminal", "dumb"):
            with self.subTest(term=term_type):
                damaged = table(5, records=7)
                self.put("T.DBF", damaged)
                term = Terminal(self, ["T.DBF"], env={"TERM": term_type})
                status, out = term.finish()
                self.assertEqual(status, 4)
                self.assertTrue(out.endswith(b"(+0 bytes)\r\n\r\n\r\n" + harness.NOT_ASKED), out[-120:])
                self.assertEqual(self.get("T.DBF"), damaged)
                self.assertEqual(term.screen, b"")


@unittest.skipIf(harness.WINDOWS or not shutil.which("tmux"), "the terminal dialog inside tmux")
class InsideTmux(ToolCase):
    """The dialog inside tmux, as a user meets it: with a shell, a pager and
    job control on the same terminal. Every wait polls the screen with a
    bound."""

    def setUp(self):
        super().setUp()
        # A server of its own for each test, kept up by a session that holds
        # it: tmux ends when its last session ends, and a session started
        # while it goes down never comes up.
        self.socket = "hdrmend-%d-%s" % (os.getpid(), self._testMethodName[5:25])
        self.addCleanup(lambda: self.tmux("kill-server"))
        self.start("sleep 600", "hold")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30,
                              env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))

    def start(self, command, session="main"):
        started = self.tmux("new-session", "-d", "-s", session, "-x", "100", "-y", "40", "-c", self.dir,
                            "LANG=C.UTF-8 LC_ALL=C.UTF-8 " + command)
        self.assertEqual(started.returncode, 0, started.stderr)

    def screen(self, session="main"):
        return self.tmux("capture-pane", "-p", "-t", session).stdout.decode("utf-8", "replace")

    def wait_until(self, shows, session="main", timeout=15):
        """Until the screen satisfies shows (a text on it, or a test of it)."""
        test = shows if callable(shows) else (lambda screen: shows in screen)
        deadline, screen = time.time() + timeout, self.screen(session)
        while not test(screen):
            self.assertLess(time.time(), deadline, "waited for %r; the screen shows:\n%s" % (shows, screen))
            time.sleep(0.05)
            screen = self.screen(session)
        return screen

    def command(self, *args):
        return " ".join(shlex.quote(a) for a in harness.TOOL + list(args))

    def test_frame_and_name_in_a_utf8_locale(self):
        # tmux ignores the terminal's line-drawing set in a UTF-8 locale: the
        # frame must be drawn with the box characters themselves, and a file
        # name's characters show as typed.
        name = "T\u00ebst\u8868.DBF"
        self.put(name, table(5, records=7))
        self.start("%s > out.bin; sleep 60" % self.command(name))
        screen = self.wait_until("Correct this error?")
        for corner in ("\u250c", "\u2510", "\u2514", "\u2518", "\u2502", "\u2500"):
            self.assertIn(corner, screen)
        self.assertNotIn("lqq", screen)
        self.assertIn("File : " + name, screen)
        self.tmux("send-keys", "Escape")
        deadline = time.time() + 15
        while not self.get("out.bin").endswith(b"\r\n\r\n\r\n\r\n"):
            self.assertLess(time.time(), deadline)
            time.sleep(0.1)
        self.assertEqual(self.get(name), table(5, records=7))

    @unittest.skipIf(not shutil.which("less"), "needs less")
    def test_a_pager_after_the_question_every_time(self):
        # The pager starts together with the tool and shares its terminal, so
        # the two set their terminal modes in an order that varies from run to
        # run. Whatever the order, after Escape the pager shows the report and
        # ends on q, and leaves the terminal as the shell had it; with its own
        # screen (plain less) and on the shell's screen (less -X).
        damaged = table(5, records=7)
        for round_ in range(24):
            options = "-X" if round_ % 2 else ""
            with self.subTest(round=round_, less=options):
                self.put("T.DBF", damaged)
                session = "r%d" % round_
                self.start("env LESS=%s LESSHISTFILE=- sh -c '%s | less; stty -a > stty.txt; echo DONE; sleep 60'"
                           % (options, self.command("T.DBF")), session)
                self.wait_until("Correct this error?", session)
                self.tmux("send-keys", "-t", session, "Escape")
                self.wait_until(lambda s: "Correct this error?" not in s and "Real number of the records: 7" in s
                                and "(END)" in s, session)
                self.tmux("send-keys", "-t", session, "q")
                self.wait_until("DONE", session)
                with open(self.path("stty.txt")) as f:
                    modes = f.read().split()
                for mode in ("icanon", "echo", "isig", "icrnl"):
                    self.assertIn(mode, modes)
                self.assertEqual(self.get("T.DBF"), damaged)
                self.tmux("kill-session", "-t", session)

    @unittest.skipIf(not shutil.which("dash"), "needs a shell with job control")
    def test_ctrl_z_suspends_and_fg_draws_the_question_again(self):
        # Ctrl-Z at the question stops the run as the terminal's suspend key
        # does: the shell's prompt comes back on a terminal in the shell's
        # mode; after fg the question is drawn again and still answers.
        # (answer after fg, repaired?)
        stty = "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e isig -e icrnl | sort | tr '\\n' ' '; echo MODES"
        for keys, repaired in (("y", True), ("Escape", False)):
            with self.subTest(answer=keys):
                damaged = table(5, records=7)
                self.put("T.DBF", damaged)
                session = "answer-" + keys
                self.start("env PS1='PROMPT$ ' dash -i", session)
                self.tmux("send-keys", "-t", session, "%s > out.bin" % self.command("T.DBF"), "Enter")
                self.wait_until("Correct this error?", session)
                self.tmux("send-keys", "-t", session, "C-z")
                self.wait_until(lambda s: "Stopped" in s and s.rstrip().endswith("PROMPT$"), session)
                self.tmux("send-keys", "-t", session, stty, "Enter")
                screen = self.wait_until("\necho icanon icrnl isig MODES", session)
                self.assertNotIn("Correct this error?", screen)
                self.tmux("send-keys", "-t", session, "clear; fg", "Enter")
                self.wait_until("Correct this error?", session)
                self.tmux("send-keys", "-t", session, keys)
                if repaired:
                    self.wait_until("error corrected", session)
                    self.tmux("send-keys", "-t", session, "Enter")
                self.wait_until(lambda s: "Correct this error?" not in s and "corrected" not in s and
                                s.rstrip().endswith("PROMPT$"), session)
                mismatch = HEAD + opened(b"T.DBF") + report(
                    b"T.DBF", 5, 193, 72, len(damaged), error=b"7(+0 bytes)") + b"\r\n"
                tail = b"  Ok, error corrected\r\n\r\n" + harness.undo_note() if repaired else b"\r\n"
                self.assertEqual(self.get("out.bin"), mismatch + tail)
                self.assertEqual(self.get("T.DBF"), table(7) if repaired else damaged)
                self.tmux("kill-session", "-t", session)


if __name__ == "__main__":
    harness.main()
