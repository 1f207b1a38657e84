// zelbo render: pages of a book painted as the reader paints them, into PNG
// files, without a display.

#include "tools/zelbo/Command.h"
#include "tools/zelbo/pages/PageOptions.h"
#include "tools/zelbo/pages/OffscreenApplication.h"
#include "tools/zelbo/pages/PagesContext.h"

#include "reading/Book.h"
#include "document/Picture.h"
#include "layout/ColorTable.h"
#include "layout/FontCache.h"
#include "layout/PageFormatter.h"
#include "layout/PageScene.h"
#include "layout/ReadingView.h"
#include "layout/StatusLine.h"
#include "layout/SystemStatus.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"
#include "sources/ArchivePath.h"
#include "qt/QtPictureDecoder.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace zelbo::cli {

namespace {

// The render command's entry in the command table, looked up by name and passed to usageError when
// the options do not parse.
const Command& renderCommand()
{
    return commandNamed("render");
}

// Parsed options: a 240x320 page, orientation 0 and one PNG unless given otherwise. `from` stays
// empty when --from is absent, so the view starts wherever attaching the book leaves it.
struct RenderOptions {
    std::string book;
    std::filesystem::path output;
    std::int32_t width { 240 };
    std::int32_t height { 320 };
    std::int32_t orientation { 0 };
    std::int32_t pages { 1 };
    std::optional<Position> from;
    // Device pixels per page pixel, as on a scaled screen: the PNG is that
    // much larger each way and the page is laid out as at 1.
    double scale { 1.0 };
};

// "-o" and "--output" are taken out first. The rest goes to Arguments::parseOne with the known
// long options and one positional book. Each value is then range-checked; any failure leaves a
// message in `error` and returns nothing.
std::optional<RenderOptions> parseOptions(std::span<const std::string> words, std::string& error)
{
    // "-o OUT.png" is the one short option; the rest are "--name value".
    std::vector<std::string> rest;
    RenderOptions options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "-o" || words[i] == "--output") {
            if (i + 1 >= words.size()) {
                error = "-o needs the name of the first PNG";
                return std::nullopt;
            }
            options.output = words[++i];
        } else {
            rest.push_back(words[i]);
        }
    }
    constexpr std::string_view Known[] = { "size", "rotate", "from", "pages", "scale" };
    auto arguments = Arguments::parseOne(rest, {}, Known, "book", error);
    if (!arguments)
        return std::nullopt;
    // This runs after the other arguments have parsed, so an unknown option is reported before a
    // missing -o.
    if (options.output.empty()) {
        error = "-o OUT.png is needed";
        return std::nullopt;
    }
    options.book = arguments->single();

    Position from;
    if (!readPageSize(*arguments, 10000, options.width, options.height, error)
        || !readStartPosition(*arguments, from, error) || !readOrientation(*arguments, options.orientation, error))
        return std::nullopt;
    // readStartPosition fills `from` either way, but only an explicit --from is kept.
    if (arguments->has("from"))
        options.from = from;
    auto pages = arguments->integerOption("pages", error);
    // A malformed --pages value shows up as a message in `error`; an empty result alone only means
    // the option is absent.
    if (!error.empty())
        return std::nullopt;
    if (pages) {
        if (*pages < 1 || *pages > 100000) {
            error = "--pages takes 1..100000";
            return std::nullopt;
        }
        options.pages = static_cast<std::int32_t>(*pages);
    }
    if (auto scale = arguments->option("scale")) {
        char* end = nullptr;
        const double value = std::strtod(scale->c_str(), &end);
        // The empty check is needed because strtod stops at once on "" and leaves `end` on the
        // terminator. The negated range test also turns NaN away, since NaN fails both
        // comparisons. A value such as "2x" leaves *end on the 'x'.
        if (scale->empty() || *end != '\0' || !(value >= 1.0 && value <= 4.0)) {
            error = "--scale takes a number from 1 to 4";
            return std::nullopt;
        }
        options.scale = value;
    }
    return options;
}

