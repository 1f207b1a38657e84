// Painting a page of a large Russian book with the real fonts, upright and
// turned, against formatting the same page.

#include "tools/bench/BenchContext.h"
#include "tools/bench/BenchSupport.h"

#ifdef ZELBO_HAVE_QT

#include "reading/Book.h"
#include "layout/ColorTable.h"
#include "layout/FontCache.h"
#include "layout/PageScene.h"
#include "layout/ReadingView.h"
#include "layout/SystemStatus.h"
#include "platform/SettingsStore.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>

namespace zelbo::bench {
namespace {

// The corpus path of the book that every Page opens; if corpusFile finds no such file or
// Book::open fails, the view gets no book and ready() reports false.
constexpr std::string_view LargeBook = "txt/ru/tolstoy_anna_karenina.utf8.txt";

// A reading view of the book at the default settings in one orientation, its
// window 240 x 320 (or 320 x 240 turned), showing the middle of the book.
struct Page {
    // The orientations 900 and 2700 swap the window to 320 x 240, and any other value keeps 240 x
    // 320. The view is built over a device on a 1 x 1 image, while paint draws through its own
    // device on a target of the window's size.
    explicit Page(std::int32_t orientation)
        : surface(1, 1, QImage::Format_RGB32)
        , painter(&surface)
        , device(painter)
    {
        const bool turned = orientation == 900 || orientation == 2700;
        window = turned ? QSize(320, 240) : QSize(240, 320);
        // Settings come from the shared context's store and only the orientation is overridden, so
        // both pages share every other choice.
        DisplaySettings settings = DisplaySettings::read(bench::benchContext().context.settings);
        settings.orientation = orientation;
        view = std::make_unique<ReadingView>(bench::benchContext().context.fonts, device, settings);
        view->resize(window.width(), window.height());
        if (auto path = corpusFile(LargeBook)) {
            if (auto book = Book::open(bench::benchContext().context, path->string())) {
                view->attachBook(std::move(book));
                // The middle of body 0: for example, 8000 paragraphs give paragraph 4000 at offset
                // 0. It is kept so BM_FormatPageUpright can lay the same page out again.
                middle = { view->book()->paragraphCount(0) / 2, 0, 0 };
                view->goToPosition(middle);
            }
        }
    }

    // Without a formatter nothing was laid out, and the benchmarks skip with a missing-book error.
    bool ready() const { return view->formatter() != nullptr; }

    // Each call opens a new painter on the target and builds the scene from the view as it stands.
    // Nothing moves the view, so every iteration paints the same page over the whole window
    // rectangle.
    void paint(QImage& target)
    {
        QPainter onTarget(&target);
        QtDrawDevice targetDevice(onTarget);
        DrawContext context(bench::benchContext().context.fonts, targetDevice);
        PageScene scene = sceneOf(*view);
        // The scene keeps a pointer to the Page's own status, which lives as long as the Page.
        scene.status = &status;
        paintPage(context, view->geometry(), bench::benchContext().context.colors, scene, { 0, 0, window.width(), window.height() });
    }

    // The fields are built in declaration order: painter opens on this image and device wraps that
    // painter. Reordering surface, painter and device would hand each one an unbuilt object.
    QImage surface;
    QPainter painter;
    QtDrawDevice device;
    QSize window;
    std::unique_ptr<ReadingView> view;
    Position middle;
    SystemStatus status;
};

// page() installs this backend on the shared font cache before any Page is built, and releasePages
// removes it.
QtFontBackend s_backend;
std::map<std::int32_t, std::unique_ptr<Page>> s_pages;

Page& page(std::int32_t orientation)
{
    bench::benchContext().context.fonts.setBackend(&s_backend);
    // operator[] adds an empty slot for a new orientation. The Page is built once and kept even
    // when it is not ready, so a missing book is not opened again.
    auto& slot = s_pages[orientation];
    if (!slot)
        slot = std::make_unique<Page>(orientation);
    return *slot;
}

void paint(benchmark::State& state, std::int32_t orientation)
{
    Page& p = page(orientation);
    if (!p.ready()) {
        state.SkipWithError("the large corpus book is not here");
        return;
    }
    // Sized to the page's window: 240 x 320 upright, 320 x 240 turned.
    QImage target(p.window, QImage::Format_RGB32);
    for (auto _ : state)
        p.paint(target);
}

void BM_PaintPageUpright(benchmark::State& state)
{
    paint(state, 0);
}
BENCHMARK(BM_PaintPageUpright)->Unit(benchmark::kMicrosecond);

void BM_PaintPageTurned(benchmark::State& state)
{
    paint(state, 900);
}
BENCHMARK(BM_PaintPageTurned)->Unit(benchmark::kMicrosecond);

// The reference: laying the same page out again.
void BM_FormatPageUpright(benchmark::State& state)
{
    Page& p = page(0);
    if (!p.ready()) {
        state.SkipWithError("the large corpus book is not here");
        return;
    }
    // Lays the upright page out again at the same middle position. This is the divisor of the
    // first ratio.
    for (auto _ : state)
        p.view->goToPosition(p.middle);
}
BENCHMARK(BM_FormatPageUpright)->Unit(benchmark::kMicrosecond);

}

// The pages and their fonts must go before the application that made them.
void releasePages()
{
    // The pages go first because their views use the fonts, then the cached fonts are flushed, and
    // only then is the backend detached.
    s_pages.clear();
    bench::benchContext().context.fonts.flushFonts();
    bench::benchContext().context.fonts.setBackend(nullptr);
}

}

ZELBO_BENCHMARK_RATIO("painting a page against formatting it", "BM_PaintPageUpright", "BM_FormatPageUpright");
ZELBO_BENCHMARK_RATIO("painting a turned page against an upright one", "BM_PaintPageTurned", "BM_PaintPageUpright");

int main(int argc, char** argv)
{
    // Real fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt gets its own argv holding only a program name, so the benchmark flags in argv reach
    // runBenchmarks only.
    int qtArgc = 1;
    char name[] = "bench_paint";
    char* qtArgv[] = { name, nullptr };
    QGuiApplication application(qtArgc, qtArgv);
    int status = zelbo::bench::runBenchmarks(argc, argv);
    // Called while application is still alive; it is destroyed only when main returns.
    zelbo::bench::releasePages();
    return status;
}

#else

#include <cstdio>

int main()
{
    // Without Qt this only reports why nothing was measured, and exits with 0.
    std::puts("bench_paint measures with the real fonts: build with Qt");
    return 0;
}

#endif
