// Dictionaries on Debian's dict-gcide (about 200,000 English headwords):
// `zelbo dict build` of the dictd files against a plain zcat of their
// .dict.dz, lookups of random headwords with the block already unpacked and
// with another block unpacked, the memory an open dictionary keeps against
// 1% of its file plus its one block buffer, and the DICq file's size against
// the dictd .index plus .dict.dz. tools/bench/run.sh installs dict-gcide.

#include "tools/bench/BenchSupport.h"

#include "dictionary/DicqDictionary.h"
#include "dictionary/DictionaryCompiler.h"
#include "dictionary/DictionaryFormat.h"
#include "encodings/Utf.h"
#include "platform/Locale.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// haveGcide checks both files before any benchmark uses them. runBuild hands the tool the index
// path alone, while the size counters add both files.
const std::filesystem::path GcideIndex = "/usr/share/dictd/gcide.index";
const std::filesystem::path GcideData = "/usr/share/dictd/gcide.dict.dz";
// A few of gcide's articles are in windows-1252, not UTF-8.
constexpr const char* BuildArguments = "dict build --from dictd --input-codepage 1252";
// This is the upper bound on sampled headwords. The lookups cycle through them with a modulo, so
// 20,000 lookup iterations visit each of 4,096 words about five times.
constexpr std::size_t SampleWords = 4096;

bool haveGcide()
{
    std::error_code error;
    return std::filesystem::is_regular_file(GcideIndex, error) && std::filesystem::is_regular_file(GcideData, error);
}

// Finds the folder of the running benchmark through the Linux /proc/self/exe link, so that
// runBuild starts the zelbo program beside it. If the link can't be read the folder is empty, and
// an empty path joined with "zelbo" is plain "zelbo", which the shell looks up on PATH.
std::filesystem::path programFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// Owns one temporary folder for the whole run. If mkdtemp fails the path stays empty: outputs then
// land relative to the current directory, and the destructor removes nothing.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelbo-bench-dict-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

BenchFolder& benchFolder()
{
    static BenchFolder folder;
    return folder;
}

// Runs the real build as a separate process and discards its output. std::system answers the wait
// status, which is 0 only when the shell exited normally with status 0.
bool runBuild(const std::filesystem::path& output)
{
    const std::string command = quoted(programFolder() / "zelbo") + " " + BuildArguments + " " + quoted(GcideIndex)
        + " -o " + quoted(output) + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

// gcide as DICq, built once for the lookup and memory benchmarks.
const std::filesystem::path* gcideDicq()
{
    // Both statics are initialized once. The first caller runs the build and later callers get the
    // same answer. A failed or impossible build stays nullptr for the rest of the run, with no
    // retry.
    static const std::filesystem::path path = benchFolder().path() / "gcide.dicq";
    static const bool built = haveGcide() && runBuild(path);
    return built ? &path : nullptr;
}

// Random headwords of gcide's index, the same ones on every run.
const std::vector<std::u16string>& randomHeadwords()
{
    static const std::vector<std::u16string> words = [] {
        std::vector<std::u16string> all;
        std::ifstream index(GcideIndex);
        // Each dictd index line starts with the headword, ended by a tab. For a line without a
        // tab, find gives npos and substr takes the whole line.
        for (std::string line; std::getline(index, line);) {
            // As the dictionary keys it: " a  b " is "a b".
            std::string headword = zelbo::normalizedHeadword(line.substr(0, line.find('\t')));
            if (!headword.starts_with("00-") && !headword.empty())
                all.push_back(zelbo::utf8ToUtf16(headword));
        }
        // The fixed seed fixes the mt19937 sequence. How std::shuffle uses it is left to the
        // standard library, so the same sample is only promised with the same library.
        std::mt19937 random(1913);
        std::shuffle(all.begin(), all.end(), random);
        all.resize(std::min(all.size(), SampleWords));
        return all;
    }();
    return words;
}

// Checks, in order, that gcide is installed, that its DICq was built and that it opens. On a
// failure it marks the benchmark skipped and answers nullptr.
std::unique_ptr<zelbo::DicqDictionary> openGcide(benchmark::State& state)
{
    if (!haveGcide()) {
        state.SkipWithError("dict-gcide is not installed (tools/bench/run.sh dictionary installs it)");
        return nullptr;
    }
    const auto* path = gcideDicq();
    if (!path) {
        state.SkipWithError("zelbo dict build of gcide failed");
        return nullptr;
    }
    std::string message;
    auto dictionary = zelbo::openDictionary(path->string(), message, {});
    if (!dictionary) {
        state.SkipWithError(message.c_str());
        return nullptr;
    }
    // The downcast is unchecked. It counts on the opened file being the DICq that gcideDicq built,
    // which gives the caller entryCount, lineOfEntry, residentBytes and facts.
    return std::unique_ptr<zelbo::DicqDictionary>(static_cast<zelbo::DicqDictionary*>(dictionary.release()));
}

// Sorts the caller's samples in place. With 20,000 samples the median is element 10,000 and p99 is
// element 19,800. The min keeps p99 in range for tiny counts: one sample gives index 0 for both.
void reportPercentiles(benchmark::State& state, std::vector<double>& microseconds)
{
    if (microseconds.empty())
        return;
    std::sort(microseconds.begin(), microseconds.end());
    state.counters["median_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
}

// Each iteration times a whole process: startup, reading the dictd files and writing build.dicq.
// The size counters compare the last output with the dictd files; a size_ratio of 0.8 means the
// DICq is 20% smaller.
void BM_DictBuildGcide(benchmark::State& state)
{
    if (!haveGcide()) {
        state.SkipWithError("dict-gcide is not installed (tools/bench/run.sh dictionary installs it)");
        return;
    }
    const auto output = benchFolder().path() / "build.dicq";
    for (auto _ : state) {
        if (!runBuild(output)) {
            state.SkipWithError("zelbo dict build of gcide failed");
            return;
        }
    }
    const double dicq = static_cast<double>(std::filesystem::file_size(output));
    const double dictd = static_cast<double>(std::filesystem::file_size(GcideIndex) + std::filesystem::file_size(GcideData));
    state.counters["dicq_MB"] = dicq / 1e6;
    state.counters["dictd_MB"] = dictd / 1e6;
    state.counters["size_ratio"] = dicq / dictd;
}

void BM_ZcatGcide(benchmark::State& state)
{
    if (!haveGcide()) {
        state.SkipWithError("dict-gcide is not installed (tools/bench/run.sh dictionary installs it)");
        return;
    }
    const std::string command = "zcat " + quoted(GcideData) + " >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("zcat failed");
            return;
        }
    }
}

