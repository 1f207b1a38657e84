// Page formatting with the real fonts over a large Russian book: paging
// forward and backward through all of it, showing a place in the middle of
// its longest paragraph, and what the font cache saves; and paging back at the
// end of a paragraph of 10 MB, whole and its line breaking alone.

#include "tools/bench/BenchSupport.h"

#ifdef ZELBO_HAVE_QT

#include "tools/bench/BenchContext.h"

#include "reading/Book.h"
#include "layout/FontCache.h"
#include "layout/LineBreaker.h"
#include "layout/ReadingView.h"
#include "platform/SettingsStore.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace zelbo::bench {
namespace {

constexpr std::string_view LargeBook = "txt/ru/tolstoy_anna_karenina.utf8.txt";

// One reading view over the large book at the default settings, 240 x 320.
struct Reader {
    Reader()
        : surface(1, 1, QImage::Format_RGB32)
        , painter(&surface)
        , device(painter)
    {
        context.fonts.setBackend(&backend);
        view = std::make_unique<ReadingView>(context.fonts, device, DisplaySettings::read(context.settings));
        view->resize(240, 320);
        if (auto path = corpusFile(LargeBook)) {
            if (auto book = Book::open(context, path->string()))
                view->attachBook(std::move(book));
        }
    }
    ~Reader()
    {
        view.reset();
        context.fonts.flushFonts();
        context.fonts.setBackend(nullptr);
    }

    bool ready() const { return view->formatter() != nullptr; }
    PageFormatter& page() { return *view->formatter(); }

