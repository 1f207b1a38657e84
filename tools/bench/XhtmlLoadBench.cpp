// EPUB books loaded as the reader loads them (the archive, the package, every
// chapter through expat into the builder, styles, notes and contents), each
// against what no reader over expat can go below: its chapters inflated and
// parsed by a bare expat with empty handlers. And the first page of the
// pandoc War and Peace EPUB (one chapter of 2.8 MB) against the first page of
// the FictionBook book it was made from.

#include "tools/bench/BenchSupport.h"

#ifdef ZELBO_HAVE_QT

#include "tools/bench/BenchContext.h"

#include "layout/ReadingView.h"
#include "platform/File.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"
#include "reading/Book.h"
#include "sources/EpubArchive.h"
#include "sources/EpubPackage.h"
#include "sources/ZipArchive.h"

#include <expat.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

namespace zelbo::bench {
namespace {

// The captures below pass an index into this array: 0 is the manual, 1 Tom Sawyer and 2 War and
// Peace, so the order must stay in step with them.
constexpr const char* Books[] = { "epub/debian_live_manual_en.epub", "epub/twain_tom_sawyer_en.calibre.epub",
    "epub/tolstoy_voina_i_mir_kniga1.pandoc.epub" };

// Each iteration opens the whole book with the shared bench context. The result goes to
// DoNotOptimize so the open is not dropped. A book that fails to open skips the benchmark and
// leaves the loop.
void loadEpub(benchmark::State& state, int book)
{
    auto path = corpusFile(Books[book]);
    if (!path) {
        state.SkipWithError("the corpus is absent");
        return;
    }
    for (auto _ : state) {
        auto opened = Book::open(benchContext().context, path->string());
        if (!opened) {
            state.SkipWithError("the book did not open");
            return;
        }
        benchmark::DoNotOptimize(opened.get());
    }
}

// Each iteration reopens the file and the archive, so the directory and the package reading are
// timed along with the chapters.
void unzipAndParse(benchmark::State& state, int book)
{
    auto path = corpusFile(Books[book]);
    if (!path) {
        state.SkipWithError("the corpus is absent");
        return;
    }
    for (auto _ : state) {
        FileOpenError error;
        ZipArchive archive(File::open(path->string(), error), benchContext().context);
        if (!archive.readDirectory()) {
            state.SkipWithError("not an archive");
            return;
        }
        ZipEpubMembers members(archive);
        EpubPackage package;
        if (readEpubPackage(members, package) != EpubError::None) {
            state.SkipWithError("not a book");
            return;
        }
        for (std::size_t index : package.spine) {
            // A chapter is read whole, up to 64u << 20 = 67,108,864 bytes. A chapter that cannot
            // be read is passed over, not reported.
            std::optional<std::string> bytes = members.read(package.manifest[index].path, 64u << 20);
            if (!bytes)
                continue;
            // A new parser for each chapter, so no parser state carries over between chapters. The
            // captureless lambdas convert to the plain function pointers expat takes.
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) { }, [](void*, const XML_Char*) { });
            XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) { });
            // The cast to int holds because a chapter is at most 64 MiB. XML_TRUE marks this
            // single buffer as the last one. The returned status is not checked.
            XML_Parse(parser, bytes->data(), static_cast<int>(bytes->size()), XML_TRUE);
            XML_ParserFree(parser);
        }
    }
}

void BM_EpubLoad(benchmark::State& state, int book)
{
    loadEpub(state, book);
}
void BM_EpubUnzipAndExpat(benchmark::State& state, int book)
{
    unzipAndParse(state, book);
}
// Each capture registers as NAME/label, for example BM_EpubLoad/manual, and these names are what
// the ratios below look up.
BENCHMARK_CAPTURE(BM_EpubLoad, manual, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EpubUnzipAndExpat, manual, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EpubLoad, tom, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EpubUnzipAndExpat, tom, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EpubLoad, war, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EpubUnzipAndExpat, war, 2)->Unit(benchmark::kMillisecond);

