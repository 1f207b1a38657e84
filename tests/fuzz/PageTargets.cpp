#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "view/KeyMap.h"
#include "view/ReaderController.h"
#include "view/ReaderControllerHost.h"
#include "layout/ColorTable.h"
#include "layout/DisplaySettings.h"
#include "layout/DrawContext.h"
#include "layout/FontBackend.h"
#include "layout/FontCache.h"
#include "layout/LayoutLine.h"
#include "layout/PageFormatter.h"
#include "layout/PageGeometry.h"
#include "layout/PageScene.h"
#include "layout/ReadingView.h"
#include "platform/SettingsKeys.h"
#include "reading/Book.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zelbo::fuzz {

namespace {

// A small window: every rule of layout shows on a page of few lines, and each
// page costs little to lay out.
constexpr std::int32_t Width = 160;
constexpr std::int32_t Height = 224;

#ifdef __clang__
#define ZELBO_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define ZELBO_FUZZ_NO_COVERAGE
#endif

// A font whose advances depend on the character, as a real font's do: none
// for combining marks and zero-width characters, a full em for wide scripts,
// half an em for the rest, one more when bold. Its loop runs for every
// character measured and is the target's own, so it is left out of the
// coverage the fuzzer follows.
class FuzzFont final : public PlatformFont {
public:
    explicit FuzzFont(const FontRequest& request)
        : m_size(std::max(request.size, 1))
        , m_bold(request.bold)
    {
    }

    FontMetrics metrics() override { return { m_size - m_size / 4, m_size / 4, 0 }; }

    ZELBO_FUZZ_NO_COVERAGE TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents) override
    {
        TextExtent extent;
        for (std::int32_t i = 0; i < count; ++i) {
            extent.total += advance(text[i]);
            if (extent.fit == i && extent.total <= maxExtent) {
                extent.fit = i + 1;
                if (partialExtents)
                    partialExtents[i] = extent.total;
            }
        }
        return extent;
    }

private:
    ZELBO_FUZZ_NO_COVERAGE std::int32_t advance(char16_t c) const
    {
        if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF)
            return 0;
        const std::int32_t bold = m_bold ? 1 : 0;
        if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60))
            return m_size + bold;
        return m_size / 2 + bold;
    }

    std::int32_t m_size;
    bool m_bold;
};

class FuzzFontBackend final : public FontBackend {
public:
    std::unique_ptr<PlatformFont> createFont(const FontRequest& request) override
    {
        return std::make_unique<FuzzFont>(request);
    }
};

// Draws nothing; holds painting to what every device relies on: a text's
// advances, when given, cover its characters.
class CheckingDevice final : public DrawDevice {
public:
    std::int32_t pixelsPerInch() override { return 96; }
    void fillRect(const Rect&, Color) override { }
    void drawText(PlatformFont&, std::int32_t, std::int32_t, std::u16string_view text,
        std::span<const std::int32_t> advances, Color) override
    {
        if (!advances.empty() && advances.size() < text.size())
            std::abort();
    }
    void drawPolyline(std::span<const Point>, Color) override { }
    void drawPicture(const Picture&, const Rect&, Point) override { }
};

// The fonts, made for each input so that no font an earlier input asked for
// is already there.
struct PageFonts {
    FuzzFontBackend backend;
    FontCache cache { &backend };
    CheckingDevice device;
};

// Shared by every input, and only read: the default colours and key map.
const ColorTable& defaultColors()
{
    static const ColorTable colors;
    return colors;
}

KeyMap& defaultKeys()
{
    static KeyMap keys;
    static const bool loaded = (keys.load(MemorySettingsStore()), true);
    static_cast<void>(loaded);
    return keys;
}

// The input as a book opened by path, as the reader opens one: the source
// kind, the format and the code page detected; pictures decode to one pixel.
struct InputBook {
    explicit InputBook(std::string_view bytes)
        : file(bytes)
    {
        fuzz.context.pictures = &pictures;
        book = Book::open(fuzz.context, file.path());
    }

    MemoryFile file;
    FuzzContext fuzz;
    TinyPictureDecoder pictures;
    std::unique_ptr<Book> book;
};

// The lines of the page as painting and hit-testing read them: each text
// line's arrays as long as its text, which holds the characters it covers,
// and those within their paragraph.
void checkLines(const PageFormatter& formatter, Book& book)
{
    for (const LayoutLine& line : formatter.lines()) {
        if (line.flags & LineFlag::PictureStrip)
            continue;
        const std::size_t size = line.text.size();
        if (line.attributes.size() != size || line.advances.size() != size)
            std::abort();
        if (line.count < 0 || static_cast<std::size_t>(line.count) > size || line.position.offset < 0)
            std::abort();
        const Position& at = line.position;
        if (line.count > 0 && at.offset + line.count > book.paragraphLength(at.body, at.paragraph))
            std::abort();
    }
}

void paint(PageFonts& fonts, const ReadingView& view, const PageScene& scene)
{
    if (!view.formatter() || !view.book())
        return;
    checkLines(*view.formatter(), *view.book());
    DrawContext context(fonts.cache, fonts.device);
    paintPage(context, view.geometry(), defaultColors(), scene, view.geometry().clientRect);
}

// Display settings picked by the input's size, so that every orientation,
// both column counts, hyphenation and alignment meet every book.
DisplaySettings settingsFor(std::size_t size)
{
    DisplaySettings settings;
    settings.orientation = static_cast<std::int32_t>(size % 4) * 900;
    settings.columns = 1 + static_cast<std::int32_t>(size / 4 % 2);
    settings.hyphenate = size / 8 % 2 != 0;
    settings.justify = size / 16 % 2 == 0;
    settings.fontSize = 7 + static_cast<std::int32_t>(size / 32 % 10);
    return settings;
}

