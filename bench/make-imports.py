#!/usr/bin/env python3
# Files for the import benchmarks: COUNT people as vCards, CSV rows and calendar events, half of
# them born on one day (an address book's default date, a family's calendar), the other half
# spread over sixty years. Written into FOLDER as people-COUNT.vcf, .csv and .ics.
import sys


def main():
    count, folder = int(sys.argv[1]), sys.argv[2]
    people = []
    for i in range(count):
        if i % 2 == 0:
            year, month, day = 1980, 5, 5
        else:
            year, month, day = 1940 + i % 60, 1 + i % 12, 1 + i % 28
        people.append((f"Person {i} Ämberg", year, month, day))
    with open(f"{folder}/people-{count}.vcf", "w", encoding="utf-8", newline="") as f:
        for name, y, m, d in people:
            f.write(f"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:{name}\r\nBDAY:{y:04}-{m:02}-{d:02}\r\n"
                    "END:VCARD\r\n")
    with open(f"{folder}/people-{count}.csv", "w", encoding="utf-8", newline="") as f:
        f.write("Name,Birthday\r\n")
        for name, y, m, d in people:
            f.write(f"{name},{y:04}-{m:02}-{d:02}\r\n")
    with open(f"{folder}/people-{count}.ics", "w", encoding="utf-8", newline="") as f:
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//bench//EN\r\n")
        for i, (name, y, m, d) in enumerate(people):
            f.write(f"BEGIN:VEVENT\r\nUID:{i}@bench\r\nDTSTAMP:20240101T000000Z\r\n"
                    f"DTSTART;VALUE=DATE:{y:04}{m:02}{d:02}\r\nRRULE:FREQ=YEARLY\r\n"
                    f"SUMMARY:{name}\r\nEND:VEVENT\r\n")
        f.write("END:VCALENDAR\r\n")


main()
