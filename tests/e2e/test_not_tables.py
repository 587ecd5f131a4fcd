"""Files that are not tables are never changed. A large sample of the
machine's own text (Python sources, C headers, XML, Perl modules), each file
over 20 KB, taken in sorted order, every k-th of each kind: copies of them
are checked with /F, many to a run, the JSON line of each read, and every
copy must keep its bytes. The count of each outcome goes to standard error,
with the names of the files changed."""
import glob
import json
import os
import shutil
import sys

import harness
from harness import ToolCase

# (pattern, every k-th file). Under wine every run costs a process start and
# a command line holds far fewer names: a sample.
KINDS = [("/usr/lib/python3*/**/*.py", 1), ("/usr/include/**/*.h", 2), ("/usr/share/**/*.xml", 1),
         ("/usr/share/perl*/**/*.pm", 1), ("/usr/lib/*-linux-gnu/perl*/**/*.pm", 1)]
SAMPLE = 8 if harness.WINDOWS else 1
PER_RUN = 60 if harness.WINDOWS else 400
SMALLEST = 20 * 1024


def sample():
    """The files of each kind over 20 KB, sorted, every k-th; the same
    machine gives the same list."""
    chosen = []
    for pattern, k in KINDS:
        found = sorted(p for p in set(glob.glob(pattern, recursive=True))
                       if os.path.isfile(p) and not os.path.islink(p) and os.path.getsize(p) > SMALLEST)
        chosen += found[::k * SAMPLE]
    return chosen


class NotTables(ToolCase):
    def test_text_of_the_machine_is_never_changed(self):
        files = sample()
        if len(files) < 200 // SAMPLE:
            self.skipTest("fewer than %d text files over 20 KB on this machine" % (200 // SAMPLE))
        names = []
        for i, source in enumerate(files):
            name = "%04d%s" % (i, os.path.splitext(source)[1])
            shutil.copyfile(source, self.path(name))
            names.append(name)
        outcomes, changed, lines = {}, [], {}
        for at in range(0, len(names), PER_RUN):
            batch = names[at:at + PER_RUN]
            # (The names begin with digits: no switch can be taken for one.)
            status, out, err = self.run_tool("/J" if harness.WINDOWS else "--json", "/F", *batch, timeout=600)
            for line in out.decode("utf-8").splitlines():
                record = json.loads(line)
                if "name" in record:
                    lines[record["name"]] = record
        for name, source in zip(names, files):
            record = lines.get(name, {})
            outcome = record.get("outcome", "no JSON line")
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            with open(source, "rb") as f, open(self.path(name), "rb") as g:
                if f.read() != g.read() or outcome == "corrected":
                    changed.append("%s (%s)" % (source, outcome))
        sys.stderr.write("\n%d files that are not tables: %s; %d changed%s\n" % (
            len(files), ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items())), len(changed),
            "".join("\n  " + c for c in changed)))
        self.assertNotIn("no JSON line", outcomes)
        self.assertEqual(changed, [])


if __name__ == "__main__":
    harness.main()