// The window points over characters of the page that carry a link, at most
// `limit` of them.
std::vector<Point> linkPoints(const ReadingView& view, Book& book, std::size_t limit)
{
    std::vector<Point> points;
    const PageFormatter& page = *view.formatter();
    checkLines(page, book);
    Paragraph paragraph;
    Position fetched { -1, 0, -1 };
    for (std::int32_t k = 0; k < page.columns(); ++k) {
        std::int32_t top = 0;
        for (const LayoutLine& line : page.columnLines(k)) {
            const Position& at = line.position;
            if (!(line.flags & LineFlag::PictureStrip) && line.count > 0) {
                if (at.body != fetched.body || at.paragraph != fetched.paragraph) {
                    book.getParagraph(paragraph, at.body, at.paragraph);
                    fetched = at;
                }
                for (const LinkTriple& link : paragraph.links.span()) {
                    const std::int32_t offset = std::max(link.start, at.offset);
                    if (offset >= at.offset + line.count || offset >= link.start + link.length
                        || points.size() >= limit)
                        continue;
                    std::int32_t x = k * view.geometry().columnWidth + page.margin() + line.x;
                    for (std::int32_t j = 0; j < offset - at.offset; ++j)
                        x += line.advances[static_cast<std::size_t>(j)];
                    x += line.advances[static_cast<std::size_t>(offset - at.offset)] / 2;
                    points.push_back(view.geometry().pageToScreen({ x, top + line.height / 2 }));
                }
            }
            top += line.height;
        }
    }
    return points;
}

}

void fuzzPages(const std::uint8_t* data, std::size_t size)
{
    InputBook input(asText(data, size));
    if (!input.book)
        return;

    PageFonts fonts;
    ReadingView view(fonts.cache, fonts.device, settingsFor(size));
    view.resize(Width, Height);
    view.attachBook(std::move(input.book));
    auto shown = [&] { paint(fonts, view, sceneOf(view)); };
    shown();

    // One way of moving through the book, picked by the input's size as the
    // settings are: each input lays out a few pages, and every way meets
    // every book.
    switch (size / 320 % 4) {
    case 0:
        view.scrollView(false, ReadingView::Page);
        shown();
        view.scrollView(true, ReadingView::Page);
        view.scrollView(false, ReadingView::Line);
        shown();
        break;
    case 1:
        view.goToPercent(50);
        shown();
        view.nextSection();
        view.previousSection();
        shown();
        break;
    case 2:
        view.goToLastPage();
        shown();
        view.scrollView(true, ReadingView::Page);
        shown();
        break;
    default: {
        // Turned a quarter, in a window smaller than a line of text.
        DisplaySettings turned = view.settings();
        turned.orientation = (turned.orientation + 900) % 3600;
        view.applyDisplaySettings(turned);
        view.resize(31, 23);
        shown();
        view.scrollView(false, ReadingView::Page);
        shown();
        break;
    }
    }
}

void fuzzTaps(const std::uint8_t* data, std::size_t size)
{
    InputBook input(asText(data, size));
    if (!input.book)
        return;

    // Notes show in a popup; the page in one or two columns, turned as the
    // input's size says.
    const auto parameter = [&](const settings::IntSetting& setting, std::size_t value) {
        input.fuzz.settings.writeInt(settings::section::Parameters, setting.name, static_cast<std::int32_t>(value));
    };
    parameter(settings::NotePopup, 1);
    parameter(settings::Columns, 1 + size % 2);
    parameter(settings::Orientation, size / 2 % 4 * 900);
    PageFonts fonts;
    WindowlessHost host;
    ReaderController controller(host, input.fuzz.settings, defaultKeys(), fonts.cache, fonts.device);
    controller.start(Width, Height);
    controller.setBook(std::move(input.book));
    if (!controller.model().formatter())
        return;
    auto tap = [&](Point point) {
        controller.stylusDown(point);
        controller.stylusUp(point);
        paint(fonts, controller.model(), controller.scene());
    };

    // The links shown on the first page tapped (eight at most): a note's
    // popup is painted and closed by the next tap, a link followed is gone
    // back from.
    for (const Point& point : linkPoints(controller.model(), *controller.book(), 8)) {
        tap(point);
        switch (controller.lastTap().kind) {
        case ReaderController::TapResult::Kind::Note:
            tap(point);
            break;
        case ReaderController::TapResult::Kind::Link:
            controller.historyBack();
            break;
        default:
            break;
        }
    }

    // In page coordinates, whichever way the page is turned: words down the
    // page, without a dictionary; a drag that selects the text between two
    // places, copied; the status strip's ends and middle.
    const PageGeometry& geometry = controller.model().geometry();
    const auto onPage = [&](std::int32_t x, std::int32_t y) { return geometry.pageToScreen({ x, y }); };
    const std::int32_t pageWidth = geometry.pageWidth;
    const std::int32_t pageHeight = geometry.pageHeight;
    for (std::int32_t y = 10; y < pageHeight - 20; y += 80)
        tap(onPage(pageWidth / 2, y));
    controller.stylusDown(onPage(10, 10));
    controller.stylusMove(onPage(pageWidth / 2, pageHeight / 2));
    controller.stylusUp(onPage(pageWidth - 10, pageHeight / 2));
    controller.selectedText();
    paint(fonts, controller.model(), controller.scene());
    for (std::int32_t x : { 2, pageWidth / 2, pageWidth - 70 })
        tap(onPage(x, pageHeight - 3));
}

}
