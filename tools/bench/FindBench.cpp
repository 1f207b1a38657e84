// Find of a word that does not occur, over the whole main body of War and
// Peace (about 13,000 paragraphs), exact and with case ignored, against
// reading every paragraph of the body with getParagraph alone: what the
// search costs beyond the reading it cannot avoid.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#include "reading/Book.h"
#include "reading/TextSearch.h"

#include <memory>

namespace {

constexpr std::string_view BookPath = "fb2/tolstoy_voina_i_mir_kniga1.fb2";
// Nowhere in the book, in either case.
constexpr std::u16string_view Absent = u"Несуществующее";

zelbo::Book* warAndPeace()
{
    static const std::unique_ptr<zelbo::Book> book = []() -> std::unique_ptr<zelbo::Book> {
        auto path = zelbo::bench::corpusFile(BookPath);
        if (!path)
            return nullptr;
        return zelbo::Book::open(zelbo::bench::benchContext().context, path->string());
    }();
    return book.get();
}

void BM_ReadParagraphs(benchmark::State& state)
{
    zelbo::Book* book = warAndPeace();
    if (!book) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    zelbo::Paragraph paragraph;
    std::int64_t characters = 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < book->paragraphCount(0); ++i) {
            book->getParagraph(paragraph, 0, i);
            characters += paragraph.length;
            benchmark::DoNotOptimize(paragraph.text.data());
        }
    }
    state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
}

void find(benchmark::State& state, bool matchCase)
{
    zelbo::Book* book = warAndPeace();
    if (!book) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    for (auto _ : state) {
        zelbo::TextFinder finder(Absent, matchCase);
        auto found = finder.next(*book, { 0, 0, 0 });
        if (found) {
            state.SkipWithError("the absent word was found");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_FindMatchCase(benchmark::State& state)
{
    find(state, true);
}

void BM_FindIgnoringCase(benchmark::State& state)
{
    find(state, false);
}

}

BENCHMARK(BM_ReadParagraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindIgnoringCase)->Unit(benchmark::kMillisecond);

ZELBO_BENCHMARK_RATIO("Find with Match case against reading every paragraph (goal under 1.5)", "BM_FindMatchCase",
    "BM_ReadParagraphs");
ZELBO_BENCHMARK_RATIO("Find ignoring case against reading every paragraph (goal under 2.5)", "BM_FindIgnoringCase",
    "BM_ReadParagraphs");
ZELBO_BENCHMARK_MAIN();
