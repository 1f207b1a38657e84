// zelbo layout: pages of a book as the reader formats them with the real
// fonts, one line of text per layout line.

#include "tools/zelbo/Command.h"
#include "tools/zelbo/pages/PageOptions.h"
#include "tools/zelbo/pages/OffscreenApplication.h"
#include "tools/zelbo/pages/PagesContext.h"

#include "encodings/Utf.h"
#include "reading/Book.h"
#include "layout/FontCache.h"
#include "layout/ReadingView.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/QtDrawDevice.h"
#include "qt/QtFontBackend.h"
#include "sources/ArchivePath.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>

namespace zelbo::cli {

namespace {

const Command& layoutCommand()
{
    return commandNamed("layout");
}

// Prints a header with the page's start and end, then every layout line of each column as column,
// position, x, height and text, tab-separated; each page is written out at once.
void printPage(std::int32_t number, const PageFormatter& page)
{
    std::string out = "page " + std::to_string(number) + " start " + formatPosition(page.start()) + " end "
        + formatPosition(page.end()) + '\n';
    for (std::int32_t column = 0; column < page.columns(); ++column) {
        for (const LayoutLine& line : page.columnLines(column)) {
            out += std::to_string(column) + '\t' + formatPosition(line.position) + '\t' + std::to_string(line.x) + '\t'
                + std::to_string(line.height) + '\t';
            appendUtf8(out, std::u16string_view(line.text.data(), line.text.size()));
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Defaults: a 240x320 page, one page, formatted forward from a default-constructed Position.
struct LayoutOptions {
    std::string path;
    std::int32_t width { 240 };
    std::int32_t height { 320 };
    std::int32_t pages { 1 };
    bool backward { false };
    Position from;
    DisplaySettings display;
};

// Parses the command line over the "Parameters" defaults; a message on error.
std::optional<LayoutOptions> parseOptions(std::span<const std::string> words, std::string& error)
{
    // Only --backward is a flag; the other known options take values.
    constexpr std::string_view Flags[] = { "backward" };
    constexpr std::string_view Known[] = { "size", "font", "font-size", "bold", "columns", "margin", "justify",
        "hyphenate", "rotate", "from", "pages", "backward" };
    auto arguments = Arguments::parseOne(words, Flags, Known, "book", error);
    if (!arguments)
        return std::nullopt;

    LayoutOptions options;
    options.path = arguments->single();
    // Display settings start from what an empty store gives, so the reader's saved settings never
    // affect the layout.
    options.display = DisplaySettings::read(MemorySettingsStore());
    options.backward = arguments->has("backward");

    if (!readPageSize(*arguments, 20000, options.width, options.height, error)
        || !readStartPosition(*arguments, options.from, error)
        || !readOrientation(*arguments, options.display.orientation, error))
        return std::nullopt;
    if (auto face = arguments->option("font"))
        options.display.fontFace = *face;

    // Each integer option with its inclusive range and the setter used when the value fits; for
    // example --columns 5 fails with "--columns takes 1..4".
    struct Ranged {
        std::string_view name;
        long long low, high;
        std::function<void(long long)> apply;
    };
    const Ranged ranged[] = {
        { "font-size", 1, 500, [&](long long v) { options.display.fontSize = static_cast<std::int32_t>(v); } },
        { "bold", 0, 1, [&](long long v) { options.display.fontBold = v != 0; } },
        { "columns", 1, 4, [&](long long v) { options.display.columns = static_cast<std::int32_t>(v); } },
        { "margin", 0, 1000, [&](long long v) { options.display.margins = static_cast<std::int32_t>(v); } },
        { "justify", 0, 1, [&](long long v) { options.display.justify = v != 0; } },
        { "hyphenate", 0, 1, [&](long long v) { options.display.hyphenate = v != 0; } },
        { "pages", 1, 1000000, [&](long long v) { options.pages = static_cast<std::int32_t>(v); } },
    };
    for (const auto& option : ranged) {
        auto value = arguments->integerOption(option.name, error);
        if (!error.empty())
            return std::nullopt;
        // An option not given keeps its default.
        if (!value)
            continue;
        if (*value < option.low || *value > option.high) {
            error = "--" + std::string(option.name) + " takes " + std::to_string(option.low) + ".."
                + std::to_string(option.high);
            return std::nullopt;
        }
        option.apply(*value);
    }
    return options;
}

}

int runLayout(std::span<const std::string> words)
{
    const Command& command = layoutCommand();
    std::string error;
    auto options = parseOptions(words, error);
    if (!options)
        return usageError(command, error);

    // The application must exist before the fonts in the pages context and outlive them, which
    // this order of declaration gives.
    OffscreenApplication application;
    PagesContext pages;
    LayoutContext& context = pages.context();

    auto book = openBookOrReport(context, options->path);
    if (!book)
        return 1;

    FontCache& cache = context.fonts;
    int status = 0;
    {
        // The 1x1 image only gives the painter a device; pages are measured with the real fonts
        // and printed as text.
        QImage surface(1, 1, QImage::Format_RGB32);
        QPainter painter(&surface);
        QtDrawDevice device(painter);
        ReadingView view(cache, device, options->display);
        view.resize(options->width, options->height);
        view.attachBook(std::move(book));
        PageFormatter& page = *view.formatter();

        bool shown;
        if (options->backward) {
            DrawContext context(cache, device);
            // Backward formatting lays out the page that comes before --from, as the error message
            // below says.
            shown = page.formatBackward(context, options->from, Position {});
        } else {
            DrawContext context(cache, device);
            shown = page.formatForward(context, options->from);
        }
        // When no first page can be shown, the failure status is kept and the flush check below is
        // skipped.
        if (!shown) {
            status = failure("nothing to show " + std::string(options->backward ? "before " : "from ")
                + formatPosition(options->from));
        } else {
            printPage(1, page);
            // Later pages come from scrolling the view one page at a time and stop early at the
            // document's start or end; --pages 3 on a two-page book prints pages 1 and 2.
            for (std::int32_t number = 2; number <= options->pages; ++number) {
                if (options->backward ? page.atDocumentStart() : page.atDocumentEnd())
                    break;
                view.scrollView(options->backward, ReadingView::Page);
                printPage(number, page);
            }
        }
    }
    // The flush is checked only on success, so a write error does not hide an earlier failure.
    if (status == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        return failure("could not write the pages");
    return status;
}

}
