#!/usr/bin/env python3
# The peer of `keldora-cli rank DATE` for the benchmarks: what a short script does with the same
# lists. Reads name.txt and date.txt (dates MM/DD/YYYY, as the benchmarks write them in C.UTF-8)
# from the current folder and prints every person whose date reads, best sum of the three
# percentages first, equal sums in list order.
import datetime
import sys

CYCLES = (23.69, 28.43, 33.16)


def percentage(offset, length):
    x = offset / length
    return 100 - 2 * round(abs(round(x) - x) * 100)


def main():
    main_day = datetime.date.fromisoformat(sys.argv[1]).toordinal()
    with open("name.txt", encoding="utf-8", errors="surrogateescape", newline="") as f:
        names = f.read().split("\r\n")
    with open("date.txt", encoding="utf-8", errors="surrogateescape", newline="") as f:
        dates = f.read().split("\r\n")
    rows = []
    for position, (name, text) in enumerate(zip(names, dates)):
        try:
            month, day, year = (int(part) for part in text.split("/"))
            other = datetime.date(year, month, day).toordinal()
        except ValueError:
            continue
        offset = other - main_day
        percentages = [percentage(offset, length) for length in CYCLES]
        rows.append((-sum(percentages), position, name, offset, percentages))
    rows.sort(key=lambda row: (row[0], row[1]))
    out = sys.stdout
    for minus_sum, position, name, offset, (p, e, i) in rows:
        out.write(f"{position:>8}  {name:<40}  {offset:>7}  {p:>4}  {e:>4}  {i:>4}  {-minus_sum / 3:.1f}\n")


main()
