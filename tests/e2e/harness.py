"""Runs the real hdrmend binary and builds small DBF tables for it.

Every suite takes the command that runs the tool as its arguments, so the same
cases run the native binary and, under wine, the Windows one:
    python3 test_run.py ./hdrmend
    python3 test_run.py wine ./hdrmend.exe
The tool is started in a new session, without a controlling terminal and with
no standard input, as CI runs it; the dialogs then cannot be shown.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

# Set before the suites define their classes, so that skip conditions can use them.
TOOL = [os.path.abspath(a) if os.path.exists(a) else a for a in sys.argv[1:]]
WINDOWS = bool(TOOL) and TOOL[-1].lower().endswith(".exe")
CRLF = b"\r\n"

# The banner, byte for byte, written out here independently of the code. Each
# build names itself; the Windows build keeps the original texts.
NAME_CELL = b" VX Hdrmend (Win version)      " if WINDOWS else b" VX Hdrmend (POSIX version)    "
COMMAND = b"hdrmend.exe" if WINDOWS else b"hdrmend"
BANNER = (
    b"\xda\xc4\xc4\xfe\xfe\xfe" + b"\xc4" * 70 + b"\xb7\r\n"
    b"\xb3" + NAME_CELL + b"\xb3 Version 1.02 \xb3 EMail: hdrmend@example.org \xba\r\n"
    b"\xb3 (C) hdrmend developers        \xb3     2026     \xb3 Web:   hdrmend.example.org \xba\r\n"
    b"\xd4" + b"\xcd" * 75 + b"\xbc\r\n"
)
HEAD = CRLF + BANNER
# How the build ends the lines of its own convention: standard error, --help.
TEXT_END = b"\r\n" if WINDOWS else b"\n"
USAGE = (b"  Usage :> " + COMMAND + b"  FileName.DBF  [/F]\r\n"
         b"  /F - optional parameter == fix errors without user confirmation\r\n")


def cannot_open(name, why=None, doing=b"open"):
    """Standard error's line for a table that could not be opened (or read);
    `why` the system's words, None where they are the platform's own to choose."""
    line = COMMAND + b": cannot " + doing + b" " + name + b": "
    return line + why + TEXT_END if why is not None else line


def check_cannot_open(case, err, names, doing=b"open"):
    """Standard error holds one reason line for each name, in order."""
    lines = err.split(TEXT_END)
    case.assertEqual(lines[-1], b"", err)
    case.assertEqual(len(lines) - 1, len(names), err)
    for line, name in zip(lines, names):
        # A name alone, or (what failed, name).
        prefix = cannot_open(name, doing=doing) if isinstance(name, bytes) else cannot_open(name[1], doing=name[0])
        case.assertTrue(line.startswith(prefix) and len(line) > len(prefix), err)


def header(count, hsize=193, rsize=72, version=3, date=(104, 11, 23)):
    return struct.pack("<BBBBiHH", version, date[0], date[1], date[2], count, hsize, rsize)


def fields(hsize, rsize):
    """The header after its first 32 bytes: field descriptors whose lengths add
    up to `rsize` (with the deletion flag) and a terminator that ends the
    header at `hsize` (with one padding byte where it is one byte longer).
    None where no such list fits."""
    n, gap = divmod(hsize - 33, 32) if hsize >= 33 else (-1, 0)
    if n < 0 or gap > 1 or not (n <= rsize - 1 <= 255 * n or (n == 0 and rsize == 1)):
        return None
    lengths = [(rsize - 1) // n + (1 if i < (rsize - 1) % n else 0) for i in range(n)] if n else []
    return b"".join((b"F%d" % i).ljust(11, b"\0") + b"C\0\0\0\0" + bytes([length, 0]) + b"\0" * 14
                    for i, length in enumerate(lengths)) + b"\r" + b"\0" * gap


def table(count, hsize=193, rsize=72, records=None, tail=b"\x1a", version=3, date=(104, 11, 23),
          length=None):
    """A table whose header says `count`, holding `records` whole records (default:
    `count`) of recognisable bytes, each with its deletion flag, then `tail`.
    Where the sizes allow, the header holds field descriptors that agree with
    them, as a real table's does. `length` cuts or pads the result."""
    records = count if records is None else records
    body = header(count, hsize, rsize, version, date)
    descriptors = fields(hsize, rsize)
    if descriptors is not None:
        body += b"\0" * 20 + descriptors
    else:
        body += bytes((i % 251) for i in range(max(hsize - 12, 0)))
    body += b"".join(b" " + bytes([0x41 + (r % 26)]) * (rsize - 1) for r in range(records) if rsize > 0)
    body += tail
    if length is not None:
        body = body[:length] + b"\0" * max(0, length - len(body))
    return body


