// The tap path of the reading view with the real fonts, on an English book
// with Debian's gcide (about 200,000 headwords) as the dictionary: what a tap
// on a word costs before the page changes (the hit test, the paragraph's
// links, the word around the character and its lookup), and the whole tap
// with the article page shown, each against formatting one page.
// tools/bench/run.sh installs dict-gcide.

#include "tools/bench/BenchSupport.h"

#ifdef ZELBO_HAVE_QT

#include "tools/bench/BenchContext.h"

#include "view/KeyMap.h"
#include "view/ReaderController.h"
#include "view/Taps.h"
#include "dictionary/DictionaryList.h"
#include "layout/PageSelection.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"
#include "reading/Book.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <vector>

namespace zelbo::bench {
namespace {

constexpr std::string_view EnglishBook = "fb2/twain_tom_sawyer_en.fb2";
const std::filesystem::path GcideIndex = "/usr/share/dictd/gcide.index";
// A page of the first chapter, full of words.
constexpr Position TappedPage { 40, 0, 0 };

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// gcide compiled by zelbo dict build into a temporary file, once.
std::optional<std::filesystem::path> gcideDicq()
{
    static const std::optional<std::filesystem::path> built = []() -> std::optional<std::filesystem::path> {
        std::error_code error;
        if (!std::filesystem::is_regular_file(GcideIndex, error))
            return std::nullopt;
        const auto zelbo = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "zelbo";
        auto output = std::filesystem::temp_directory_path() / ("zelbo-bench-tap-" + std::to_string(::getpid()) + ".dicq");
        const std::string command = quoted(zelbo) + " dict build --from dictd --input-codepage 1252 "
            + quoted(GcideIndex) + " -o " + quoted(output) + " >/dev/null";
        if (std::system(command.c_str()) != 0)
            return std::nullopt;
        return output;
    }();
    return built;
}

// The reading view over the English book at 480 x 800, the dictionary
// configured, and the window points of the words of one page.
struct Reader {
    Reader()
        : surface(1, 1, QImage::Format_RGB32)
        , painter(&surface)
        , device(painter)
    {
        context.fonts.setBackend(&backend);
        keys.load(context.settings);
        auto dictionary = gcideDicq();
        auto path = corpusFile(EnglishBook);
        if (!dictionary || !path)
            return;
        saveDictionaryList(context.settings, { dictionary->string() }, 0);
        view = std::make_unique<ReaderController>(host, context.settings, keys, context.fonts, device);
        view->start(480, 800);
        if (auto book = Book::open(context, path->string()))
            view->setBook(std::move(book));
        if (!view->book())
            return;
        // Attached to the book as the first tap would.
        if (!view->prepareDictionary().ok)
            return;
        view->model().goToPosition(TappedPage);
        collectWords();
    }
    ~Reader()
    {
        view.reset();
        context.fonts.flushFonts();
        context.fonts.setBackend(nullptr);
        if (auto dictionary = gcideDicq()) {
            std::error_code ignored;
            std::filesystem::remove(*dictionary, ignored);
        }
    }

    // The first character of every word of the page.
    void collectWords()
    {
        const PageFormatter& page = *view->model().formatter();
        const PageGeometry& geometry = view->model().geometry();
        std::int32_t top = 0;
        for (const LayoutLine& line : page.columnLines(0)) {
            std::int32_t x = page.margin() + line.x;
            for (std::int32_t j = 0; j < line.count && j < line.length(); ++j) {
                const char16_t c = line.text[static_cast<std::size_t>(j)];
                const bool starts = isWordCharacter(c) && (j == 0 || !isWordCharacter(line.text[static_cast<std::size_t>(j - 1)]));
                if (starts && c != u'-' && c != u'\'')
                    words.push_back(geometry.pageToScreen({ x + line.advances[static_cast<std::size_t>(j)] / 2, top + line.height / 2 }));
                x += line.advances[static_cast<std::size_t>(j)];
            }
            top += line.height;
        }
    }

    bool ready() const { return view && !words.empty(); }

