/*
 * Computes, paints and hit-tests the status strip at the bottom of a page. measure turns a page's
 * start and end positions and a contents list into character progress and tick offsets, held in
 * the StatusLine fields. text and statusTextAreaWidth give the page-number and clock text and the
 * width reserved for it at the strip's right end. paintStatusLine draws the gauge, ticks and text
 * from those fields. statusTapAt maps a tap on the bottom rows back to a section step or a
 * proportional character target, using the same margins the painter uses.
 */
#include "layout/StatusLine.h"

#include "reading/Book.h"
#include "layout/ColorTable.h"
#include "layout/PagePainter.h"
#include "layout/SystemStatus.h"
#include "reading/FileState.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zelbo {

namespace {

// The gauge starts this far from the strip's left and ends this far before the text area.
// statusTapAt uses the same two margins as its previous-section and next-section zones.
constexpr std::int32_t GaugeInset = 14;
constexpr std::int32_t CharactersPerPage = 2048;
constexpr std::int32_t StatusFontSize = 9;

// A body's length in characters is where a paragraph one past its last would start, that is
// paragraphStart at the paragraph count.
std::int32_t bodyLength(const Book& book, std::int32_t body)
{
    return book.paragraphStart(body, book.paragraphCount(body));
}

// a * b / c in 64 bits, for positions along the gauge.
std::int32_t scaled(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // The product is taken in 64 bits because it can pass 32 bits: a 512-pixel gauge times an
    // offset of 10,000,000 characters is over 5 billion. A zero divisor gives 0.
    return c == 0 ? 0 : static_cast<std::int32_t>(a * b / c);
}

}

std::int32_t charOffsetOf(const Book& book, const Position& position)
{
    return book.paragraphStart(position.body, position.paragraph) + position.offset;
}

void StatusLine::measure(Book& book, const Position& start, const Position& end, const FileState* contents)
{
    const std::int32_t body = start.body;
    total = bodyLength(book, body);
    // On a dictionary page (body -1) progress is where the start's paragraph begins. Otherwise it
    // is the offset of the page's end, so the gauge covers everything up to the bottom of the
    // page.
    current = body == -1 ? book.paragraphStart(body, start.paragraph) : charOffsetOf(book, end);
    ticks.clear();
    // Resetting first means a call without contents leaves no ticks or counts from an earlier
    // page.
    entryCount = topLevelCount = bookmarkCount = 0;
    if (!contents)
        return;
    // Whether ticks fit is a matter of the strip's own body: a book's notes
    // (hundreds of sections in a body of their own) never crowd its main text.
    for (const ContentsEntry& entry : contents->entries()) {
        if (entry.position.body != body)
            continue;
        ticks.push_back({ charOffsetOf(book, entry.position), entry.isBookmark(), entry.level });
        ++entryCount;
        if (entry.isBookmark())
            ++bookmarkCount;
        // Bookmarks count here too, so bookmarks and top-level sections together decide whether
        // top-level ticks fit.
        if (entry.isBookmark() || entry.level == 0)
            ++topLevelCount;
    }
}

std::string StatusLine::text(std::int32_t hour, std::int32_t minute, std::int32_t batteryPercent) const
{
    char clock[64] = "";
    if (clockEnable) {
        // 255 is the reading's value when no battery level could be read.
        if (batteryPercent == 255)
            std::snprintf(clock, sizeof clock, " %d:%.2d [--]", hour, minute);
        else
            std::snprintf(clock, sizeof clock, " %d:%.2d [%d]", hour, minute, batteryPercent >= 100 ? 99 : batteryPercent);
    }
    char page[96];
    // Page numbers count from 1: current 5000 gives 5000 / 2048 = 2, shown as page 3.
    std::snprintf(page, sizeof page, "%d%s", current / CharactersPerPage + 1, clock);
    return page;
}

namespace {

// The page text's font: a small fixed face whatever the reading font.
void selectStatusFont(DrawContext& context, bool upright)
{
    context.selectFont(StatusFontSize, FontStyle::KeepWeight | FontStyle::FixedFace, upright);
}

}

std::int32_t statusTextAreaWidth(DrawContext& context, bool clockEnable, const Book* book, std::int32_t body)
{
    const std::int32_t total = book ? bodyLength(*book, body) : 0;
    // The texts of StatusLine::text at their longest, with each digit tried
    // in every place a digit goes: digits may differ in width.
    const std::size_t pageDigits = std::to_string(std::max(total, 0) / CharactersPerPage + 1).size();
    selectStatusFont(context, true);
    std::int32_t width = 0;
    // Each digit is tried repeated in every digit place, for example "77 77:77 [77]", so the
    // widest digit of the font sets the width.
    for (char digit = '0'; digit <= '9'; ++digit) {
        const std::string page(pageDigits, digit);
        const std::string two(2, digit);
        std::vector<std::string> texts { page };
        if (clockEnable)
            texts = { page + ' ' + two + ':' + two + " [" + two + ']', page + ' ' + two + ':' + two + " [--]" };
        for (const std::string& text : texts) {
            const std::u16string wide(text.begin(), text.end());
            width = std::max(width,
                context.measureText(wide.data(), static_cast<std::int32_t>(wide.size()), 0, nullptr).total);
        }
    }
    // The extra pixel is the one before the text, which paintStatusLine draws at r - k - 1.
    return std::max(clockEnable ? 60 : 20, width + 1);
}

