#!/usr/bin/env python3
"""Times pandas reading a CSV file from disk into a data frame of strings, wall and processor
time and peak memory, as a yardstick for import_bench --measure on the same file.

    pandas_compare.py FILE
"""

import sys
import time

import pandas


def peak_resident_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024 / 1e6
    return 0.0


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: pandas_compare.py FILE")
    start = time.perf_counter()
    processor_start = time.process_time()
    frame = pandas.read_csv(sys.argv[1], dtype=str, keep_default_na=False)
    seconds = time.perf_counter() - start
    processor = time.process_time() - processor_start
    print(f"pandas: {len(frame)} rows in {seconds:.3f} s, processor {processor:.3f} s")
    # The process's own high-water mark: the maximum getrusage gives outlives exec, so it
    # would be the benchmark's own when that ran first.
    peak_mb = peak_resident_mb()
    print(f"pandas peak RSS {peak_mb:.1f} MB")
    print(f"seconds {seconds:.6f}")
    print(f"processor seconds {processor:.6f}")


if __name__ == "__main__":
    main()
