#!/usr/bin/env python3
"""Times Python's csv module reading a CSV file from disk into lists, wall and processor
time, as a yardstick for import_bench --measure on the same file.

    csv_compare.py FILE
"""

import csv
import io
import sys
import time


def peak_resident_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024 / 1e6
    return 0.0


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: csv_compare.py FILE")
    start = time.perf_counter()
    processor_start = time.process_time()
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"))))
    seconds = time.perf_counter() - start
    processor = time.process_time() - processor_start
    mb = len(data) / 1e6
    print(f"python csv: {len(rows)} rows, {mb:.1f} MB read and parsed in {seconds:.3f} s "
          f"= {mb / seconds:.1f} MB/s, processor {processor:.3f} s")
    # The process's own high-water mark: the maximum getrusage gives outlives exec, so it
    # would be the benchmark's own when that ran first.
    peak_mb = peak_resident_mb()
    print(f"python peak RSS {peak_mb:.1f} MB")
    print(f"seconds {seconds:.6f}")
    print(f"processor seconds {processor:.6f}")


if __name__ == "__main__":
    main()
