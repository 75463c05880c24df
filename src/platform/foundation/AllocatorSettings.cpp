// The executables allocate through jemalloc, which reads this setting when it starts.
//
// jemalloc's own defaults, spelled out. Timed with scripts/bench-compare, three alternated
// pairs at a load of 9 to 26 on 8 cores, medians against these defaults:
// - forced huge pages with the background purging thread ("thp:always,
//   metadata_thp:auto,background_thread:true") had the kernel zero fresh huge pages: the
//   CSV import of 100,000 rows read and decoded in 463 ms instead of 108, parsed and added
//   in 667 ms instead of 575, and mail import in plain text took 1.13 s instead of 0.91.
//   Opening 100,000 records gained (1.42 s against 2.07) and peak memory with them open
//   grew from 1.24 to 1.31 x the file. Over every benchmark (load 6 to 14) they also gave
//   the syncs' saves (local beside its write-back 1.06 s against 1.61, WiFi 0.67 against
//   1.44) and cost the CSV export (696 ms against 291), the binary property list's read
//   (2.14 s against 1.13), the WiFi sync's temporary write (2.11 s against 0.59) and
//   twice the peak memory of label printing. No setting may cost a command that much to
//   help another.
// - the background thread alone helped Remove Duplicate Records (456 ms against 590) but
//   not Merge Datafiles (1.47 s against 1.39, 3.06 against 2.75) nor find (134 ms against
//   104): Remove Duplicate Records turns it on for itself (BackgroundPurging), 602 ms
//   against 842 idle, 1.00 s against 1.18 beside eight niced busy processes.
// Runs of one and the same setting differed by up to 20% at these loads; no other figure
// moved beyond that.
// Huge pages for one kind of block only, each against these defaults (three pairs, load 2
// to 5): still neither kind wins everywhere, so neither is asked for.
// - for the blocks of 8 MB and more (their own arena, its memory madvised) the CSV file's
//   read went from 108 to 366 ms, the binary property list's write of 100,000 records from
//   2.49 to 4.42 s, the WiFi sync's temporary write from 0.98 to 1.79 s and printing every
//   record from 2.98 to 3.95 s; select, sort and find did not move.
// - for all the others (forced huge pages, the large blocks' arena madvised against them)
//   select and sort took 0.80 to 0.90 x, opening 200,000 records 0.76 x and the CSV import
//   0.70 x, but the property lists' reads of 100,000 records took 2.2 to 2.4 x, the WiFi
//   sync's temporary write 1.15 s instead of 0.29, plain-text mail import 1.74 x and label
//   printing 1.35 to 1.69 x its peak memory.
// - for what opening a datafile allocates only (arenas of their own, bound to its threads
//   while it reads) the open itself took 1.24 to 1.45 x and select, sort and find did not
//   gain: on this kernel (huge pages on request, defragmented on request) the faults that
//   fill a huge page wait for it to be assembled.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:default,metadata_thp:disabled,background_thread:false";
}
