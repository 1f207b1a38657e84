#pragma once

#include "layout/Rect.h"
#include "document/Position.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo {

class Book;
class DrawContext;
class FileState;
class PagePainter;
class StatusSource;

// The body character offset of a position: where its paragraph starts plus
// its offset.
std::int32_t charOffsetOf(const Book& book, const Position& position);

// What the status strip at the bottom of the page shows: a gauge filled to
// the end of the page, ticks for sections and bookmarks, and the page number
// (2048 characters to a page) with the clock and battery.
struct StatusLine {
    // The strip keeps this much at its right end for the text (see
    // statusTextAreaWidth).
    std::int32_t clockAreaWidth { 60 };
    bool clockEnable { true };
    StatusSource* source { nullptr };

    // Progress in characters of the page's body.
    std::int32_t total { 0 };
    std::int32_t current { 0 };

    struct Tick {
        std::int32_t offset; // body characters
        bool bookmark;
        std::int32_t level; // -1 for bookmarks, 0 for top-level sections
    };
    std::vector<Tick> ticks; // every entry of the page's body, in list order
    // The counts that decide which ticks fit, of the page's body's entries.
    std::int32_t entryCount { 0 };
    std::int32_t topLevelCount { 0 }; // top-level sections plus bookmarks
    std::int32_t bookmarkCount { 0 };

    // Fills the progress and the ticks from the page [start, end): total is
    // the body's length, current the offset of the page's end (of the start's
    // paragraph on a dictionary page, body -1).
    void measure(Book& book, const Position& start, const Position& end, const FileState* contents);

    // The page text, "%d%s": the page number and the clock text, which is
    // " %d:%.2d [%d]" (100 shown as 99), " %d:%.2d [--]" without a battery
    // level, or empty without the clock.
    std::string text(std::int32_t hour, std::int32_t minute, std::int32_t batteryPercent) const;
};

// The width the strip keeps at its right end for the page text: the widest
// text the body can show (its last page number, and with the clock the widest
// time and battery level) in the status line's font, with the pixel the text
// starts before it; never less than the 60 pixels (20 without the clock) the
// strip was laid out for. Without a book, as for an empty body.
std::int32_t statusTextAreaWidth(DrawContext& context, bool clockEnable, const Book* book, std::int32_t body);

// Draws the strip (page coordinates) with the painter's colours and turn.
void paintStatusLine(PagePainter& painter, const Rect& strip, const StatusLine& status);

// What a tap in the bottom 10 pixels of the page does, status line shown or
// not: x < 14 the previous section or bookmark; the 14 pixels before the text
// area the next one; the text area nothing; anything between a jump to the
// proportional place of the body.
struct StatusTap {
    enum class Kind { Outside, PreviousSection, NextSection, Nothing, Jump };
    Kind kind { Kind::Outside };
    std::int32_t target { 0 }; // body characters, for a jump
};
StatusTap statusTapAt(Point page, std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t clockAreaWidth,
    std::int32_t total);

}
