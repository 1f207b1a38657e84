// Page formatting with the real fonts over a large Russian book: paging
// forward and backward through all of it, showing a place in the middle of
// its longest paragraph, and what the font cache saves.

#include "tools/bench/BenchSupport.h"

#ifdef ZELBO_HAVE_QT

#include "tools/bench/BenchContext.h"

#include "reading/Book.h"
#include "layout/FontCache.h"
#include "layout/ReadingView.h"
#include "platform/SettingsStore.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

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

}

// The reader and its fonts must go before the application that made them.
void releaseReader()
{
    s_reader.reset();
}

}

ZELBO_BENCHMARK_RATIO("paging backward against paging forward through the book", "BM_PageBackwardThroughBook",
    "BM_PageForwardThroughBook");
ZELBO_BENCHMARK_RATIO("paging forward without the font cache against with it", "BM_PageForwardWithoutFontCache",
    "BM_PageForwardThroughBook");
ZELBO_BENCHMARK_RATIO("showing the middle of the longest paragraph against formatting one page",
    "BM_ShowMiddleOfLongestParagraph", "BM_FormatOnePage");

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
