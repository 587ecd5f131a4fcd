"""Writers' habits against the damage crashes do. Small tables are built in
the habits real writers have (text padded with blanks or with NULs, empty
numbers as blanks or as NULs, numbers left-aligned and NUL-padded as
spatialite writes them, binary fields, Visual FoxPro's backlink and null
flags, 0x1A as a record's last byte, deleted rows, one record, a count of 0
that the writer sets only when it closes the table, no end mark, records over
4 KiB), each with its ground truth: the records that were written whole.

Each is damaged as a crash leaves a table: whole records appended with the
count old; a record appended and torn after each of its bytes; a page lost,
zeros from a 512-byte boundary of the file (or from where the file ended) to
the end of the record being written; a PACK stopped before its end; and as
disks and copies do: a bit of the count flipped, bytes lost inside a record
(the records behind it moved: no correction mends that). hdrmend /F then
must hold to the invariants:
  - a record written whole is never cut;
  - a record whose end never reached the disk is never kept;
  - where it keeps the table as it was, a refusal says "Cannot correct:";
  - a correction leaves exactly the ground truth: the header's count of the
    whole records, their bytes, one end mark after them.
The tally (restored, refused, left, harmed) per habit and per damage goes
to standard error, and to habits-tally.txt beside the tool. A refusal is
never harm: where the bytes allow both readings it is the answer due.

Then the damage users met, by name, as small fixtures."""
import os
import random
import re
import struct
import subprocess
import sys

import harness
from harness import ToolCase

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "files")
# Under wine every run starts a process of its own: a sample of the copies.
SAMPLE = 11 if harness.WINDOWS else 1
CORRECTED = b"  Ok, error corrected\r\n"
REFUSED = b"  Cannot correct: "

VFP = 0x30
DATE = (120, 1, 2)
WORDS = ["ROME", "DAN", "ADA", "OSLO", "LIMA", "GRACE", "BERN", "KYIV", "ALAN", "TURIN", "EDSGER", "NIKLAUS",
         "BARBARA", "QUITO", "DONALD", "FRANCES", "BO", "AL", "NANTES", "ZURICH"]