def opened(path_shown):
    """The progress line of a successful open and read, with its empty line."""
    return b"  Open file : " + path_shown + b" .. Ok\r\n\r\n"


def report(name, count, hsize, rsize, size, date=b"23/11/2004", version=3, error=None):
    text = (b"  File : " + name + CRLF +
            b"  Type : %d\r\n" % version +
            b"  Last update : " + date + CRLF +
            b"  Record count: %d\r\n" % count +
            b"  Header size : %d\r\n" % hsize +
            b"  Record size : %d\r\n" % rsize +
            b"  File size   : %d\r\n" % size + CRLF)
    if error is not None:
        text += (b"  Error :\r\n"
                 b"  Number of the records specified in the header: %d\r\n" % count +
                 b"  Real number of the records: " + error + CRLF + CRLF)
    return text


OK_LINE = b"  Ok, no errors detected\r\n"
# The note after a corrected table's part: where its undo file stands.
UNDO_EXTENSION = ".hdrmend-undo"
UNDO_SWITCH = "/U" if WINDOWS else "--undo"


def undo_note(name=b"T.DBF", n=1):
    return (b"  Note: " + name + (b"" if n == 1 else b".%d" % n) + UNDO_EXTENSION.encode() +
            b" keeps what the correction removed\r\n")


# Where the question could not be asked (no terminal, as the suites run the tool).
NOT_ASKED = b"  Not corrected: nobody could be asked; use /F to correct without asking\r\n\r\n"

# The outcome lines of one table, as the man page lists them, and the exit
# status that goes with each on POSIX (fsck's bits). First match counts.
OUTCOME_STATUS = [
    (b"  File write error\r\n", 12), (b"  Truncate error\r\n", 12),
    (b"Cannot open file", 8), (b"File read error", 8),
    (b"  Ok, error corrected\r\n", 1), (b"  Ok, no errors detected\r\n", 0),
    (b"  Cannot correct: ", 4), (b"  Not corrected: ", 4), (b"  File changed since the check", 4),
]


def status(posix):
    """The exit status the build gives where POSIX gives `posix`: the Windows
    build keeps 0 for every outcome."""
    return 0 if WINDOWS else posix


def new_status(posix):
    """The exit status of a run with a switch the first versions had not (-n,
    --json, --undo, --no-undo; on Windows /N, /J, /U, /NOUNDO): fsck's in both
    builds, since no old batch file relies on its 0."""
    return posix


def status_for(out):
    """The exit status that goes with the output of a run over one table: 16
    for the usage, by its outcome line, else 4 (the question answered No)."""
    if b"  Open file : " not in out:
        return status(16 if out.endswith(USAGE) else 0)
    for line, bits in OUTCOME_STATUS:
        if line in out:
            return status(bits)
    return status(4)


# octave-io's dbfwrite (Debian packages octave and octave-io) flags every
# record 0x00 and ends its table right after the last record. Octave starts
# slowly: each suite writes its tables once and copies them. Neither the
# user's settings nor a history file take part.
OCTAVE = ["octave-cli", "--no-gui", "--norc", "--no-history", "-q"]


def octave_dbfwrite(name, columns, rows):
    """The command by which octave-io writes `rows` (tuples of texts, integers
    and truth values: C, N and L columns) to the table `name`."""
    cell = lambda v: ("true" if v else "false") if isinstance(v, bool) else \
        '"%s"' % v if isinstance(v, str) else "%d" % v
    data = ";".join(",".join(cell(v) for v in row) for row in rows)
    return OCTAVE + ["--eval", 'pkg load io; dbfwrite("%s", {%s;%s});' % (name, ",".join(map(cell, columns)), data)]