void paintStatusLine(PagePainter& painter, const Rect& strip, const StatusLine& status)
{
    DrawContext& context = painter.context();
    const ColorTable& colors = painter.colors();
    const std::int32_t l = strip.left;
    const std::int32_t t = strip.top;
    const std::int32_t r = strip.right;
    const std::int32_t k = status.clockAreaWidth;
    // The gauge span: a strip from 0 to 600 with a 60-pixel text area gives 600 - 60 - 28 = 512
    // pixels.
    const std::int32_t length = (r - l) - k - 2 * GaugeInset;

    painter.fillRect(strip, colors.color(ColorTable::Background));

    // An empty body shows a full gauge. Otherwise the fill is proportional: length 512, current
    // 1024 and total 4096 fill 128 pixels.
    const std::int32_t filled = status.total == 0 ? length : scaled(length, status.current, status.total);
    const Color gauge = colors.color(ColorTable::Gauge);
    painter.drawSegment({ l + GaugeInset, t + 1 }, { l + GaugeInset + filled, t + 1 }, gauge);
    painter.drawSegment({ l + GaugeInset, t + 3 }, { l + GaugeInset + filled, t + 3 }, gauge);

    const Color section = colors.color(ColorTable::SectionTick);
    // A line with short and tall marks near both gauge ends, drawn whatever the progress.
    painter.drawSegment({ l + 3, t + 2 }, { r - k - 3, t + 2 }, section);
    for (std::int32_t x : { l + 4, l + 7, r - k - 8, r - k - 5 })
        painter.drawSegment({ x, t + 1 }, { x, t + 4 }, section);
    for (std::int32_t x : { l + 5, l + 8, r - k - 9, r - k - 6 })
        painter.drawSegment({ x, t }, { x, t + 5 }, section);

    if (status.total != 0) {
        // Each kind of tick is drawn only while its count stays below a third of the strip width.
        // For a 600-pixel strip (w 200), 250 entries hide every nested tick, while top-level ticks
        // still show if fewer than 200.
        const std::int32_t w = (r - l) / 3;
        const bool topLevel = status.topLevelCount < w;
        const bool nested = status.entryCount < w;
        const bool bookmarks = status.bookmarkCount < w;
        const Color bookmark = colors.color(ColorTable::BookmarkTick);
        for (const auto& tick : status.ticks) {
            // Bookmarks and top-level sections get full-height ticks (rows t to t+5); nested
            // sections get shorter ones (t+1 to t+4).
            bool wanted = tick.bookmark ? bookmarks : tick.level > 0 ? nested : topLevel;
            if (!wanted)
                continue;
            const std::int32_t x = l + GaugeInset + scaled(length, tick.offset, status.total);
            if (tick.bookmark)
                painter.drawSegment({ x, t }, { x, t + 5 }, bookmark);
            else if (tick.level > 0)
                painter.drawSegment({ x, t + 1 }, { x, t + 4 }, section);
            else
                painter.drawSegment({ x, t }, { x, t + 5 }, section);
        }
    }

    StatusReading reading;
    // With the clock off or no source, the default reading (0:00, battery 255) is passed on; text
    // ignores it when the clock is off.
    if (status.clockEnable && status.source)
        reading = status.source->read();
    std::string text = status.text(reading.hour, reading.minute, reading.batteryPercent);
    std::u16string wide(text.begin(), text.end());
    selectStatusFont(context, false);
    painter.drawText(r - k - 1, t - StatusTextRise, wide, {}, colors.color(ColorTable::Text));
}

StatusTap statusTapAt(Point page, std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t clockAreaWidth,
    std::int32_t total)
{
    StatusTap tap;
    // Only the bottom 10 pixels of the page count; any other tap stays Outside, the default kind.
    if (page.y < pageHeight - 10 || page.y >= pageHeight)
        return tap;
    const std::int32_t right = pageWidth;
    // Zones are tested left to right. With pageWidth 600 and clockAreaWidth 60: x below 14 is
    // previous, x from 540 on is nothing, 526 to 539 is next, and the rest is a jump.
    if (page.x < GaugeInset)
        tap.kind = StatusTap::Kind::PreviousSection;
    else if (page.x >= right - clockAreaWidth)
        tap.kind = StatusTap::Kind::Nothing;
    else if (page.x >= right - clockAreaWidth - GaugeInset)
        tap.kind = StatusTap::Kind::NextSection;
    else {
        tap.kind = StatusTap::Kind::Jump;
        // Example: x 270 on a 512-pixel span is 256 pixels in; with total 4096 the target is 4096
        // * 256 / 512 = 2048.
        tap.target = scaled(total, page.x - GaugeInset, pageWidth - clockAreaWidth - 2 * GaugeInset);
    }
    return tap;
}

}
