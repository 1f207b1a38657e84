#pragma once

#include "document/Paragraph.h"
#include "layout/DrawContext.h"
#include "layout/LayoutLine.h"
#include "document/Position.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zelbo {

class Document;

// What line breaking reads from the page formatter: the usable line width, the
// global justify and hyphenate settings, and for pictures the column, margin,
// page height, orientation and the document that holds them.
struct LineSettings {
    std::int32_t textWidth { 1 }; // column width - 2 x margin, at least 1
    bool justify { false };
    bool hyphenate { false };
    std::int32_t columnWidth { 0 };
    std::int32_t margin { 0 };
    std::int32_t pageHeight { 1 };
    std::int32_t orientation { 0 };
    Document* pictures { nullptr };
};

// Appends the lines of `paragraph` from position.offset, advancing the offset
// past each line and the spaces after it. Returns 0 when heightLimit <= 0 or a
// non-empty paragraph has nothing left from the offset; the height of the
// lines appended when the paragraph ended or they filled heightLimit exactly;
// -1 when the next line did not fit (the lines that did stay appended and the
// position names the first character not placed). May set hyphenation points
// in the paragraph's attributes.
std::int32_t layoutParagraph(const LineSettings& settings, DrawContext& context, Paragraph& paragraph,
    Position& position, std::vector<LayoutLine>& lines, std::int32_t heightLimit);

// Appends the lines of the paragraph that end at its length (the cut), in
// order, with at least `wantedHeight` pixels of them when the paragraph has
// that many before the cut; `at` names the paragraph and body. A line depends
// only on the offset it starts at and the text after it, so two layouts that
// share one line start give the same lines from there on. Near the start the
// paragraph is laid out from its first character, as paging forward does;
// further in, from the first word start after a point on a grid of
// ResyncSpan characters, one or more spans before the cut, so that the cost
// does not grow with the offset of the cut. The lines laid out before the
// page's share let the two layouts meet: in ordinary text they do within a
// few lines.
void layoutBeforeCut(const LineSettings& settings, DrawContext& context, Paragraph& paragraph, Position at,
    std::vector<LayoutLine>& lines, std::int32_t wantedHeight);
inline constexpr std::int32_t ResyncSpan = 4096;

// Sets HyphenPoint on Cyrillic words unless the paragraph has its
// HyphenationDone flag, and sets that flag.
void computeHyphenPoints(Paragraph& paragraph);

struct MeasuredRuns {
    std::int32_t fit { 0 };
    std::int32_t lineHeight { 1 };
    std::int32_t ascent { 1 };
};

// Measures the characters from `offset` (below `total`) in runs of equal font
// (equal low 8 attribute bits) while they fit into maxWidth, with upright
// fonts. positions[k] becomes the advance of the first k characters, for k up
// to fit; positions must have room for total - offset + 1 entries. The line
// height and ascent are the tallest of the fonts measured, starting from the
// values passed in.
MeasuredRuns measureRuns(DrawContext& context, const Paragraph& paragraph, std::int32_t offset,
    std::int32_t total, std::int32_t maxWidth, std::int32_t* positions, std::int32_t lineHeight = 1,
    std::int32_t ascent = 1);

// Narrows the line by the indents (1/25 inch each) and moves its start right
// by the left and first-line ones; a line is never narrower than 50 pixels.
void applyIndents(std::int32_t& width, std::int32_t& x, std::int32_t left, std::int32_t right, std::int32_t first,
    std::int32_t pixelsPerInch);

// The strips of a picture paragraph; same contract as layoutParagraph. A
// paragraph without a picture is skipped whole and gives 0.
std::int32_t layoutPicture(const LineSettings& settings, DrawContext& context, Paragraph& paragraph,
    Position& position, std::vector<LayoutLine>& lines, std::int32_t heightLimit);

// Lays out a popup's text (paragraphs split at CR and LF, empty ones dropped)
// into at most `width` x `height` pixels, unjustified, replacing `lines`.
// Gives back the width and height used.
void layoutFreeText(const LineSettings& settings, DrawContext& context, std::int32_t& width, std::int32_t& height,
    std::uint16_t attribute, std::u16string_view text, std::vector<LayoutLine>& lines);

}