def octave_table(folder, name, columns, rows):
    """Writes the table with octave-io and returns its bytes. Octave may end
    with an error of its own after the table is written ("ignoring const
    execution_exception while preparing to exit"), so the file judges.
    Raises SkipTest where octave-cli or its io package is missing."""
    path = os.path.join(folder, name)
    if shutil.which("octave-cli"):
        subprocess.run(octave_dbfwrite(name, columns, rows), cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    if not os.path.exists(path):
        why = octave_missing()
        if why:
            raise unittest.SkipTest(why)
        raise AssertionError("octave-io wrote no table %s" % name)
    with open(path, "rb") as f:
        return f.read()


def octave_missing():
    """Why octave-io cannot write tables here, or None: octave-cli must be on
    PATH and its io package installed. Asked of octave only after a write
    failed: it starts slowly."""
    if not shutil.which("octave-cli"):
        return "needs octave-cli (Debian package octave)"
    proc = subprocess.run(OCTAVE + ["--eval", 'pkg load io; disp(exist("dbfwrite"))'], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
    return None if proc.stdout.split() == [b"2"] else "needs octave-io (Debian package octave-io)"


def dbfread_records(path, **options):
    """The records python3-dbfread reads, as lists of values. It reads only
    records flagged ' ' (and '*' as deleted ones): a table whose first record
    is flagged 0x00, as octave-io flags every record, is read under that flag
    by the reader's own loop. `options` go to dbfread.DBF."""
    import dbfread
    table = dbfread.DBF(path, **options)
    with open(path, "rb") as f:
        f.seek(table.header.headerlen)
        flagged_zero = f.read(1) == b"\0"
    return [list(r.values()) for r in (table._iter_records(b"\0") if flagged_zero else table)]


class ToolCase(unittest.TestCase):
    """Each test gets a scratch folder as the tool's current directory."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="hdrmend-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data):
        """A new table under name; the undo files of an earlier one go."""
        folder, base = os.path.split(self.path(name))
        for other in os.listdir(folder):
            if other.startswith(base + ".") and other.endswith(UNDO_EXTENSION):
                os.remove(os.path.join(folder, other))
        with open(self.path(name), "wb") as f:
            f.write(data)

    def clear_undo(self):
        """Removes the undo files that corrections left in the scratch folder."""
        for name in os.listdir(self.dir):
            if name.endswith(UNDO_EXTENSION):
                os.remove(self.path(name))

    def get(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_tool(self, *args, stdout=None, env=None, tool=None, timeout=60, cwd=None):
        """Runs the tool; returns its exit status, standard output and standard
        error. The output goes to files, not pipes: under wine, helper processes
        that the first run starts inherit the handles and would hold a pipe open."""
        result = self._run_once(args, stdout, env, tool, timeout, cwd)
        if WINDOWS and failed_to_run(result, args):
            # Not a result of the tool: it never ends with status 1 without its
            # line on standard error. Say so, and run once more with wine's own
            # diagnostics switched on; a second failure shows them in the log.
            sys.stderr.write("\nwine failed to run the tool (status %d, standard error %r); running it once "
                             "more with wine's error channels on\n" % (result[0], result[2]))
            # "-all" first: Debian's wine wrapper adds a hint of its own otherwise.
            result = self._run_once(args, stdout, dict(env or {}, WINEDEBUG="-all,err+all"), tool, timeout, cwd)
            sys.stderr.write("second run: status %d, wine's diagnostics:\n%s\n" % (
                result[0], result[2].decode("latin-1")))
            result = (result[0], result[1], WINE_CHANNEL.sub(b"", result[2]))
        return result

    def _run_once(self, args, stdout, env, tool, timeout, cwd):
        full_env = dict(os.environ)
        full_env.update(env or {})
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.run((tool or TOOL) + list(args), cwd=cwd or self.dir,
                                  stdin=subprocess.DEVNULL, stdout=out if stdout is None else stdout,
                                  stderr=err, env=full_env, start_new_session=True, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return proc.returncode, (out.read() if stdout is None else None), err.read()


# What wine itself writes to standard error: its debug channels and its loader.
WINE_CHANNEL = re.compile(rb"^(?:[0-9a-f]{4}:(?:err|fixme|warn|trace):.*|wine: .*|wineserver: .*)\r?\n", re.M)


# The Windows switches after which the exit status tells the outcomes apart.
NEW_SWITCHES = {"/N", "/J", "/U", "/NOUNDO"}


def failed_to_run(result, args=()):
    """A result the Windows build cannot produce: a message of wine's loader
    or server; in the first versions' forms, a status other than 0 with
    nothing on standard error (they end only with 0, or with 1 after its line
    there); in any form, a status other than 0 with nothing on standard output
    or error (every run writes its banner, its JSON or the line that says why
    it could not)."""
    status, out, err = result
    new_form = any(str(a).upper() in NEW_SWITCHES for a in args)
    silent = out == b"" and err == b""
    return (status != 0 and err == b"" and (not new_form or silent)) or \
        err.startswith((b"wine: ", b"wineserver: "))


def main():
    unittest.main(argv=[sys.argv[0]], verbosity=2)
