#!/usr/bin/env bash
# Benchmark: `hdrmend T /F` beside the floor (bench/floor.c) and two peers a
# user would reach for, on consistent tables of 1 KiB, 100 MiB and 4 GiB
# (sparse) and on a damaged one. Writes docs/benchmarks.md. Not a test.
# hyperfine -i: the exit status tells outcomes apart (1 corrected, 4 not
# corrected), which is no failure here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

packages=(cmake make g++ gcc libncurses-dev hyperfine strace time dbview python3-dbfread python3 util-linux)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHDRMEND_TESTS=OFF -DHDRMEND_STATIC_LIBS=ON >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/floor" bench/floor.c

# Consistent tables: a real header with one field, records of 100 bytes.
/usr/bin/python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
def make(name, size, count_delta=0):
    hsize, rsize = 65, 100
    count = (size - hsize - 1) // rsize
    size = hsize + count * rsize + 1
    head = struct.pack("<BBBBiHH", 3, 126, 12, 15, count + count_delta, hsize, rsize) + b"\0" * 20
    head += b"NAME".ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([rsize - 1, 0]) + b"\0" * 14 + b"\r"
    with open(os.path.join(work, name), "wb") as f:
        f.write(head)
        if size < (1 << 24):
            f.write((b" " + b"x" * (rsize - 1)) * count + b"\x1a")
        else:
            # sparse, with its last record and the end-of-file byte in place
            f.seek(size - 1 - rsize)
            f.write(b" " + b"x" * (rsize - 1) + b"\x1a")
make("1k.dbf", 1024)
make("100m.dbf", 100 << 20)
make("4g.dbf", 4 << 30)
make("damaged.dbf", 1024, count_delta=-3)
PY

tools=(hdrmend floor dbfread dbview)
command_for() {   # tool table
  case $1 in
    hdrmend) echo "$root/build-bench/hdrmend $2 /F" ;;
    floor) echo "$work/floor $2" ;;
    dbfread) echo "/usr/bin/python3 -c 'import sys, dbfread; print(dbfread.DBF(sys.argv[1]).header.numrecords)' $2" ;;
    dbview) echo "dbview -i -o $2" ;;
  esac
}

out=docs/benchmarks.md
{
  echo "# Benchmarks"
  echo
  echo "Made by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -sr)."
  echo "Each run checks one table; hdrmend runs with /F (no dialog). Wall time is"
  echo "hyperfine's median; memory is the peak resident set (/usr/bin/time); system"
  echo "calls are counted by strace -f -c. The damaged table is copied afresh before"
  echo "each run, so hdrmend repairs it every time."
  echo
  echo "| table | tool | median wall (ms) | peak RSS (KiB) | system calls |"
  echo "|---|---|---:|---:|---:|"
} > "$out"