    LayoutContext& context { bench::benchContext().context };
    QtFontBackend backend;
    QImage surface;
    QPainter painter;
    QtDrawDevice device;
    std::unique_ptr<ReadingView> view;
};

std::unique_ptr<Reader> s_reader;

Reader& reader()
{
    if (!s_reader)
        s_reader = std::make_unique<Reader>();
    return *s_reader;
}

void pageThrough(benchmark::State& state, bool backward, bool flushFonts)
{
    Reader& r = reader();
    if (!r.ready()) {
        state.SkipWithError("the large corpus book is not here");
        return;
    }
    std::int64_t pages = 0;
    r.context.fonts.resetCounters();
    for (auto _ : state) {
        if (backward)
            r.view->scrollView(false, ReadingView::BodyEnd);
        else
            r.view->goToPosition({ 0, 0, 0 });
        while (backward ? !r.page().atDocumentStart() : !r.page().atDocumentEnd()) {
            if (flushFonts)
                r.context.fonts.flushFonts();
            r.view->scrollView(backward, ReadingView::Page);
            ++pages;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    const double lookups = static_cast<double>(r.context.fonts.hits() + r.context.fonts.misses());
    state.counters["font hit rate"] = lookups > 0 ? static_cast<double>(r.context.fonts.hits()) / lookups : 0.0;
    state.counters["fonts created"] = static_cast<double>(r.context.fonts.misses());
}

void BM_PageForwardThroughBook(benchmark::State& state)
{
    pageThrough(state, false, false);
}
BENCHMARK(BM_PageForwardThroughBook)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PageBackwardThroughBook(benchmark::State& state)
{
    pageThrough(state, true, false);
}
BENCHMARK(BM_PageBackwardThroughBook)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same paging with the cache emptied before every page: what creating
// the fonts again would cost.
void BM_PageForwardWithoutFontCache(benchmark::State& state)
{
    pageThrough(state, false, true);
}
BENCHMARK(BM_PageForwardWithoutFontCache)->Unit(benchmark::kMillisecond)->Iterations(1);

// One page formatted from the start of a paragraph: the unit of all movement.
void BM_FormatOnePage(benchmark::State& state)
{
    Reader& r = reader();
    if (!r.ready()) {
        state.SkipWithError("the large corpus book is not here");
        return;
    }
    const std::int32_t middle = r.view->book()->paragraphCount(0) / 2;
    for (auto _ : state)
        r.view->goToPosition({ middle, 0, 0 });
}
BENCHMARK(BM_FormatOnePage)->Unit(benchmark::kMicrosecond);

// A jump into the middle of the longest paragraph pages forward from that
// paragraph's start until the place is shown.
void BM_ShowMiddleOfLongestParagraph(benchmark::State& state)
{
    Reader& r = reader();
    if (!r.ready()) {
        state.SkipWithError("the large corpus book is not here");
        return;
    }
    Book& book = *r.view->book();
    std::int32_t longest = 0;
    for (std::int32_t i = 1; i < book.paragraphCount(0); ++i) {
        if (book.paragraphLength(0, i) > book.paragraphLength(0, longest))
            longest = i;
    }
    const Position target { longest, book.paragraphLength(0, longest) / 2, 0 };
    for (auto _ : state) {
        state.PauseTiming();
        r.view->goToPosition({ 0, 0, 0 });
        state.ResumeTiming();
        r.view->showPosition(target);
    }
    state.counters["paragraph characters"] = book.paragraphLength(0, longest);
}
BENCHMARK(BM_ShowMiddleOfLongestParagraph)->Unit(benchmark::kMicrosecond);

// A FictionBook book of one paragraph of 10 MB of words (plain text cuts its
// lines into paragraphs of 4096 characters), written once to a temporary
// file, in a reading view of its own at 240 x 320.
struct HugeParagraph {
    static constexpr std::size_t Characters = 10u << 20;

    HugeParagraph()
        : surface(1, 1, QImage::Format_RGB32)
        , painter(&surface)
        , device(painter)
    {
        context.fonts.setBackend(&backend);
        path = std::filesystem::temp_directory_path() / ("zelbo-bench-paragraph-" + std::to_string(::getpid()) + ".fb2");
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
                           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section><p>";
        text.reserve(Characters + 256);
        std::uint32_t seed = 5;
        while (text.size() < Characters) {
            seed = seed * 1103515245u + 12345u;
            text.append(1 + (seed >> 16) % 9, static_cast<char>('a' + (seed >> 8) % 26));
            text += ' ';
        }
        text += "</p></section></body></FictionBook>\n";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        view = std::make_unique<ReadingView>(context.fonts, device, DisplaySettings::read(context.settings));
        view->resize(240, 320);
        if (auto book = Book::open(context, path.string()))
            view->attachBook(std::move(book));
    }
    ~HugeParagraph()
    {
        view.reset();
        std::error_code error;
        std::filesystem::remove(path, error);
        context.fonts.flushFonts();
        context.fonts.setBackend(nullptr);
    }

    LayoutContext& context { bench::benchContext().context };
    QtFontBackend backend;
    QImage surface;
    QPainter painter;
    QtDrawDevice device;
    std::filesystem::path path;
    std::unique_ptr<ReadingView> view;
};

std::unique_ptr<HugeParagraph> s_huge;

// Paging back from the end of a paragraph of 10 MB lays out only the lines
// before the cut, from a word start a few thousand characters before it.
void BM_PageBackAtTheEndOfAHugeParagraph(benchmark::State& state)
{
    if (!s_huge)
        s_huge = std::make_unique<HugeParagraph>();
    ReadingView& view = *s_huge->view;
    const Position end = view.formatter() ? view.formatter()->documentEnd() : Position {};
    const std::int32_t last = end.paragraph - 1;
    if (last < 0 || view.book()->paragraphLength(0, last) < static_cast<std::int32_t>(HugeParagraph::Characters / 2)) {
        state.SkipWithError("the paragraph could not be written or read");
        return;
    }
    PageFormatter& page = *view.formatter();
    for (auto _ : state) {
        DrawContext context(view.fontCache(), s_huge->device);
        page.formatBackward(context, end, Position {});
    }
    state.counters["paragraph characters"] = view.book()->paragraphLength(0, last);
}
BENCHMARK(BM_PageBackAtTheEndOfAHugeParagraph)->Unit(benchmark::kMicrosecond);

// The line breaking of that page back alone, the paragraph fetched once: what
// does not grow with the paragraph.
void BM_LinesBeforeACutDeepInAHugeParagraph(benchmark::State& state)
{
    if (!s_huge)
        s_huge = std::make_unique<HugeParagraph>();
    ReadingView& view = *s_huge->view;
    const std::int32_t last = view.formatter() ? view.formatter()->documentEnd().paragraph - 1 : -1;
    if (last < 0) {
        state.SkipWithError("the paragraph could not be written or read");
        return;
    }
    Paragraph paragraph;
    view.book()->getParagraph(paragraph, 0, last);
    std::vector<LayoutLine> lines;
    for (auto _ : state) {
        lines.clear();
        DrawContext context(view.fontCache(), s_huge->device);
        layoutBeforeCut(view.formatter()->lineSettings(), context, paragraph, { last, 0, 0 }, lines,
            2 * view.formatter()->pageHeight());
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines laid out"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_LinesBeforeACutDeepInAHugeParagraph)->Unit(benchmark::kMicrosecond);

}

// The reader and its fonts must go before the application that made them.
void releaseReader()
{
    s_reader.reset();
    s_huge.reset();
}

}

ZELBO_BENCHMARK_RATIO("paging backward against paging forward through the book", "BM_PageBackwardThroughBook",
    "BM_PageForwardThroughBook");
ZELBO_BENCHMARK_RATIO("paging forward without the font cache against with it", "BM_PageForwardWithoutFontCache",
    "BM_PageForwardThroughBook");
ZELBO_BENCHMARK_RATIO("showing the middle of the longest paragraph against formatting one page",
    "BM_ShowMiddleOfLongestParagraph", "BM_FormatOnePage");
ZELBO_BENCHMARK_RATIO("paging back at the end of a 10 MB paragraph against formatting one page",
    "BM_PageBackAtTheEndOfAHugeParagraph", "BM_FormatOnePage");
ZELBO_BENCHMARK_RATIO("the lines before a cut deep in a 10 MB paragraph against formatting one page",
    "BM_LinesBeforeACutDeepInAHugeParagraph", "BM_FormatOnePage");

int main(int argc, char** argv)
{
    // Real fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "bench_layout";
    char* qtArgv[] = { name, nullptr };
    QGuiApplication application(qtArgc, qtArgv);
    int status = zelbo::bench::runBenchmarks(argc, argv);
    zelbo::bench::releaseReader();
    return status;
}

#else

#include <cstdio>

int main()
{
    std::puts("bench_layout measures with the real fonts: build with Qt");
    return 0;
}

#endif
