// What keeping the settings in SQLite costs: a write and read back of one
// value, and saving and loading a book's state with 100 bookmarks, each
// against the same work on the store kept in memory, and saving a moved
// position alone against the one value. Every SQLite write is a
// synced transaction, so the figures depend on the disk of the temporary
// folder.

#include "tools/bench/BenchSupport.h"

#include "platform/SqliteSettingsStore.h"
#include "reading/FileState.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A fresh folder for the benchmark's database, removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelbo-bench-settings-XXXXXX").string();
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

std::unique_ptr<zelbo::SettingsStore> openStore(bool onDisk, benchmark::State& state)
{
    if (!onDisk)
        return std::make_unique<zelbo::MemorySettingsStore>();
    auto store = std::make_unique<zelbo::SqliteSettingsStore>(benchFolder().path() / "settings.sqlite",
        zelbo::settingsRootFor(zelbo::ReaderExecutableName));
    if (!store->isPersistent())
        state.SkipWithError(store->problem().c_str());
    return store;
}

void settingsRoundTrip(benchmark::State& state, bool onDisk)
{
    auto store = openStore(onDisk, state);
    int value = 0;
    for (auto _ : state) {
        store->writeInt(zelbo::settings::section::Parameters, zelbo::settings::FontSize.name, ++value);
        benchmark::DoNotOptimize(zelbo::getSetting(*store, zelbo::settings::FontSize));
    }
}

void BM_SqliteRoundTrip(benchmark::State& state) { settingsRoundTrip(state, true); }
void BM_MemoryRoundTrip(benchmark::State& state) { settingsRoundTrip(state, false); }

constexpr const char* BookPath = "/home/reader/books/War and Peace.fb2";

void fillBookmarks(zelbo::FileState& fileState, int count)
{
    for (int i = 0; i < count; ++i) {
        fileState.addEntry(0, 0, 0, u"Bookmark number " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)),
            { i * 37, i % 50, 0 }, zelbo::ContentsFlag::Bookmark, -1);
    }
}

// What the book does when its bookmarks or choices changed with the
// position: value and the whole subkey.
void saveBookState(benchmark::State& state, bool onDisk)
{
    auto store = openStore(onDisk, state);
    zelbo::FileState fileState(BookPath, *store);
    fillBookmarks(fileState, static_cast<int>(state.range(0)));
    int paragraph = 0;
    for (auto _ : state) {
        fileState.setPosition({ ++paragraph, 0, 0 });
        if (fileState.saveValue())
            fileState.saveBookmarks();
    }
}

void BM_SqliteSaveBookState(benchmark::State& state) { saveBookState(state, true); }
void BM_MemorySaveBookState(benchmark::State& state) { saveBookState(state, false); }

// What a page that stopped costs a second later: the position alone.
void savePosition(benchmark::State& state, bool onDisk)
{
    auto store = openStore(onDisk, state);
    zelbo::FileState fileState(BookPath, *store);
    fillBookmarks(fileState, static_cast<int>(state.range(0)));
    fileState.save();
    int paragraph = 0;
    for (auto _ : state) {
        fileState.setPosition({ ++paragraph, 0, 0 });
        fileState.save();
    }
}

void BM_SqliteSavePosition(benchmark::State& state) { savePosition(state, true); }

// What opening the book does: read the choices, then the position and
// bookmarks.
void loadBookState(benchmark::State& state, bool onDisk)
{
    auto store = openStore(onDisk, state);
    {
        zelbo::FileState fileState(BookPath, *store);
        fillBookmarks(fileState, static_cast<int>(state.range(0)));
        fileState.saveValue();
        fileState.saveBookmarks();
    }
    for (auto _ : state) {
        auto fileState = std::make_unique<zelbo::FileState>(BookPath, *store);
        fileState->loadBookmarks();
        benchmark::DoNotOptimize(fileState->bookmarkCount());
        // Closing writes the stamp: not part of loading.
        state.PauseTiming();
        fileState.reset();
        state.ResumeTiming();
    }
}

void BM_SqliteLoadBookState(benchmark::State& state) { loadBookState(state, true); }
void BM_MemoryLoadBookState(benchmark::State& state) { loadBookState(state, false); }

}

BENCHMARK(BM_SqliteRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSaveBookState)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemorySaveBookState)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSavePosition)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteLoadBookState)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryLoadBookState)->Arg(100)->Unit(benchmark::kMicrosecond);

ZELBO_BENCHMARK_RATIO("SQLite settings write and read against memory store", "BM_SqliteRoundTrip", "BM_MemoryRoundTrip");
ZELBO_BENCHMARK_RATIO("SQLite book state save (100 bookmarks) against memory store", "BM_SqliteSaveBookState/100",
    "BM_MemorySaveBookState/100");
ZELBO_BENCHMARK_RATIO("SQLite book state save (100 bookmarks) against one SQLite setting round trip",
    "BM_SqliteSaveBookState/100", "BM_SqliteRoundTrip");
ZELBO_BENCHMARK_RATIO("SQLite position save of a book with 100 bookmarks against one SQLite setting round trip",
    "BM_SqliteSavePosition/100", "BM_SqliteRoundTrip");
ZELBO_BENCHMARK_RATIO("SQLite book state load (100 bookmarks) against memory store", "BM_SqliteLoadBookState/100",
    "BM_MemoryLoadBookState/100");

ZELBO_BENCHMARK_MAIN();