    LayoutContext& context { bench::benchContext().context };
    QtFontBackend backend;
    QImage surface;
    QPainter painter;
    QtDrawDevice device;
    WindowlessHost host;
    KeyMap keys;
    std::unique_ptr<ReaderController> view;
    std::vector<Point> words;
};

std::unique_ptr<Reader> s_reader;

Reader* reader(benchmark::State& state)
{
    if (!s_reader)
        s_reader = std::make_unique<Reader>();
    if (!s_reader->ready()) {
        state.SkipWithError("needs the corpus book and dict-gcide (tools/bench/run.sh tap installs it)");
        return nullptr;
    }
    return s_reader.get();
}

// What a tap on a word does before the page changes: the hit test, the
// paragraph's links, the word, its lookup in gcide (a different word, and
// mostly a different block, each time).
void BM_TapFindsTheArticle(benchmark::State& state)
{
    Reader* r = reader(state);
    if (!r)
        return;
    ReadingView& model = r->view->model();
    Book& book = *r->view->book();
    std::size_t next = 0;
    std::int64_t found = 0;
    Paragraph paragraph;
    for (auto _ : state) {
        const Point point = model.geometry().screenToPage(r->words[next++ % r->words.size()]);
        const PageHit hit = hitTest(*model.formatter(), model.geometry(), point);
        book.getParagraph(paragraph, hit.position.body, hit.position.paragraph);
        if (linkAt(paragraph, hit.position.offset))
            continue;
        const WordSpan word = wordAround({ paragraph.text.data(), static_cast<std::size_t>(paragraph.length) },
            hit.position.offset);
        Position article;
        found += book.lookupWord({ paragraph.text.data() + word.start, static_cast<std::size_t>(word.length) }, article);
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.counters["words"] = static_cast<double>(r->words.size());
}
BENCHMARK(BM_TapFindsTheArticle)->Unit(benchmark::kMicrosecond);

// The whole tap through the view (the article page formatted), then Back to
// the book's page.
void BM_TapShowsTheArticleAndBack(benchmark::State& state)
{
    Reader* r = reader(state);
    if (!r)
        return;
    std::size_t next = 0;
    for (auto _ : state) {
        const Point point = r->words[next++ % r->words.size()];
        r->view->stylusDown(point);
        r->view->stylusUp(point);
        r->view->historyBack();
    }
}
BENCHMARK(BM_TapShowsTheArticleAndBack)->Unit(benchmark::kMicrosecond);

void BM_FormatOnePage(benchmark::State& state)
{
    Reader* r = reader(state);
    if (!r)
        return;
    for (auto _ : state)
        r->view->model().goToPosition(TappedPage);
}
BENCHMARK(BM_FormatOnePage)->Unit(benchmark::kMicrosecond);

// The page an article shows on, formatted from its first line.
void BM_FormatArticlePage(benchmark::State& state)
{
    Reader* r = reader(state);
    if (!r)
        return;
    Position article;
    if (!r->view->book()->lookupWord(u"house", article)) {
        state.SkipWithError("gcide has no house");
        return;
    }
    for (auto _ : state)
        r->view->model().goToPosition(article);
    r->view->model().goToPosition(TappedPage);
}
BENCHMARK(BM_FormatArticlePage)->Unit(benchmark::kMicrosecond);

}

void releaseReader()
{
    s_reader.reset();
}

}

ZELBO_BENCHMARK_RATIO("a tap on a word up to its article found in gcide, against formatting one page",
    "BM_TapFindsTheArticle", "BM_FormatOnePage");
ZELBO_BENCHMARK_RATIO("a tap on a word with the article page shown and Back, against formatting one page",
    "BM_TapShowsTheArticleAndBack", "BM_FormatOnePage");
ZELBO_BENCHMARK_RATIO("formatting an article's page against formatting a page of the book", "BM_FormatArticlePage",
    "BM_FormatOnePage");

int main(int argc, char** argv)
{
    // Real fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "bench_tap";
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
    std::puts("bench_tap measures with the real fonts: build with Qt");
    return 0;
}

#endif
