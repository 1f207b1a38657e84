#pragma once

// Benchmarks print, after Google Benchmark's own table, one line per declared
// ratio: the subject's time per iteration against a named reference measured in
// the same run, so a noisy machine still gives a stable figure.
//
//   ZELBO_BENCHMARK_RATIO("ByteStream read against plain read loop",
//                         "BM_ByteStreamRead", "BM_PlainReadLoop");
//   ZELBO_BENCHMARK_MAIN();

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelbo::bench {

// Registers a ratio line: time(subject) / time(reference), by benchmark name
// (the name as Google Benchmark prints it, arguments included, or a prefix).
bool declareRatio(std::string title, std::string subject, std::string reference);

// A corpus book for benchmarks ($ZELBO_CORPUS_DIR or ../shared/corpus), or nothing.
std::optional<std::filesystem::path> corpusFile(std::string_view relative);

int runBenchmarks(int argc, char** argv);

}

#define ZELBO_BENCH_CONCAT2(a, b) a##b
#define ZELBO_BENCH_CONCAT(a, b) ZELBO_BENCH_CONCAT2(a, b)
#define ZELBO_BENCHMARK_RATIO(title, subject, reference) \
    static bool ZELBO_BENCH_CONCAT(zelboRatio, __LINE__) = ::zelbo::bench::declareRatio(title, subject, reference)
#define ZELBO_BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return ::zelbo::bench::runBenchmarks(argc, argv); }