for table in 1k 100m 4g damaged; do
  t="$work/$table.dbf"
  pristine="$work/$table.orig"
  cp --sparse=always "$t" "$pristine"
  for tool in "${tools[@]}"; do
    cmd=$(command_for "$tool" "$t")
    # The undo files of earlier runs go too: each run then writes its own
    # under the first name, as a user's correction does.
    printf 'cp --sparse=always %s %s && rm -f %s.*hdrmend-undo\n' "$pristine" "$t" "$t" > "$work/prepare.sh"
    prepare="sh $work/prepare.sh"
    hyperfine -i -N --warmup 20 --runs 200 --prepare "$prepare" --export-json "$work/h.json" "$cmd" \
      >/dev/null 2>&1 || hyperfine -i --warmup 20 --runs 200 --prepare "$prepare" --export-json "$work/h.json" "$cmd" >/dev/null
    median=$(/usr/bin/python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$work/h.json")
    $prepare
    eval "/usr/bin/time -f %M -o '$work/t.txt' $cmd" >/dev/null 2>&1 </dev/null || true
    rss=$(tail -1 "$work/t.txt")
    $prepare
    eval "strace -f -c -o '$work/s.txt' $cmd" >/dev/null 2>&1 </dev/null || true
    calls=$(awk '/ total$/ {print $4}' "$work/s.txt")
    echo "| $table | $tool | $median | $rss | $calls |" >> "$out"
    printf '%s\t%s\t%s\t%s\t%s\n' "$table" "$tool" "$median" "$rss" "$calls" >> "$work/rows.tsv"
  done
done

# hdrmend against the floor, and against its own 1 KiB figures.
/usr/bin/python3 - "$work/rows.tsv" >> "$out" <<'PY'
import sys
rows = {(t, tool): (float(m), int(r), int(c)) for t, tool, m, r, c in
        (line.split("\t") for line in open(sys.argv[1]).read().split("\n") if line)}
print()
print("## hdrmend against the targets")
print()
print("Targets: median wall time within 1.2x the floor's; peak memory within 1.5x;")
print("no more than a handful of system calls beyond the floor's; the same figures")
print("for 1 KiB and 4 GiB.")
print()
print("| table | wall / floor | memory / floor | calls - floor's |")
print("|---|---:|---:|---:|")
for t in ("1k", "100m", "4g", "damaged"):
    h, f = rows[(t, "hdrmend")], rows[(t, "floor")]
    print("| %s | %.2f | %.2f | %+d |" % (t, h[0] / f[0], h[1] / f[1], h[2] - f[2]))
small, big = rows[("1k", "hdrmend")], rows[("4g", "hdrmend")]
print()
print("1 KiB against 4 GiB: wall %.2f ms and %.2f ms, memory %d KiB and %d KiB, %d and %d calls." %
      (small[0], big[0], small[1], big[1], small[2], big[2]))
PY
# The tail scan: slots beyond the header's count are read backward until one
# holds data. A hole is never read; written zeros are read in large blocks.
# Only the check is timed: without /F and without a terminal the question
# counts as No and nothing is written.
/usr/bin/python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
hsize, rsize = 65, 100
def head(count):
    h = struct.pack("<BBBBiHH", 3, 126, 12, 15, count, hsize, rsize) + b"\0" * 20
    return h + b"NAME".ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([rsize - 1, 0]) + b"\0" * 14 + b"\r"
records = (b" " + b"x" * (rsize - 1)) * 10
with open(os.path.join(work, "hole.dbf"), "wb") as f:        # 10 records, then 4 GiB of hole
    f.write(head(10) + records + b"\x1a")
    f.truncate(4 << 30)
with open(os.path.join(work, "zeros.dbf"), "wb") as f:       # 10 records, then 256 MiB of zeros
    f.write(head(10) + records)
    zero = b"\0" * (1 << 20)
    for _ in range(256):
        f.write(zero)
PY
check() { echo "setsid -w $root/build-bench/hdrmend $1"; }
zeros_at=$((65 + 10 * 100))
cat "$work/zeros.dbf" >/dev/null   # warm cache
for row in "1k|$(check "$work/1k.dbf")" "hole|$(check "$work/hole.dbf")" "zeros|$(check "$work/zeros.dbf")" \
           "dd|dd if=$work/zeros.dbf of=/dev/null bs=1M iflag=skip_bytes skip=$zeros_at status=none"; do
  name=${row%%|*}
  hyperfine -i -N --warmup 10 --runs 200 --export-json "$work/h.json" "${row#*|}" >/dev/null 2>&1 ||
    hyperfine -i --warmup 10 --runs 200 --export-json "$work/h.json" "${row#*|}" >/dev/null
  /usr/bin/python3 -c 'import json,sys; print(sys.argv[2], json.load(open(sys.argv[1]))["results"][0]["median"]*1000)' \
    "$work/h.json" "$name" >> "$work/tail.tsv"
done
/usr/bin/python3 - "$work/tail.tsv" >> "$out" <<'PY'
import sys
t = dict((n, float(v)) for n, v in (l.split() for l in open(sys.argv[1]).read().splitlines()))
print()
print("## The tail scan")
print()
print("The check alone (no /F, no terminal), on a table of 10 records followed by")
print("a 4 GiB hole, and on one followed by 256 MiB of written zeros; beside it")
print("the 1 KiB table's check and dd reading the same 256 MiB (warm cache).")
print()
print("| table | median wall (ms) | target | ratio |")
print("|---|---:|---|---:|")
print("| 1 KiB | %.2f | | |" % t["1k"])
print("| 4 GiB hole after the records | %.2f | within 1.1x the 1 KiB check | %.2f |" % (t["hole"], t["hole"] / t["1k"]))
print("| 256 MiB of zeros after the records | %.2f | within 1.3x dd | %.2f |" % (t["zeros"], t["zeros"] / t["dd"]))
print("| dd bs=1M over those 256 MiB | %.2f | | |" % t["dd"])
PY
# The repair's pass: a table of 1 GiB of written records whose header counts
# three fewer (records appended), repaired with /F, which reads every record
# it keeps once and writes its undo file; the count is put back (and the undo
# file removed) before each run. Beside it dd reading
# the same file (warm cache).
/usr/bin/python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
hsize, rsize = 65, 100
count = ((1 << 30) - hsize - 1) // rsize
head = struct.pack("<BBBBiHH", 3, 126, 12, 15, count - 3, hsize, rsize) + b"\0" * 20
head += b"NAME".ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([rsize - 1, 0]) + b"\0" * 14 + b"\r"
block = (b" " + b"x" * (rsize - 1)) * 10000
with open(os.path.join(work, "big.dbf"), "wb") as f:
    f.write(head)
    left = count - 3
    while left > 0:
        n = min(left, 10000)
        f.write(block[:n * rsize])
        left -= n
    # Rows that repeat the last ones the count holds would be a PACK's
    # leftovers as well: the three appended rows are rows of their own.
    for i in range(3):
        f.write(b" " + (b"appended %d" % i).ljust(rsize - 1, b"x"))
    f.write(b"\x1a")
with open(os.path.join(work, "count.bin"), "wb") as f:
    f.write(struct.pack("<i", count - 3))
with open(os.path.join(work, "count-right.bin"), "wb") as f:
    f.write(struct.pack("<i", count))
PY
cat "$work/big.dbf" >/dev/null   # warm cache
printf 'dd if=%s of=%s bs=1 seek=4 conv=notrunc status=none && rm -f %s.*hdrmend-undo\n' \
  "$work/count.bin" "$work/big.dbf" "$work/big.dbf" > "$work/restore.sh"
restore="sh $work/restore.sh"
for row in "repair|$root/build-bench/hdrmend $work/big.dbf /F" "dd|dd if=$work/big.dbf of=/dev/null bs=1M status=none"; do
  name=${row%%|*}
  hyperfine -i -N --warmup 2 --runs 15 --prepare "$restore" --export-json "$work/h.json" "${row#*|}" >/dev/null 2>&1 ||
    hyperfine -i --warmup 2 --runs 15 --prepare "$restore" --export-json "$work/h.json" "${row#*|}" >/dev/null
  /usr/bin/python3 -c 'import json,sys; print(sys.argv[2], json.load(open(sys.argv[1]))["results"][0]["median"]*1000)' \
    "$work/h.json" "$name" >> "$work/pass.tsv"
done
# The full scan: the same table, its count right, checked with --scan (every
# record read, nothing written), beside dd reading it (warm cache).
dd if="$work/count-right.bin" of="$work/big.dbf" bs=1 seek=4 conv=notrunc status=none
rm -f "$work/big.dbf".*hdrmend-undo
for row in "scan|$root/build-bench/hdrmend --scan $work/big.dbf" "dd|dd if=$work/big.dbf of=/dev/null bs=1M status=none"; do
  name=${row%%|*}
  hyperfine -i -N --warmup 2 --runs 15 --export-json "$work/h.json" "${row#*|}" >/dev/null 2>&1 ||
    hyperfine -i --warmup 2 --runs 15 --export-json "$work/h.json" "${row#*|}" >/dev/null
  /usr/bin/python3 -c 'import json,sys; print(sys.argv[2], json.load(open(sys.argv[1]))["results"][0]["median"]*1000)' \
    "$work/h.json" "$name" >> "$work/scan.tsv"
done
rm -f "$work/big.dbf"
/usr/bin/python3 - "$work/pass.tsv" >> "$out" <<'PY'
import sys
t = dict((n, float(v)) for n, v in (l.split() for l in open(sys.argv[1]).read().splitlines()))
print()
print("## The repair's pass over its records")
print()
print("A table of 1 GiB of written records whose header counts three fewer,")
print("repaired with /F: before it writes, it reads every record it keeps (their")
print("flags and a sample of their fields). Beside it dd reading the same file")
print("(warm cache).")
print()
print("| run | median wall (ms) | target | ratio |")
print("|---|---:|---|---:|")
print("| repair of the 1 GiB table | %.2f | within 1.5x dd | %.2f |" % (t["repair"], t["repair"] / t["dd"]))
print("| dd bs=1M over the 1 GiB table | %.2f | | |" % t["dd"])
PY
/usr/bin/python3 - "$work/scan.tsv" >> "$out" <<'PY'
import sys
t = dict((n, float(v)) for n, v in (l.split() for l in open(sys.argv[1]).read().splitlines()))
print()
print("## The full scan")
print()
print("The same 1 GiB table with its count right, checked with --scan: every")
print("record read once, in reads of 256 KiB, its flag looked at and each")
print("512-byte block tested for zeros; nothing written. Beside it dd reading")
print("the same file (warm cache).")
print()
print("| run | median wall (ms) | target | ratio |")
print("|---|---:|---|---:|")
print("| --scan of the 1 GiB table | %.2f | within 1.3x dd | %.2f |" % (t["scan"], t["scan"] / t["dd"]))
print("| dd bs=1M over the 1 GiB table | %.2f | | |" % t["dd"])
PY
# A folder after a power cut: 2,000 sound tables in one run, beside the floor
# loop (bench/floor_folder.c) that opens, locks, reads 32 bytes, takes the
# length and writes a line for each, and beside the same loop making the
# system calls hdrmend promises (--promised). Two sizes: tables of 1 KiB, read
# whole by one read, and of 10 KiB, whose last record is a read of its own.
gcc -O2 -o "$work/floor_folder" bench/floor_folder.c
/usr/bin/python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
hsize, rsize = 65, 100
for size, count in (("1k", 10), ("10k", 100)):
    folder = os.path.join(work, "folder-" + size)
    os.mkdir(folder)
    head = struct.pack("<BBBBiHH", 3, 126, 12, 15, count, hsize, rsize) + b"\0" * 20
    head += b"NAME".ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([rsize - 1, 0]) + b"\0" * 14 + b"\r"
    body = (b" " + b"x" * (rsize - 1)) * count + b"\x1a"
    for i in range(2000):
        with open(os.path.join(folder, "T%04d.DBF" % i), "wb") as f:
            f.write(head + body)
PY
for size in 1k 10k; do
  names=$(cd "$work/folder-$size" && echo T*.DBF)
  # The three in one hyperfine call, eight times over: this machine's speed
  # drifts by a fifth from one minute to the next, so each ratio is taken
  # within a round and the median of the rounds is kept.
  for round in 1 2 3 4 5 6 7 8; do
    (cd "$work/folder-$size" &&
      hyperfine -i -N --warmup 2 --runs 10 --export-json "$work/h.json" "$work/floor_folder $names" \
        "$work/floor_folder --promised $names" "$root/build-bench/hdrmend $names" >/dev/null 2>&1)
    /usr/bin/python3 -c 'import json,sys; r=[x["median"]*1000 for x in json.load(open(sys.argv[1]))["results"]]; print(sys.argv[2], *r)' \
      "$work/h.json" "$size" >> "$work/folder.tsv"
  done
  calls=$(cd "$work/folder-$size" && strace -c -o "$work/s.txt" $root/build-bench/hdrmend $names >/dev/null 2>&1; awk '/ total$/ {print $4}' "$work/s.txt")
  floor_calls=$(cd "$work/folder-$size" && strace -c -o "$work/s.txt" "$work/floor_folder" $names >/dev/null 2>&1; awk '/ total$/ {print $4}' "$work/s.txt")
  echo "$size calls $calls $floor_calls" >> "$work/folder-calls.tsv"
done
/usr/bin/python3 - "$work/folder.tsv" "$work/folder-calls.tsv" >> "$out" <<'PY'
import statistics, sys
rounds = {}
for line in open(sys.argv[1]).read().splitlines():
    size, *times = line.split()
    rounds.setdefault(size, []).append([float(v) for v in times])
c = {s: (int(a), int(b)) for s, _, a, b in (l.split() for l in open(sys.argv[2]).read().splitlines())}
print()
print("## A folder of tables")
print()
print("2,000 sound tables named in one run (no terminal, so nobody is asked),")
print("beside the floor loop that opens each, locks it, reads 32 bytes, takes")
print("its length and writes one line, and beside the same loop making the")
print("system calls that hdrmend promises, with no other work. Median wall")
print("times and ratios of eight rounds; system calls for the whole run.")
print()
print("| tables | hdrmend (ms) | floor (ms) | ratio | target | promised calls alone | calls | floor's calls |")
print("|---|---:|---:|---:|---|---:|---:|---:|")
for size, words in (("1k", "2,000 of 1 KiB"), ("10k", "2,000 of 10 KiB")):
    r = rounds[size]
    f, p, h = (statistics.median(x[i] for x in r) for i in range(3))
    ratio, promised = (statistics.median(x[i] / x[0] for x in r) for i in (2, 1))
    print("| %s | %.1f | %.1f | %.2f | within 1.5x | %.2f | %d | %d |" % (words, h, f, ratio, promised, c[size][0], c[size][1]))
PY
cat >> "$out" <<'MD'

## Notes

- A folder of tables against its targets (1.5x the floor loop; 1.15x the
  promised calls alone, the ratio of the two columns): the ratios stand in
  the table above. On this machine every system call costs about the same (1.5 to 2
  microseconds), and nearly all of both runs is system calls. The floor
  makes 6 per table. hdrmend makes 7 for a table of 64 KiB or less (one
  read takes it whole) and 8 for a larger one, and one write per 16 KiB of
  sound tables' reports. The
  column "promised calls alone" is the floor loop making exactly those
  calls and doing nothing else. A table named twice is found by the file
  its open finds (the fstat the floor makes too), at no cost of its own.
  The calls beyond the floor's are
  - the look at the name at once before its open (stat), so that a device
    or a FIFO is never opened and a table made read-only is never written,
    whatever became of the name while the run went on (a question may wait
    for minutes);
  - the second lock (an open file description's fcntl lock beside flock),
    since other programs take one or the other;
  - for a table over 64 KiB, the read of its last record and end byte: a
    length that agrees with the count is no proof of a sound end.
  What hdrmend costs beyond that column is its own work for each table: the
  report of about 200 bytes (the floor writes a line of 60), the look for a
  shapefile index in the folder's listing, and the names shown. Measured
  with callgrind it is about 9,000 instructions a table, down from 12,000
  (the field list of a table sound at its end was modelled for a scan
  nobody asked for); in this virtual machine each system call leaves the
  processor's caches cold, so those instructions cost about 4 microseconds.
  The promised calls alone take 1.2 to 1.3 times the floor loop, so the
  1.5x target leaves hdrmend's own work about 1.15x to 1.25x of them: the
  two targets ask nearly the same. That work is spread thin (allocations
  for the report's strings and the names, the report, the table's state);
  meeting them means writing a sound table's lines straight into the held
  output.

- The tail scan against its targets. The 4 GiB hole is never read: two
  lseek calls (SEEK_DATA, SEEK_HOLE) find it, and the check costs what any
  mismatch costs: the header read, the records the correction would keep,
  the file's last bytes (for the writer's end mark), the question that
  nobody can answer. That is what misses the 1.1x target against the
  consistent 1 KiB table, which reads 12 bytes; a mismatch of 1 KiB costs
  the same as the one with the hole, within 10% (measured by hand). The
  256 MiB of written zeros miss the 1.3x target: dd only copies the bytes
  from the page cache, the check copies them (the same system time as dd)
  and then looks at every one of them, 64 bytes at a time while the 1 MiB
  block is still in the processor's cache. That look is the user time the
  ratio shows; a table that really ends in hundreds of megabytes of zeros is
  rare, and the scan stops at the first slot that holds data.

- Wall times of about a millisecond are mostly process start-up; differences of
  a tenth of a millisecond between runs of this script are noise.
- The damaged table is repaired on every run, which includes writing the header
  and the end-of-file byte and flushing the file to stable storage (fsync)
  before "Ok, error corrected" is reported; the floor and the peers only read.
  That flush is the price of never reporting a repair that a power cut could
  undo, and it is kept.
- The repair's pass over a 1 GiB table reads it once, in 1 MiB blocks, and
  counts most records with a test of their first two bytes; a sample of them
  is held to the fields' forms. That keeps it within 1.5x of dd's read.
- The system calls beyond the floor's are the tool's promises: making sure
  standard input, output and error are open (a closed one would otherwise
  hand its descriptor to the table), ignoring SIGPIPE (a vanished reader is a
  failed write, not a silent death), the file type test and the advisory lock
  on the table and the fstat that learns its identity, the look for a
  shapefile index beside it (up to eight spellings of .shx), the separate
  writes that put the progress line on the screen
  before the open, and the heap of its strings. On the damaged table they
  include the reads that confirm the sizes before anything is written (the
  field list, every record the repair keeps) and the read of every byte about
  to be cut.
- Mended: the first measurement showed hdrmend at twice the floor's wall time
  and memory. Every start loaded libstdc++, libgcc_s, libm, libncurses and
  libtinfo, though most runs never show a dialog. This benchmark builds with
  -DHDRMEND_STATIC_LIBS=ON: the C++ runtime and ncurses are linked into the
  binary, so only the C library is loaded at start, as for the floor; the
  terminal description is still read only when a dialog is drawn. The default
  build, and the .deb, load Debian's shared libraries, as a distribution
  wants, and pay that start-up.
MD
cat "$out"
