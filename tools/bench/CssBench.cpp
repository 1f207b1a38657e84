// The CSS reader: reading a book's style sheet (2,000 class rules, as a
// converter writes them) and a 50 MB hostile one (which keeps nothing, so it
// is read to its end) against the bare tokenizer pass over the same text; and the styles of 100,000 elements under the
// 2,000 rules against the same elements under 20 rules, which shows the
// index keeping the look-up independent of the number of rules. The heap
// the kept rules take is printed as a counter ("heap").

#include "tools/bench/BenchSupport.h"

#include "document/CssStyles.h"
#include "document/CssTokenizer.h"

#include <malloc.h>

#include <span>
#include <string>
#include <vector>

namespace {

using namespace zelbo;

// A converter's sheet: `classes` class rules of a few declarations each,
// with some type, descendant and child rules and an @media block.
std::string bookSheet(int classes)
{
    std::string text = "body { margin: 0 5pt; text-align: justify }\n"
                       "h1, h2, h3 { font-weight: bold; page-break-before: always }\n"
                       "div > p { text-indent: 1.5em } blockquote p { margin: 1em 2em }\n"
                       "@media print { p { font-size: 10pt } }\n"
                       "a:link { text-decoration: none }\n";
    for (int i = 0; i < classes; ++i) {
        text += ".calibre" + std::to_string(i) + " {\n  display: block;\n  font-size: " + std::to_string(0.75 + (i % 8) * 0.125)
            + "em;\n  line-height: 1.2;\n  margin: " + std::to_string(i % 3) + "em 0 " + std::to_string(i % 2)
            + "em;\n  text-indent: " + std::to_string(i % 4) + "em;\n  font-style: " + (i % 5 == 0 ? "italic" : "normal")
            + "\n}\n";
        if (i % 50 == 0)
            text += "p.calibre" + std::to_string(i) + " span.calibre" + std::to_string(i + 1)
                + " { font-weight: bold; vertical-align: super }\n";
    }
    return text;
}

// 50 MB of rules, comments, strings and nested blocks, every one of which
// is dropped, so that all of it is read.
const std::string& hostileSheet()
{
    static const std::string text = [] {
        std::string piece = "/* c */ .a\\31 b > p.x:hover, h1 + p { font: italic bold 12pt/1.2 \"a;b}\", serif !important; "
                            "margin: 1em 2em 3em 4em } @media print { div { x: [({ })]; text-indent: -1em } } "
                            "p { color: red; x: url(a;b) } @font-face { src: url(x.ttf) } ";
        std::string all;
        all.reserve(50u << 20);
        while (all.size() + piece.size() <= (50u << 20))
            all += piece;
        return all;
    }();
    return text;
}

void tokenize(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        CssTokenizer tokens(text);
        std::size_t count = 0;
        while (tokens.next().type != CssTokenType::End)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void readSheet(benchmark::State& state, const std::string& text)
{
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        CssStyleSheet sheet;
        sheet.add(text);
        heap = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(sheet.ruleCount());
        state.counters["rules"] = static_cast<double>(sheet.ruleCount());
    }
    state.counters["heap"] = static_cast<double>(heap);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CssTokenizeBookSheet(benchmark::State& state)
{
    static const std::string text = bookSheet(2000);
    tokenize(state, text);
}

void BM_CssReadBookSheet(benchmark::State& state)
{
    static const std::string text = bookSheet(2000);
    readSheet(state, text);
}

void BM_CssTokenizeHostileSheet(benchmark::State& state)
{
    tokenize(state, hostileSheet());
}

void BM_CssReadHostileSheet(benchmark::State& state)
{
    readSheet(state, hostileSheet());
}

// 100,000 elements of a book: chapters of paragraphs with a few spans, each
// with the classes a converter gives them, looked up as the loader would.
void styleElements(benchmark::State& state, int classes)
{
    CssStyleSheet sheet;
    sheet.add(bookSheet(classes));
    const std::vector<std::string> names = [&] {
        std::vector<std::string> list;
        for (int i = 0; i < 2000; ++i)
            list.push_back("calibre" + std::to_string(i % classes) + " paragraph");
        return list;
    }();
    constexpr int Elements = 100000;
    for (auto _ : state) {
        // A paragraph in a chapter, or a span in the last paragraph.
        CssElement path[] = { { "html", "", "" }, { "body", "", "calibre" }, { "div", "", "chapter" }, {}, {} };
        int styled = 0;
        for (int i = 0; i < Elements; ++i) {
            const std::string& classes = names[static_cast<std::size_t>(i) % names.size()];
            std::span<const CssElement> element;
            if (i % 4 == 3) {
                path[4] = { "span", "", classes };
                element = path;
            } else {
                path[3] = { "p", i % 97 == 0 ? "note" : "", classes };
                element = std::span<const CssElement>(path).first(4);
            }
            if (!sheet.styleFor(element).empty())
                ++styled;
        }
        benchmark::DoNotOptimize(styled);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Elements);
}

void BM_CssStyleFor2000Rules(benchmark::State& state)
{
    styleElements(state, 2000);
}

void BM_CssStyleFor20Rules(benchmark::State& state)
{
    styleElements(state, 20);
}

BENCHMARK(BM_CssTokenizeBookSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CssReadBookSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CssTokenizeHostileSheet)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CssReadHostileSheet)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CssStyleFor2000Rules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CssStyleFor20Rules)->Unit(benchmark::kMillisecond);

}

ZELBO_BENCHMARK_RATIO("reading a book's sheet against tokenizing it", "BM_CssReadBookSheet", "BM_CssTokenizeBookSheet");
ZELBO_BENCHMARK_RATIO("reading a 50 MB hostile sheet against tokenizing it", "BM_CssReadHostileSheet",
    "BM_CssTokenizeHostileSheet");
ZELBO_BENCHMARK_RATIO("styles of 100,000 elements under 2,000 rules against under 20", "BM_CssStyleFor2000Rules",
    "BM_CssStyleFor20Rules");

ZELBO_BENCHMARK_MAIN();