// The book opened and its first page formatted with the real fonts in a
// window of 600 x 800, as the reader shows it.
struct FirstPage {
    // Members are built in declaration order: context, backend, surface, painter, device. The
    // painter therefore opens on the 1 x 1 surface before the device takes it.
    FirstPage()
        : surface(1, 1, QImage::Format_RGB32)
        , painter(&surface)
        , device(painter)
    {
        // The backend stays installed in the shared font set for this object's life. The
        // destructor flushes the fonts before detaching it.
        context.fonts.setBackend(&backend);
    }
    ~FirstPage()
    {
        context.fonts.flushFonts();
        context.fonts.setBackend(nullptr);
    }
    bool show(const std::string& path)
    {
        // Each call builds a fresh view and opens the book again, so one iteration covers the
        // open, the attach and the first formatting. Success means a formatter exists after
        // attaching.
        ReadingView view(context.fonts, device, DisplaySettings::read(context.settings));
        view.resize(600, 800);
        auto book = Book::open(context, path);
        if (!book)
            return false;
        view.attachBook(std::move(book));
        return view.formatter() != nullptr;
    }

    LayoutContext& context { benchContext().context };
    QtFontBackend backend;
    QImage surface;
    QPainter painter;
    QtDrawDevice device;
};

void firstPage(benchmark::State& state, const char* book)
{
    auto path = corpusFile(book);
    if (!path) {
        state.SkipWithError("the corpus is absent");
        return;
    }
    // Built once, outside the loop, so setting up the fonts and the painter is not timed.
    FirstPage page;
    for (auto _ : state) {
        if (!page.show(path->string())) {
            state.SkipWithError("the book did not show");
            return;
        }
    }
}

void BM_FirstPageEpub(benchmark::State& state)
{
    firstPage(state, "epub/tolstoy_voina_i_mir_kniga1.pandoc.epub");
}
BENCHMARK(BM_FirstPageEpub)->Unit(benchmark::kMillisecond);

void BM_FirstPageFictionBook(benchmark::State& state)
{
    firstPage(state, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
}
BENCHMARK(BM_FirstPageFictionBook)->Unit(benchmark::kMillisecond);

}
}

// Each ratio pairs a benchmark with its reference by the registered names above.
ZELBO_BENCHMARK_RATIO("loading the live manual EPUB against unzipping its chapters and a bare expat parse",
    "BM_EpubLoad/manual", "BM_EpubUnzipAndExpat/manual");
ZELBO_BENCHMARK_RATIO("loading the Tom Sawyer EPUB against unzipping its chapters and a bare expat parse",
    "BM_EpubLoad/tom", "BM_EpubUnzipAndExpat/tom");
ZELBO_BENCHMARK_RATIO("loading the War and Peace EPUB against unzipping its chapter and a bare expat parse",
    "BM_EpubLoad/war", "BM_EpubUnzipAndExpat/war");
ZELBO_BENCHMARK_RATIO("the first page of the War and Peace EPUB against that of its FictionBook book",
    "BM_FirstPageEpub", "BM_FirstPageFictionBook");

int main(int argc, char** argv)
{
    // Real fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt gets its own arguments holding only a program name, so the benchmark flags in argv reach
    // runBenchmarks alone. qtArgc must outlive the application, which keeps a reference to it.
    int qtArgc = 1;
    char name[] = "bench_xhtmlload";
    char* qtArgv[] = { name, nullptr };
    QGuiApplication application(qtArgc, qtArgv);
    return zelbo::bench::runBenchmarks(argc, argv);
}

#else

#include <cstdio>

// Without Qt this target still builds and runs; it only says why there is nothing to measure.
int main()
{
    std::puts("bench_xhtmlload measures with the real fonts: build with Qt");
    return 0;
}

#endif
