// Opening a book afresh against opening it from the index the cache saved of
// it: War and Peace as it is and with its body 36 times (95 MB), and a text of
// Anna Karenina 29 times (89 MB). Both open through Book::open, the way the
// reader opens a book; the cached open reads the file state as well.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "reading/Book.h"
#include "reading/IndexCache.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

struct Sample {
    const char* corpus;
    bool isXml;
};

constexpr Sample Samples[] = {
    { "fb2/tolstoy_voina_i_mir_kniga1.fb2", true },
    { "txt/ru/tolstoy_anna_karenina.utf8.txt", false },
};

// A folder of this run's books and cache, removed when the program ends.
struct Scratch {
    std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("zelbo-bench-index-" + std::to_string(::getpid()));
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& folder()
{
    static const Scratch scratch;
    return scratch.path;
}

// The sample repeated `times` times (the body alone for a FictionBook book),
// written once per run of the program; empty without the corpus.
std::string book(const Sample& sample, int times)
{
    static std::map<std::string, std::string> made;
    const std::string name = std::string(sample.isXml ? "book" : "text") + std::to_string(times);
    if (auto found = made.find(name); found != made.end())
        return found->second;
    auto source = zelbo::bench::corpusFile(sample.corpus);
    if (!source)
        return {};
    std::ifstream in(*source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    if (sample.isXml) {
        const std::size_t start = bytes.find('>', bytes.find("<body")) + 1;
        const std::size_t end = bytes.find("</body>");
        out = bytes.substr(0, start);
        for (int i = 0; i < times; ++i)
            out.append(bytes, start, end - start);
        out.append(bytes, end);
    } else {
        for (int i = 0; i < times; ++i)
            out += bytes;
    }
    std::filesystem::create_directories(folder());
    const std::string path = (folder() / name).string();
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    made[name] = path;
    return path;
}

void open(benchmark::State& state, bool cached)
{
    const Sample& sample = Samples[state.range(0)];
    const std::string path = book(sample, static_cast<int>(state.range(1)));
    if (path.empty()) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    zelbo::IndexCache cache(folder() / "cache", zelbo::IndexCache::Limits { 1ull << 30, std::chrono::milliseconds(0) });
    auto& context = zelbo::bench::benchContext().context;
    if (cached && !zelbo::Book::open(context, path, {}, &cache)) {
        state.SkipWithError("the book did not open");
        return;
    }
    for (auto _ : state) {
        auto opened = zelbo::Book::open(context, path, {}, cached ? &cache : nullptr);
        if (!opened) {
            state.SkipWithError("the book did not open");
            return;
        }
        benchmark::DoNotOptimize(opened->paragraphCount(0));
    }
    if (cached && cache.hitCount() == 0)
        state.SkipWithError("the cache was never used");
    if (cached)
        state.counters["index_file_MB"]
            = static_cast<double>(std::filesystem::file_size(cache.fileFor(path))) / (1024.0 * 1024.0);
}

void BM_FreshOpen(benchmark::State& state) { open(state, false); }
void BM_CachedOpen(benchmark::State& state) { open(state, true); }

void arguments(benchmark::internal::Benchmark* bench)
{
    bench->Args({ 0, 1 })->Args({ 0, 36 })->Args({ 1, 29 })->Unit(benchmark::kMillisecond)->Iterations(3);
}

}

BENCHMARK(BM_FreshOpen)->Apply(arguments);
BENCHMARK(BM_CachedOpen)->Apply(arguments);

ZELBO_BENCHMARK_RATIO("War and Peace from its index against a fresh load", "BM_CachedOpen/0/1/", "BM_FreshOpen/0/1/");
ZELBO_BENCHMARK_RATIO("War and Peace x36 from its index against a fresh load", "BM_CachedOpen/0/36/", "BM_FreshOpen/0/36/");
ZELBO_BENCHMARK_RATIO("Anna Karenina x29 from its index against a fresh load", "BM_CachedOpen/1/29/", "BM_FreshOpen/1/29/");

ZELBO_BENCHMARK_MAIN();
