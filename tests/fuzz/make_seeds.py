"""Writes one fuzzer seed per table of tests/corpus: its 12 header bytes, its
length, a flags byte (the switch, the answer to the question, the table layout)
and how many bytes at the end are zeros."""
import csv
import os
import struct
import sys

corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rows = csv.DictReader(open(os.path.join(corpus, "MANIFEST.tsv"), newline=""), delimiter="\t")
for n, row in enumerate(rows):
    with open(os.path.join(corpus, "files", row["file"]), "rb") as f:
        head = f.read(12).ljust(12, b"\0")
    with open(os.path.join(out, "seed-%03d" % n), "wb") as f:
        # Every other seed lays the bytes after the prefix out as a table.
        f.write(head + struct.pack("<I", int(row["size"])) + bytes([n % 6 | (n % 2) << 7]) +
                struct.pack("<H", (n * 97) % 700))
