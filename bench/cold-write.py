#!/usr/bin/env python3
"""Writes a file's bytes into a new file and flushes it, right after the last copy was removed and
after a pause of some seconds, to show what fresh memory costs on this machine: a virtual machine
that hands freed memory back to its host (free page reporting) makes the next write into new
pages wait for the host. Usage: bench/cold-write.py FILE [PAUSE_SECONDS]"""
import os
import sys
import time

data = open(sys.argv[1], "rb").read()
pause = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
copy = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), ".cold-write-copy")
for wait in [0, 0, 0, pause, pause, pause]:
    time.sleep(wait)
    start = time.perf_counter()
    fd = os.open(copy, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, data)
    written = time.perf_counter()
    os.fsync(fd)
    os.close(fd)
    flushed = time.perf_counter()
    os.unlink(copy)
    print(f"after {wait:g} s: write {1000 * (written - start):.1f} ms, "
          f"flush {1000 * (flushed - written):.1f} ms")