// One lookup per iteration, timed alone. Warm: the word's block was unpacked
// by the lookup before; cold: another block was unpacked since.
void lookups(benchmark::State& state, bool warm)
{
    auto dictionary = openGcide(state);
    if (!dictionary)
        return;
    const auto& words = randomHeadwords();
    // The cold lookup reads the entry half the dictionary away, wrapping with the modulo. Of
    // 200,000 entries, a word at entry 150,000 pairs with entry 50,000.
    const std::int32_t half = dictionary->entryCount() / 2;
    std::vector<double> samples;
    std::size_t next = 0;
    std::int64_t exact = 0;
    for (auto _ : state) {
        const std::u16string& word = words[next++ % words.size()];
        std::int32_t entry = 0;
        int kind = 0;
        // This lookup is untimed and leaves the word's block unpacked for the timed one.
        dictionary->lookup(word, entry, kind);
        if (!warm)
            dictionary->lineOfEntry((entry + half) % dictionary->entryCount());
        // Only this second lookup is timed. With UseManualTime the reported time is the sum of the
        // SetIterationTime values, so the untimed work above is left out.
        const auto start = std::chrono::steady_clock::now();
        dictionary->lookup(word, entry, kind);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(entry);
        // Each lookup adds 0 or 1. kAvgIterations divides the sum by the iterations, giving the
        // fraction of exact matches: 19,000 of 20,000 shows 0.95.
        exact += kind == zelbo::LookupKind::Exact;
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    reportPercentiles(state, samples);
    state.counters["exact"] = benchmark::Counter(static_cast<double>(exact), benchmark::Counter::kAvgIterations);
}

void BM_LookupWarmBlock(benchmark::State& state) { lookups(state, true); }
void BM_LookupColdBlock(benchmark::State& state) { lookups(state, false); }

// The reference for lookups: the word's sort key alone.
void BM_SortKeyOnly(benchmark::State& state)
{
    const auto& words = randomHeadwords();
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(zelbo::sortKey(0x409, words[next++ % words.size()]));
}

// What an open dictionary keeps on the heap: measured, and against its goal.
void BM_OpenDictionaryMemory(benchmark::State& state)
{
    if (!openGcide(state)) // also makes the collator, which stays for every dictionary
        return;
    double heap = 0;
    double accounted = 0;
    zelbo::DictionaryFacts facts;
    for (auto _ : state) {
        // uordblks is the bytes glibc's malloc has handed out and not freed. The difference is
        // taken while the dictionary, and the block its lookup unpacked, are still alive; both die
        // only at the end of the iteration.
        const auto before = ::mallinfo2().uordblks;
        auto dictionary = openGcide(state);
        std::int32_t entry = 0;
        int kind = 0;
        dictionary->lookup(u"dictionary", entry, kind);
        heap = static_cast<double>(::mallinfo2().uordblks - before);
        accounted = static_cast<double>(dictionary->residentBytes());
        facts = dictionary->facts();
    }
    // Only the last iteration's figures are reported. Example: fileSize 30,000,000 and
    // largestBlock 65,536 give 300,000 + 65,536 = 365,536 bytes, and an of_budget above 1 means
    // over it.
    const double budget = static_cast<double>(facts.fileSize) / 100 + facts.largestBlock;
    state.counters["heap_KB"] = heap / 1024;
    state.counters["accounted_KB"] = accounted / 1024;
    state.counters["budget_KB"] = budget / 1024;
    state.counters["of_budget"] = heap / budget;
}

}

BENCHMARK(BM_DictBuildGcide)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ZcatGcide)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_LookupWarmBlock)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupColdBlock)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortKeyOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDictionaryMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

ZELBO_BENCHMARK_RATIO("zelbo dict build of gcide against zcat of its .dict.dz", "BM_DictBuildGcide", "BM_ZcatGcide");
ZELBO_BENCHMARK_RATIO("lookup, block unpacked, against the word's sort key alone", "BM_LookupWarmBlock", "BM_SortKeyOnly");
ZELBO_BENCHMARK_RATIO("lookup, another block unpacked, against the block unpacked", "BM_LookupColdBlock", "BM_LookupWarmBlock");

ZELBO_BENCHMARK_MAIN();