class Habit:
    """A writer's habit: its fields ((name, type, length, decimals, nullable)),
    how it writes values, and what it leaves in the header and at the end."""

    def __init__(self, name, columns, seed, version=3, text_pad=b" ", null_text=b" ", numbers="right",
                 null_number=b" ", empties=0.0, end_mark=True, zero_count=False, deleted=(), base=5,
                 last_1a=None, long_text=False):
        self.name, self.columns, self.seed, self.version = name, columns, seed, version
        self.text_pad, self.null_text, self.numbers, self.null_number = text_pad, null_text, numbers, null_number
        self.empties, self.end_mark, self.zero_count, self.deleted = empties, end_mark, zero_count, deleted
        self.base, self.last_1a, self.long_text = base, last_1a, long_text
        self.rsize = 1 + sum(c[2] for c in columns)
        self.vfp = version == VFP
        self.hsize = 32 + 32 * len(columns) + 1 + (263 if self.vfp else 0)

    def spans(self):
        """(offset in the record, length) of each field."""
        at, spans = 1, []
        for c in self.columns:
            spans.append((at, c[2]))
            at += c[2]
        return spans

    def header(self, count):
        head = struct.pack("<BBBBiHH", self.version, *DATE, 0 if self.zero_count else count, self.hsize, self.rsize)
        head += b"\0" * 20
        at = 1
        for name, kind, length, decimals, nullable in self.columns:
            flags = 0x05 if kind == "0" else (0x02 if nullable else 0)
            place = struct.pack("<I", at) if self.vfp else b"\0" * 4
            head += (name.encode().ljust(11, b"\0")[:11] + kind.encode() + place + bytes([length, decimals, flags]) +
                     b"\0" * 13)
            at += length
        return head + b"\r" + (b"\0" * 263 if self.vfp else b"")

    def value(self, kind, length, decimals, v):
        if kind == "C":
            return (self.null_text * length if v is None else v.encode().ljust(length, self.text_pad)[:length])
        if kind == "N":
            if v is None:
                return self.null_number * length
            text = (b"%.*f" % (decimals, v)) if decimals else b"%d" % v
            return text.ljust(length, b"\0") if self.numbers == "left" else text.rjust(length)
        if kind == "D":
            return b" " * 8 if v is None else v.encode()
        if kind == "L":
            return b"?" if v is None else (b"T" if v else b"F")
        if kind == "I":
            return struct.pack("<i", v or 0)
        if kind == "B":
            return struct.pack("<d", v or 0.0)
        if kind == "Y":
            return struct.pack("<q", int(round((v or 0) * 10000)))
        if kind == "T":
            return struct.pack("<ii", *v) if v else b"\0" * 8
        if kind == "0":
            return bytes([v])
        raise ValueError(kind)

    def random_value(self, rng, kind, length, decimals):
        if kind == "C":
            if self.long_text:
                return " ".join(rng.choice(WORDS) for _ in range(rng.randrange(0, length // 12)))
            return rng.choice([w for w in WORDS if len(w) <= length])
        if kind == "N":
            digits = length - (decimals + 1 if decimals else 0) - 1
            top = 10 ** min(digits, 7)
            return rng.randrange(1, top) + (rng.randrange(100) / 100 if decimals else 0)
        if kind == "D":
            return "%04d%02d%02d" % (rng.randrange(1950, 2030), rng.randrange(1, 13), rng.randrange(1, 29))
        if kind == "L":
            return rng.random() < 0.5
        if kind == "I":
            return rng.randrange(-5000, 5000)
        if kind == "B":
            return rng.randrange(-10 ** 6, 10 ** 6) / 64
        if kind == "Y":
            return rng.randrange(0, 10 ** 6) / 100
        if kind == "T":
            return (2451545 + rng.randrange(9000), rng.randrange(86400000))
        raise ValueError(kind)

    def record(self, values, flag=b" "):
        """One record of `values` (None: empty or null); a last field of type
        I may be set to end in 0x1A, the null flags are computed."""
        nullable = [i for i, c in enumerate(self.columns) if c[4]]
        body = flag
        for i, ((_, kind, length, decimals, _), v) in enumerate(zip(self.columns, values)):
            if kind == "0":
                v = sum(1 << n for n, j in enumerate(nullable) if values[j] is None)
            body += self.value(kind, length, decimals, v)
        assert len(body) == self.rsize, (self.name, len(body), self.rsize)
        return body

    def rows(self, n, appended=False):
        """n rows of values. The first appended row is short: text a few
        letters long, empty numbers where the habit has them (its padding
        begins earlier than in any row before); where the habit sets it, its
        last byte is 0x1A."""
        rng = random.Random(self.seed * 1000 + (1 if appended else 0))
        rows = []
        for r in range(n):
            values = []
            for name, kind, length, decimals, nullable in self.columns:
                empty = (nullable or kind in "CND") and rng.random() < self.empties
                if appended and r == 0 and kind == "C":
                    values.append("DA")
                elif appended and r == 0 and kind in "ND" and self.empties:
                    values.append(None)
                elif empty and kind != "0":
                    values.append(None)
                else:
                    values.append(None if kind == "0" else self.random_value(rng, kind, length, decimals))
            if self.last_1a is not None and self.columns[-1][1] == "I" and (appended or r % 2 == self.last_1a):
                values[-1] = 0x1A000000 + r
            if self.last_1a is not None and self.columns[-1][1] == "0" and appended:
                # The null flags 0x1A: the second, fourth and fifth nullable fields null.
                nullable = [i for i, c in enumerate(self.columns) if c[4]]
                for n_, j in enumerate(nullable):
                    values[j] = None if n_ in (1, 3, 4) else (values[j] if values[j] is not None else
                                                             self.random_value(rng, *self.columns[j][1:4]))
            rows.append(values)
        return rows

    def body(self, n):
        """The header (count n, or 0 where the writer sets it at close) and
        n records, without an end mark."""
        return self.header(n) + b"".join(self.record(v, b"*" if i in self.deleted else b" ")
                                         for i, v in enumerate(self.rows(n)))

    def appended(self, k):
        return [self.record(v) for v in self.rows(k, appended=True)]


def column(name, kind, length, decimals=0, nullable=False):
    return (name, kind, length, decimals, nullable)


PLAIN = [column("NAME", "C", 12), column("QTY", "N", 6), column("PRICE", "N", 9, 2), column("BORN", "D", 8),
         column("OK", "L", 1)]
BINARY = [column("NAME", "C", 10), column("QTY", "I", 4), column("PRICE", "B", 8), column("COST", "Y", 8),
          column("STAMP", "T", 8)]
NULLS = [column("NAME", "C", 10, 0, True), column("CODE", "C", 6, 0, True), column("QTY", "I", 4, 0, True),
         column("PRICE", "B", 8, 0, True), column("COST", "Y", 8, 0, True), column("STAMP", "T", 8, 0, True),
         column("_NullFlags", "0", 1)]
WIDE = [column("T%02d" % i, "C", 250) for i in range(20)] + [column("QTY", "N", 10)]

HABITS = [
    Habit("text padded with blanks", PLAIN, 1),
    Habit("text padded with NULs", PLAIN, 2, text_pad=b"\0"),
    Habit("text padded with NULs, text last", [column("CODE", "C", 6), column("NAME", "C", 12),
                                               column("CITY", "C", 10)], 17, text_pad=b"\0"),
    Habit("empty numbers as blanks", PLAIN, 3, empties=0.3),
    Habit("empty numbers as NULs", PLAIN, 4, empties=0.3, null_number=b"\0"),
    # spatialite's .dumpdbf: numbers left-aligned and NUL-padded, a NULL
    # number all NULs, NULL text blanks.
    Habit("spatialite", [column("NAME", "C", 8), column("POP", "N", 18), column("AREA", "N", 19, 6),
                         column("CODE", "C", 4)], 5, numbers="left", null_number=b"\0", empties=0.3),
    Habit("binary fields", BINARY, 6, version=VFP),
    Habit("Visual FoxPro, null flags, no end mark", NULLS, 7, version=VFP, empties=0.2, end_mark=False, last_1a=0),
    Habit("0x1A as a record's last byte", [column("NAME", "C", 10), column("QTY", "I", 4)], 8, version=VFP,
          last_1a=0),
    Habit("0x1A as a record's last byte, no end mark", [column("NAME", "C", 10), column("QTY", "I", 4)], 9,
          version=VFP, last_1a=1, end_mark=False),
    Habit("deleted rows", PLAIN, 10, deleted=(1, 3)),
    Habit("one record", PLAIN, 11, base=1),
    # shapelib and pyshp write the count when they close the table, and the
    # end mark with it.
    Habit("count 0 until closed", PLAIN, 12, zero_count=True, end_mark=False),
    Habit("count 0 until closed, text padded with NULs", PLAIN, 13, zero_count=True, end_mark=False,
          text_pad=b"\0", null_number=b"\0", empties=0.3),
    Habit("no end mark", PLAIN, 14, end_mark=False),
    Habit("records over 4 KiB", WIDE, 15, long_text=True, base=3),
    Habit("records over 4 KiB, text padded with NULs", WIDE, 16, long_text=True, text_pad=b"\0", base=3),
    Habit("records over 4 KiB, count 0 until closed", WIDE, 18, long_text=True, base=3, zero_count=True,
          end_mark=False),
]


class Copy:
    """A damaged table and the ground truth: the records written whole, or
    None where no correction can give them back (records moved): the file
    must then stay as it is."""

    def __init__(self, damage, data, head, records):
        self.damage, self.data = damage, data
        self.count = len(records) if records is not None else None
        self.truth = None if records is None else \
            head[:4] + struct.pack("<i", self.count) + head[8:] + b"".join(records) + b"\x1a"


def tear_points(habit, cap=48):
    """After every byte of a short record; in a longer one the first and last
    bytes, each field's edges and bytes spread evenly, `cap` at most."""
    rsize = habit.rsize
    if rsize <= cap + 1:
        return list(range(1, rsize))
    points = set(range(1, 6)) | set(range(rsize - 5, rsize)) | {1 + i * (rsize - 2) // 15 for i in range(16)}
    for at, length in habit.spans():
        points |= {at, at + 1, at + length - 1}
    points = sorted(p for p in points if 0 < p < rsize)
    return points if len(points) <= cap else [points[i * len(points) // cap] for i in range(cap)]


def damaged_copies(habit):
    """Every damaged copy of the habit's table, with its ground truth."""
    n = habit.base
    body = habit.body(n)
    head, rsize = body[:habit.hsize], habit.rsize
    kept = [body[habit.hsize + i * rsize:habit.hsize + (i + 1) * rsize] for i in range(n)]
    end = b"\x1a" if habit.end_mark else b""
    # A bit of the count flipped (by the disk, or a program that went wrong):
    # every record is whole, none past its end.
    for bit in range(4):
        flipped = struct.unpack("<i", head[4:8])[0] ^ (1 << bit)
        yield Copy("count bit %d flipped" % bit, head[:4] + struct.pack("<i", flipped) + body[8:] + end, head, kept)
    # Bytes lost inside a record before the last (a bad sector, a botched
    # copy): every record behind it moved, which no new count mends. (Lost
    # inside the last record, they leave what a torn record leaves.)
    at = habit.hsize + ((n - 1) // 2) * rsize + rsize // 3
    for lost in sorted({1, rsize // 2, 44 % rsize or 1}) if n >= 2 else ():
        yield Copy("%d bytes lost in a record" % lost, body[:at] + body[at + lost:] + end, head, None)
    # Whole records appended, the count not raised, with and without the end
    # mark after them; for a count of 0, the table as the writer left it.
    extra = habit.appended(3)
    for k in range(0 if habit.zero_count else 1, 4):
        yield Copy("%d appended" % k, body + b"".join(extra[:k]), head, kept + extra[:k])
        yield Copy("%d appended, end mark" % k, body + b"".join(extra[:k]) + b"\x1a", head, kept + extra[:k])
    # An appended record torn after each of its bytes: the first (short), a
    # second (as the others) after one appended whole.
    for i, record in enumerate(extra[:2]):
        for k in tear_points(habit, 48 if i == 0 else 16):
            yield (Copy("torn at %d (appended record %d)" % (k, i + 1), body + b"".join(extra[:i]) + record[:k], head,
                        kept + extra[:i]))
    # A page lost: zeros from a 512-byte boundary to the end of the record
    # being written, records appended whole before it. And the record lost
    # from where the file ended before (its flag, where the writer put it
    # over the old end mark, in the old page that did reach the disk).
    many = habit.appended(max(4, 2 * 1024 // rsize + 3))
    start = len(body)
    bounds = [b for b in range((start // 512 + 1) * 512, start + len(many) * rsize, 512)]
    # In a record over 4 KiB, every boundary inside the first one appended.
    bounds = bounds[:6] if rsize < 512 else [b for b in bounds if b < start + rsize]
    for b in bounds:
        j = (b - start) // rsize
        record = many[j][:b - start - j * rsize] + b"\0" * (rsize - (b - start - j * rsize))
        if record == many[j]:
            continue        # the record's own NULs: nothing was lost
        yield Copy("page lost at %d (in appended record %d)" % (b - start - j * rsize, j + 1),
                   body + b"".join(many[:j]) + record, head, kept + many[:j])
    lost = (b" " if habit.end_mark else b"\0") + b"\0" * (rsize - 1)
    yield Copy("lost from the old end", body + lost, head, kept)
    # PACK stopped before its end: ten rows, three deleted and packed over the
    # first seven slots, the count 7 written, the old rows 7-9 left behind
    # with the old end. (A writer that sets the count only when it closes
    # the table never packs.)
    if n > 1 and not habit.zero_count:
        ten = habit.rows(10)
        for gone in ((1, 4, 6), (2, 5, 8)):
            old = [habit.record(v, b"*" if i in gone else b" ") for i, v in enumerate(ten)]
            packed = [habit.record(v) for i, v in enumerate(ten) if i not in gone]
            head7 = habit.header(7)
            yield Copy("PACK stopped (deleted %s)" % ",".join(map(str, gone)),
                       head7 + b"".join(packed) + b"".join(old[7:]) + end, head7, packed)


class Habits(ToolCase):
    def test_every_habit_under_every_damage(self):
        tally, harms, checked = {}, [], 0
        for habit in HABITS:
            for n, copy in enumerate(damaged_copies(habit)):
                if n % SAMPLE:
                    continue
                checked += 1
                self.put("T.DBF", copy.data)
                status, out, err = self.run_tool("T.DBF", "/F")
                after = self.get("T.DBF")
                outcome = self.judge(habit, copy, out, after)
                # A run that failed (a crash, a message on standard error)
                # hides whatever it would have done.
                if (status, err) != (harness.status_for(out), b""):
                    outcome = "harmed: the run failed (status %d, %r)" % (status, err[:200])
                kind = re.sub(r"\b\d+ ", "", copy.damage.split(" (")[0].split(" at ")[0])
                tally.setdefault((habit.name, kind), {}).setdefault(outcome.split(":")[0], 0)
                tally[(habit.name, kind)][outcome.split(":")[0]] += 1
                if outcome.startswith("harmed"):
                    last = [line for line in out.split(b"\r\n") if line and not line.startswith(b"  Note: ")]
                    harms.append("%s / %s: %s; %s" % (habit.name, copy.damage, outcome,
                                                     (last[-1] if last else b"").decode("latin-1").strip()))
        lines = ["%-46s %-26s %s" % (h, d, ", ".join("%d %s" % (c, o) for o, c in sorted(t.items())))
                 for (h, d), t in tally.items()]
        # Then per habit, per damage, and over all.
        for by, title in ((0, "habit"), (1, "damage")):
            sums = {}
            for key, t in tally.items():
                for o, c in t.items():
                    sums.setdefault(key[by], {}).setdefault(o, 0)
                    sums[key[by]][o] += c
            lines.append("per %s:" % title)
            lines += ["  %-44s %s" % (k, ", ".join("%d %s" % (c, o) for o, c in sorted(t.items())))
                      for k, t in sums.items()]
        totals = {}
        for t in tally.values():
            for o, c in t.items():
                totals[o] = totals.get(o, 0) + c
        lines.append("all: %d copies, %s" % (checked, ", ".join("%d %s" % (c, o) for o, c in sorted(totals.items()))))
        text = "\n".join(lines) + "\n"
        sys.stderr.write("\n" + text)
        with open(os.path.join(os.path.dirname(harness.TOOL[-1]), "habits-tally.txt"), "w") as f:
            f.write(text + "".join(h + "\n" for h in harms))
        self.assertGreater(checked, 800 // SAMPLE)
        self.assertEqual(harms, [], "\n%d copies harmed:\n%s" % (len(harms), "\n".join(harms[:60])))

    def test_the_faults_by_name(self):
        """The damage users met, each as small as it comes: (what, bytes,
        the table due, the outcomes allowed)."""
        either, stays = {"restored", "refused"}, {"refused", "left"}
        cases = []
        # A Python source is no table, whatever its first bytes read as.
        with open(os.path.join(os.path.dirname(subprocess.__file__), "subprocess.py"), "rb") as f:
            cases.append(("a Python source", f.read(), None, stays))
        # spatialite: the last record's numbers NULL (all NULs), the count
        # lowered by a flipped bit: that record is a record.
        spatialite = Habit("spatialite", [column("NAME", "C", 8), column("POP", "N", 18), column("AREA", "N", 14)],
                           5, numbers="left", null_number=b"\0")
        rows = [spatialite.record(v) for v in (("ROME", 2800000, 1285), ("OSLO", 709000, 454), ("DAN", None, None))]
        head = spatialite.header(3)
        cases.append(("spatialite, count lowered by a bit", head[:4] + struct.pack("<i", 2) + head[8:] +
                      b"".join(rows) + b"\x1a", head + b"".join(rows) + b"\x1a", either))
        # Text padded with NULs, one whole record appended, the count old.
        nuls = Habit("NULs", [column("NAME", "C", 12), column("CITY", "C", 12)], 1, text_pad=b"\0")
        rows = [nuls.record(v) for v in (("BARBARA", "ZURICH"), ("NIKLAUS", "NANTES"), ("EDSGER", "TURIN"))]
        more = nuls.record(("DAN", "ROME"))
        head = nuls.header(3)
        cases.append(("text padded with NULs, DAN ROME appended", head + b"".join(rows) + more,
                      head[:4] + struct.pack("<i", 4) + head[8:] + b"".join(rows) + more + b"\x1a", either))
        # Visual FoxPro: backlink, binary fields, null flags; one whole record
        # appended whose null flags are 0x1A, no end mark.
        vfp = next(h for h in HABITS if h.last_1a is not None and h.columns[-1][1] == "0")
        body, more = vfp.body(4), vfp.appended(1)[0]
        cases.append(("Visual FoxPro, null flags 0x1A appended, no end mark", body + more,
                      body[:4] + struct.pack("<i", 5) + body[8:] + more + b"\x1a", either))
        # Tables of the corpus whose last record ends in 0x1A, without their
        # end byte: the table whole, or the last record a byte short with
        # the end mark after it; never a cut.
        for name in ("DbfDataReader__test_fixtures_dbase_03_nullchar.dbf", "mapshaper__test_data_dbf_POLYGON.dbf"):
            with open(os.path.join(CORPUS, name), "rb") as f:
                table = f.read()
            count, hsize, rsize = struct.unpack("<iHH", table[4:12])
            whole = table[:hsize + count * rsize]
            cases.append((name + " without its end byte", whole, whole + b"\x1a", either))
        # One field C 19, records of 20; the header's record size 24, 28 or
        # 36 (bits flipped), its count 1; two records: no size the bytes confirm.
        for rsize in (24, 28, 36):
            head = struct.pack("<BBBBiHH", 3, *DATE, 1, 65, rsize) + b"\0" * 20 + b"NAME".ljust(11, b"\0") + b"C" + \
                b"\0" * 4 + bytes([19, 0]) + b"\0" * 14 + b"\r"
            cases.append(("record size %d for fields of 20" % rsize, head + b" " + b"ADA".ljust(19) + b" " +
                          b"ALAN".ljust(19) + b"\x1a", None, stays))
        # pyshp's count 0 (set at close): four whole records, then a fifth
        # whose fields after its name are zeros from a 512-byte boundary.
        pyshp = Habit("pyshp", [column("NAME", "C", 42), column("PLACE", "C", 12), column("QTY", "N", 5),
                                column("BORN", "D", 8), column("OK", "L", 1)], 3, zero_count=True, end_mark=False)
        body, more = pyshp.body(4), pyshp.appended(2)[1]
        assert len(body) + 43 == 512
        cases.append(("count 0, the fifth record's page lost", body + more[:43] + b"\0" * (pyshp.rsize - 43),
                      body[:4] + struct.pack("<i", 4) + body[8:] + b"\x1a", either))
        # PACK stopped: the copies of the generator hold the rest.
        # CodeBase's table1.dbf (eight records, no end byte), 44 bytes lost
        # inside a record before the last: the records behind it moved.
        with open(os.path.join(CORPUS, "CodeBase-for-DBF__CodeBaseServer2020_development_cblinux_table1.dbf"),
                  "rb") as f:
            table = f.read()
        count, hsize, rsize = struct.unpack("<iHH", table[4:12])
        for record in range(count - 1):
            for offset in (1, 22, 44, 66):
                at = hsize + record * rsize + offset
                cases.append(("table1.dbf, 44 bytes lost at %d of record %d" % (offset, record + 1),
                              table[:at] + table[at + 44:], None, stays))
        failed = []
        for what, data, due, allowed in cases:
            self.put("T.DBF", data)
            status, out, err = self.run_tool("T.DBF", "/F")
            after = self.get("T.DBF")
            outcome = ("refused" if REFUSED in out else "left") if after == data else \
                "restored" if after == due and CORRECTED in out else "changed"
            if (status, err) != (harness.status_for(out), b""):
                outcome = "the run failed (status %d, %r)" % (status, err[:200])
            if outcome not in allowed:
                last = [line for line in out.split(b"\r\n") if line and not line.startswith(b"  Note: ")]
                failed.append("%s: %s (%s)" % (what, outcome, (last[-1] if last else b"").decode("latin-1").strip()))
        self.assertEqual(failed, [], "\n" + "\n".join(failed))

    def judge(self, habit, copy, out, after):
        """restored, refused, left (untouched without a refusal: the table
        looks sound, as after a tear behind the flag alone) or harmed, with
        the harm: a whole record cut, a record never finished kept, or other
        bytes than the ground truth."""
        if after == copy.data:
            return "refused" if REFUSED in out else "left"
        if copy.truth is None:
            return "harmed: records that moved taken for a table"
        if after == copy.truth:
            return "restored" if CORRECTED in out else "harmed: restored, but the output says otherwise"
        count = struct.unpack("<i", after[4:8])[0] if len(after) >= 8 else -1
        whole = (len(after) - habit.hsize) // habit.rsize
        if count < copy.count or whole < copy.count:
            return "harmed: a record written whole cut (%d kept of %d)" % (min(count, whole), copy.count)
        if count > copy.count:
            return "harmed: a slot that holds no record written whole kept (%d kept of %d)" % (count, copy.count)
        return "harmed: changed, not into the ground truth"


if __name__ == "__main__":
    harness.main()
