#pragma once

// fontconfig keeps what it parsed of the system's font configuration until the process
// ends, without a pointer the leak checker can see; the fuzzers that reach fonts would
// otherwise all end in the same report after their last input. Include in one file of a
// fuzzer only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
