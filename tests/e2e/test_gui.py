"""The Windows message boxes on a real (virtual) display: Xvfb, driven with
xdotool. Escape on the question leaves the table untouched, Enter repairs it,
and Enter closes the usage box. A screenshot of the question is saved next to
the build as gui-question.png (an artefact, not part of the repository)."""
import os
import select
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import HEAD, USAGE, ToolCase, opened, report, table

# However busy the machine, a display or a box that has not come by then
# never will.
DISPLAY_TIMEOUT = 60
BOX_TIMEOUT = 120


def xdotool(display, *args, check=True, timeout=30):
    proc = subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and proc.returncode != 0:
        raise AssertionError("xdotool %s: %s" % (args, proc.stderr))
    return proc.stdout.decode()


def start_display():
    """Starts Xvfb on a display nobody else uses: Xvfb picks the first free
    number itself and writes it to a pipe once it takes connections, so that
    runs side by side never share one. Returns the process and the display
    once a client can talk to it."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write)
    deadline = time.monotonic() + DISPLAY_TIMEOUT
    number = b""
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read], [], [], left)[0]:
                raise AssertionError("Xvfb gave no display number within %d s" % DISPLAY_TIMEOUT)
            chunk = os.read(read, 16)
            if not chunk:
                raise AssertionError("Xvfb ended without a display (status %s)" % xvfb.poll())
            number += chunk
    except BaseException:
        xvfb.kill()
        xvfb.wait()
        raise
    finally:
        os.close(read)
    display = ":" + number.decode().strip()
    # The number comes once the server listens; a client's first request is
    # the proof that it answers.
    while xdotool(display, "getdisplaygeometry", check=False) == "":
        if time.monotonic() > deadline or xvfb.poll() is not None:
            xvfb.kill()
            xvfb.wait()
            raise AssertionError("display %s does not answer" % display)
        time.sleep(0.1)
    return xvfb, display


@unittest.skipIf(not harness.WINDOWS or not shutil.which("Xvfb") or not shutil.which("xdotool"),
                 "the Windows build's message boxes, under Xvfb")
class MessageBoxes(ToolCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.display = start_display()
        # A wine prefix of its own, started on the display: the suite's shared
        # one runs its desktop without any, and a box there is never seen.
        cls.prefix = tempfile.mkdtemp(prefix="hdrmend-wine-")
        cls.env = dict(os.environ, DISPLAY=cls.display, WINEPREFIX=cls.prefix)
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     env=cls.env)
        subprocess.run(["wineboot", "-i"], timeout=300, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=300, **quiet)   # the prefix's set-up has ended
        subprocess.run(["wineserver", "-p"], timeout=60, **quiet)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, timeout=60)
        shutil.rmtree(cls.prefix, ignore_errors=True)
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def start(self, *args):
        self.args, self.started_again = args, False
        return self.launch()

    def launch(self):
        self.out = open(self.path("stdout.bin"), "wb")
        proc = subprocess.Popen(harness.TOOL + list(self.args), cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=self.out, stderr=subprocess.DEVNULL, env=self.env,
                                start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.proc = proc
        return proc

    def find_window(self, caption):
        """The box, once mapped: only a mapped box takes the click. Asked
        again and again rather than with --sync, which gives up at the first
        window that vanishes while it walks the tree (the box just answered).
        A run that ended before its first box having written nothing at all
        was never started by wine (the tool writes its banner before any box):
        it is started once more. Any other end without the box fails at once."""
        deadline = time.monotonic() + BOX_TIMEOUT
        while True:
            found = xdotool(self.display, "search", "--onlyvisible", "--limit", "1", "--name", "^%s$" % caption,
                            check=False).split()
            if found:
                return found[0]
            ended = self.proc.poll()
            if ended is not None:
                self.out.flush()
                silent = os.path.getsize(self.path("stdout.bin")) == 0
                if silent and not self.started_again:
                    self.started_again = True
                    self.out.close()
                    self.launch()
                    deadline = time.monotonic() + BOX_TIMEOUT
                    continue
                raise AssertionError("the run ended with %d before a %s box: %r" %
                                     (ended, caption, self.get("stdout.bin")[-300:]))
            if time.monotonic() > deadline:
                raise AssertionError("no %s box within %d s" % (caption, BOX_TIMEOUT))
            time.sleep(0.1)

    def answer(self, caption, key, screenshot=None):
        """Waits for the box, gives it the keyboard with a click on its text
        (there is no window manager to do it), and sends the key."""
        window = self.find_window(caption)
        geometry = dict(line.split("=") for line in
                        xdotool(self.display, "getwindowgeometry", "--shell", window).split())
        xdotool(self.display, "mousemove", str(int(geometry["X"]) + 30), str(int(geometry["Y"]) + 30),
                "click", "1")
        if screenshot and shutil.which("import"):
            subprocess.run(["import", "-display", self.display, "-window", "root", screenshot], timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xdotool(self.display, "key", key)

    def finish(self):
        proc = self.proc
        try:
            status = proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
            self.out.close()
        return status, self.get("stdout.bin")

    def test_escape_declines_and_enter_repairs(self):
        damaged = table(5, records=7, tail=b" " + b"P" * 8)
        mismatch = HEAD + opened(b"T.DBF") + report(b"T.DBF", 5, 193, 72, len(damaged), error=b"7(+8 bytes)")
        self.put("T.DBF", damaged)
        self.start("T.DBF")
        shot = os.path.join(os.path.dirname(os.path.realpath(harness.TOOL[-1])), "gui-question.png")
        self.answer("Warning", "Escape", screenshot=shot)
        self.assertEqual(self.finish(), (0, mismatch + b"\r\n\r\n"))
        self.assertEqual(self.get("T.DBF"), damaged)

        self.start("T.DBF")
        self.answer("Warning", "Return")
        self.answer("Information", "Return")
        self.assertEqual(self.finish(), (0, mismatch + b"\r\n  Ok, error corrected\r\n\r\n" +
                                             harness.undo_note()))
        self.assertEqual(self.get("T.DBF"), table(7))

    def test_several_tables_ask_and_show_no_information_box(self):
        # Two tables or more: the console and the summary tell a sound table
        # and a correction done; only the questions open boxes. A box the run
        # did not expect would hold it up, and finish() would fail.
        tables = {"A.DBF": table(3), "D1.DBF": table(5, records=7), "D2.DBF": table(1, records=2),
                  "B.DBF": table(2)}
        for name, data in tables.items():
            self.put(name, data)
        self.start("A.DBF", "D1.DBF", "D2.DBF", "B.DBF")
        self.answer("Warning", "Return")
        self.answer("Warning", "Escape")
        status, out = self.finish()
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith(b"  Summary of 4 tables: 2 sound, 1 corrected, 1 not corrected\r\n"), out[-100:])
        self.assertEqual(out.count(b"  Ok, error corrected\r\n"), 1)
        self.assertEqual([self.get(n) for n in tables], [table(3), table(7), table(1, records=2), table(2)])

    def test_usage_box_closes_on_enter(self):
        self.start()
        self.answer("Information", "Return")
        self.assertEqual(self.finish(), (0, HEAD + USAGE))


if __name__ == "__main__":
    harness.main()