// OUT.png for the first page, OUT-2.png, OUT-3.png... for the next.
std::filesystem::path pagePath(const std::filesystem::path& first, std::int32_t number)
{
    // Example: "out/page.png" and 3 give "out/page-3.png"; a name without an extension, "page",
    // gives "page-3".
    if (number == 1)
        return first;
    std::filesystem::path path = first;
    path.replace_filename(first.stem().string() + "-" + std::to_string(number) + first.extension().string());
    return path;
}

bool writePage(LayoutContext& pages, ReadingView& view, StatusSource& status, const RenderOptions& options,
    const std::filesystem::path& path)
{
    // The image is the page scaled and rounded up, so 240x320 at 1.5 is 360x480. With the device
    // pixel ratio set, the painter still works in page pixels, which is why paintPage gets the
    // unscaled page rectangle.
    QImage image(static_cast<int>(std::ceil(options.width * options.scale)),
        static_cast<int>(std::ceil(options.height * options.scale)), QImage::Format_RGB32);
    image.setDevicePixelRatio(options.scale);
    image.fill(Qt::white);
    {
        // The painter and everything drawing through it end with this block, before the image is
        // saved.
        QPainter painter(&image);
        QtDrawDevice device(painter);
        DrawContext context(view.fontCache(), device);
        PageScene scene = sceneOf(view);
        // The clock setting, and the width of the status text measured with the page's body, are
        // taken anew for each page.
        scene.clockEnable = getSetting(pages.settings, settings::ClockEnable) != 0;
        scene.clockAreaWidth
            = statusTextAreaWidth(context, scene.clockEnable, view.book(), view.formatter()->start().body);
        scene.status = &status;
        paintPage(context, view.geometry(), pages.colors, scene, { 0, 0, options.width, options.height });
    }
    return image.save(QString::fromStdString(path.string()), "PNG");
}

}

// Parses the options, opens the book and lays it out in a view that measures on a 1x1 image. It
// then writes one PNG per page and prints each path on its own line. Returns 0, or the code of the
// first failure.
int runRender(std::span<const std::string> words)
{
    const Command& command = renderCommand();
    std::string error;
    auto options = parseOptions(words, error);
    if (!options)
        return usageError(command, error);

    // Created before any painting object, so it outlives all of them because later locals are
    // destroyed first.
    OffscreenApplication application;
    PagesContext pages;
    LayoutContext& context = pages.context();

    auto book = openBookOrReport(context, options->book);
    if (!book)
        return 1;

    FontCache& cache = context.fonts;
    SystemStatus status;
    int result = 0;
    {
        // The view only measures text through this device; each page is painted afresh into its
        // own image by writePage.
        QImage surface(1, 1, QImage::Format_RGB32);
        QPainter measuring(&surface);
        QtDrawDevice device(measuring);
        DisplaySettings display = DisplaySettings::read(context.settings);
        display.orientation = options->orientation;
        ReadingView view(cache, device, display);
        view.resize(options->width, options->height);
        view.attachBook(std::move(book));
        if (options->from)
            view.goToPosition(*options->from);
        for (std::int32_t number = 1; number <= options->pages; ++number) {
            // Page 1 is the starting page itself, and each later page is one page scroll on. The
            // loop stops at the end of the document, so fewer PNGs than --pages can be written.
            if (number > 1) {
                if (view.formatter()->atDocumentEnd())
                    break;
                view.scrollView(false, ReadingView::Page);
            }
            auto path = pagePath(options->output, number);
            if (!writePage(context, view, status, *options, path)) {
                // A failed save stops the run; the pages already written stay on disk and have
                // already been listed.
                result = failure("could not write " + path.string());
                break;
            }
            std::printf("%s\n", path.string().c_str());
        }
    }
    // The printed path list is the command's output, so a failed flush of stdout counts as a
    // failure. This is checked only when every page was written.
    if (result == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        return failure("could not list the pages written");
    return result;
}

}
