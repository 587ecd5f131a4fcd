"""Every outcome line the code can print stands in the man page's OUTPUT
section: scripts tell the outcomes apart by these lines, so none may go
undocumented. The lines are read from the sources: every problem's words in
the problem table, and every other text that reads as an outcome line. In the
words, %1, %2 and %3 stand for the numbers the page calls n, m and k, %0 for
the name the page calls name, and %5 for the system's words, which the page
calls reason."""
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def literals(text):
    """The string literals in C++ text; adjacent ones are one string, as to
    the compiler."""
    found = []
    for match in re.finditer(r'"(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*', text):
        found.append("".join(re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(0))))
    return found


def outcome_lines():
    lines = set()
    for name in sorted(os.listdir(os.path.join(ROOT, "app"))):
        if not name.endswith(".cpp"):
            continue
        with open(os.path.join(ROOT, "app", name)) as f:
            source = f.read()
        # The problem table's words; the question is no outcome line.
        for entry in re.finditer(r'\{(pb\w+),\s*((?:"(?:[^"\\]|\\.)*"\s*)+),', source):
            words = "".join(literals(entry.group(2)))
            if entry.group(1) != "pbMismatch" and words:
                lines.add(words)
        for text in literals(source):
            if text.startswith(("Cannot correct: ", "Cannot undo: ", "Not corrected: ", "Note: ")):
                lines.add(text)
            elif re.match(r"  (Ok, |Cannot open file|File read error)", text):
                lines.add(text.strip())
    return lines


def man_page_output():
    with open(os.path.join(ROOT, "docs", "hdrmend.1")) as f:
        page = f.read()
    section = page[page.index("\n.SH OUTPUT\n"):page.index("\n.SH EXIT STATUS\n")]
    section = re.sub(r"\\f[BIRP]", "", section)
    section = re.sub(r"^\.\S+ ?", "", section, flags=re.M)
    return " ".join(section.replace("\\-", "-").split())


class Outcomes(unittest.TestCase):
    def test_every_outcome_line_is_in_the_man_page(self):
        lines = outcome_lines()
        # The scan must find what it is for; a scan that finds nothing passes nothing.
        for known in ("Ok, error corrected", "Ok, no errors detected", "File write error",
                      "Cannot correct: the file does not look like a dBASE table",
                      "Note: %0 lists %1 shapes; the table holds %2 records", "Ok, correction undone",
                      "Cannot undo: the table's first 12 bytes are not those the correction wrote",
                      "Note: %0 keeps what the correction removed"):
            self.assertIn(known, lines)
        page = man_page_output()
        missing = []
        for line in sorted(lines):
            shown = line.replace("%0", "name").replace("%1", "n").replace("%2", "m").replace("%3", "k").replace("%4", "j")
            shown = shown.replace("%5", "reason")
            if shown not in page:
                missing.append(shown)
        self.assertEqual(missing, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
