#!/usr/bin/env python3
# The peer of `keldora-cli import FILE`: a ten-line reader of the same vCard, CSV or calendar
# file that keeps each name and birth date once, the way a short script would.
import csv, sys
path = sys.argv[1]
with open(path, encoding="utf-8", newline="") as f:
    if path.endswith(".csv"):
        pairs = [(row[0], row[1]) for row in list(csv.reader(f))[1:]]
    else:
        name_key, date_key = ("FN:", "BDAY:") if path.endswith(".vcf") else ("SUMMARY:", "DTSTART;VALUE=DATE:")
        lines = f.read().split("\r\n")
        pairs = list(zip([l[len(name_key):] for l in lines if l.startswith(name_key)], [l[len(date_key):] for l in lines if l.startswith(date_key)]))
people = {(name.lower(), date): name for name, date in pairs}
print(len(people), "people")
