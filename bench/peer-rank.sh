#!/bin/sh
# The peer of `keldora-cli rank DATE` for the benchmarks, with awk and sort: reads name.txt and
# date.txt (dates MM/DD/YYYY, as the benchmarks write them in C.UTF-8) from the current folder and
# prints every person whose date reads, best sum of the three percentages first, equal sums in list
# order. DATE is YYYY-MM-DD.
set -eu
awk -v main="$1" '
function days(yy, mm, dd,   era, yoe, doy) { # days since a fixed day, by the civil calendar
    yy -= mm <= 2; era = int(yy / 400); yoe = yy - era * 400
    doy = int((153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5) + dd - 1
    return era * 146097 + yoe * 365 + int(yoe / 4) - int(yoe / 100) + doy
}
function nearest(x) { return x < 0 ? -int(-x + 0.5) : int(x + 0.5) }
function pct(offset, cycle,   x, gap) {
    x = offset / cycle; gap = nearest(x) - x; if (gap < 0) gap = -gap
    return 100 - 2 * nearest(gap * 100)
}
BEGIN {
    RS = "\r\n"; split(main, ymd, "-"); base = days(ymd[1] + 0, ymd[2] + 0, ymd[3] + 0)
    while ((getline name < "name.txt") > 0) {
        if ((getline text < "date.txt") <= 0) break
        if (split(text, d, "/") != 3 || d[1] !~ /^[0-9]+$/ || d[2] !~ /^[0-9]+$/ || d[3] !~ /^[0-9]+$/) { n++; continue }
        off = days(d[3] + 0, d[1] + 0, d[2] + 0) - base
        p = pct(off, 23.69); e = pct(off, 28.43); i = pct(off, 33.16)
        printf "%d\t%d\t%s\t%d\t%d\t%d\t%d\t%.1f\n", p + e + i, n, name, off, p, e, i, (p + e + i) / 3
        n++
    }
}' | LC_ALL=C sort -t "$(printf '\t')" -k1,1nr -k2,2n
