// The executables allocate through jemalloc, which reads this setting when it starts.
// Reading a large datafile builds hundreds of megabytes of small values; backing the
// heap with transparent huge pages saves most of the page faults that would
// otherwise cost more than the parsing itself. Freed pages go back to the system on
// jemalloc's own thread: returned by whichever thread freed them, they stalled the main
// thread at the start of every parallel step that followed a large release.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,background_thread:true";
}
