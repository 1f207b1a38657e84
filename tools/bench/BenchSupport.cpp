/*
 * Runs Google Benchmark, then prints one line per declared ratio of subject time to reference
 * time. ZELBO_BENCHMARK_RATIO declarations are static initializers, so every one is in the list
 * before runBenchmarks starts. A recording reporter stores each run's adjusted real time by name
 * while the console table prints. The printing loop then looks up both names for each ratio.
 * corpusFile finds benchmark input files separately.
 */
#include "tools/bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace zelbo::bench {

namespace {

struct Ratio {
    std::string title;
    std::string subject;
    std::string reference;
};

// A function-local static is built on first call, so registrations from static initializers in
// other files never meet an unbuilt list.
std::vector<Ratio>& ratios()
{
    static std::vector<Ratio> list;
    return list;
}

// Keeps the time per iteration of every run while the console reporter prints.
class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // Keeps only plain iteration runs without errors. Aggregates such as a mean or median
            // from repetitions are skipped.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> timeOf(const std::string& name) const
    {
        if (auto it = times.find(name); it != times.end())
            return it->second;
        // With no exact match, the first stored name in map order that starts with the given one
        // wins. For example, "BM_ByteStreamReadChunks" finds "BM_ByteStreamReadChunks/4096".
        for (const auto& [key, value] : times) {
            if (key.starts_with(name))
                return value;
        }
        return std::nullopt;
    }

    std::map<std::string, double> times;
};

}

bool declareRatio(std::string title, std::string subject, std::string reference)
{
    ratios().push_back({ std::move(title), std::move(subject), std::move(reference) });
    return true;
}

std::optional<std::filesystem::path> corpusFile(std::string_view relative)
{
    std::filesystem::path folder = ZELBO_DEFAULT_CORPUS_DIR;
    // A set, non-empty variable replaces the compiled-in folder.
    if (const char* fromEnvironment = std::getenv("ZELBO_CORPUS_DIR"); fromEnvironment && *fromEnvironment)
        folder = fromEnvironment;
    auto path = folder / relative;
    std::error_code error;
    // The error_code overload makes a missing path give nullopt instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (!ratios().empty())
        std::printf("\nRatios (time per iteration, subject / reference):\n");
    for (const auto& ratio : ratios()) {
        auto subject = reporter.timeOf(ratio.subject);
        auto reference = reporter.timeOf(ratio.reference);
        // When either side was not measured or the reference is zero, prints the not-measured line
        // instead of dividing.
        if (subject && reference && *reference > 0)
            std::printf("  %-60s %8.3f\n", ratio.title.c_str(), *subject / *reference);
        else
            std::printf("  %-60s   (not measured in this run)\n", ratio.title.c_str());
    }
    return 0;
}

}
