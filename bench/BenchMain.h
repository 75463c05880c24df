#pragma once

#include <QString>

#include <optional>

// Every benchmark program starts in the shared main of BenchMain.cpp: it allocates
// through jemalloc with the program's settings, makes the Qt application the benchmark
// needs (none, QGuiApplication or QApplication, on the offscreen platform) and then
// hands over to the benchmark's runBenchmark.
//
// A benchmark measured by Google Benchmark registers its cases and runs them with
// runRegisteredBenchmarks; the others time their steps and print the figures.
int runBenchmark(int argc, char** argv);

// Google Benchmark's command line, then every registered case selected by it: the exit
// status of the program.
int runRegisteredBenchmarks(int argc, char** argv);

// The most memory the program has held so far, in mebibytes.
double peakRssMB();
// From now on the most memory is counted again from what is held now.
void resetPeakRss();
// The memory the program holds now, in mebibytes, after the allocator gave back to the
// system what is free.
double rssMB();

// A Python yardstick run on a file: the seconds its "seconds N" line gives, and when asked
// the processor seconds of its "processor seconds N" line, its other lines printed
// indented; nothing when it cannot run. The interpreter is the first python3 on the path, or
// the one given (the system's own has the Debian packages a yardstick may need).
std::optional<double> pythonSeconds(const QString& script, const QString& file,
                                    double* processorSeconds = nullptr,
                                    const QString& interpreter = QStringLiteral("python3"));
