/*
 * Breaks a paragraph's text into LayoutLines that fit a width. layoutParagraph measures each line
 * with measureRuns into a per-thread buffer of cumulative advances, then backs off to a dash,
 * hyphenation point or space. It then copies the characters, attributes and advances into the line
 * and aligns or justifies it. layoutPicture turns a picture paragraph into strips, one character
 * per strip. layoutBeforeCut rebuilds the lines that end at a cut for paging backward, and
 * layoutFreeText lays out popup text through layoutParagraph. Fonts are selected in the
 * DrawContext along the way, so afterwards the context holds the last font used.
 */
#include "layout/LineBreaker.h"

#include "document/Document.h"

#include <algorithm>
#include <limits>
#include <unicode/uchar.h>

namespace zelbo {

namespace {

constexpr char16_t Space = u' ';
constexpr char16_t HyphenMinus = u'-';
constexpr std::int32_t NarrowestLine = 50;
constexpr std::int32_t MeasurePiece = 256;
// A line takes at most this many characters whatever their advances (a run
// of zero-width ones), so that the advances of a line are measured into a
// buffer of this size, not one of the rest of a paragraph of megabytes.
constexpr std::int32_t LineCharacters = 1 << 16;

// A code unit from here up to 0xDC00 begins a surrogate pair; cutting a piece or a line right
// after one would split a character.
bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

bool isDash(char16_t c)
{
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}

bool isLetter(char16_t c)
{
    return u_isalpha(c);
}

std::int32_t textCount(const Paragraph& paragraph)
{
    return static_cast<std::int32_t>(paragraph.text.size());
}

// Documents give one attribute word per character; a paragraph that comes
// without (or with too few) gets zero words, so the rest never reads past them.
void ensureAttributes(Paragraph& paragraph)
{
    // The existing words are kept at the front of the new, text-sized array, which replaces the
    // old one.
    if (paragraph.attributes.size() >= paragraph.text.size())
        return;
    SharedArray<std::uint16_t> attributes(paragraph.text.size());
    std::copy(paragraph.attributes.begin(), paragraph.attributes.end(), attributes.begin());
    paragraph.attributes = std::move(attributes);
}

// The advances of one line are measured into this buffer, which only grows:
// formatting a page allocates nothing per line for it.
std::vector<std::int32_t>& positionBuffer(std::size_t size)
{
    // Each thread has its own buffer. A resize may move its storage, so a pointer taken from it
    // holds only until the next call that grows it.
    thread_local std::vector<std::int32_t> buffer;
    if (buffer.size() < size)
        buffer.resize(size);
    return buffer;
}

// Where a line may start: the first word start at or after `from` and below
// `limit`, or `from` itself in a stretch without spaces.
std::int32_t wordStartFrom(const Paragraph& paragraph, std::int32_t from, std::int32_t limit)
{
    // Starting at 1 lets text[i - 1] be read. A word start is a non-space right after a space, so
    // offset 0 comes back only as `from` itself.
    for (std::int32_t i = std::max(from, 1); i < limit; ++i) {
        if (paragraph.text[i - 1] == Space && paragraph.text[i] != Space)
            return i;
    }
    return from;
}

LayoutLine emptyLine(const Position& position, std::int32_t height, std::int32_t ascent)
{
    LayoutLine line;
    line.position = position;
    line.flags = LineFlag::Empty;
    line.height = height;
    line.ascent = ascent;
    return line;
}

}

void applyIndents(std::int32_t& width, std::int32_t& x, std::int32_t left, std::int32_t right, std::int32_t first,
    std::int32_t pixelsPerInch)
{
    // 64-bit products: indents come from book files and may be absurd.
    std::int64_t shift = std::int64_t(pixelsPerInch) * (std::int64_t(left) + first) / 25;
    // The left shift is capped so that 50 pixels remain; the right indent is limited by the floor
    // applied after it.
    if (width - shift < NarrowestLine)
        shift = width - NarrowestLine;
    width = static_cast<std::int32_t>(width - shift);
    x = static_cast<std::int32_t>(x + shift);
    std::int64_t narrowed = width - std::int64_t(pixelsPerInch) * right / 25;
    width = narrowed < NarrowestLine ? NarrowestLine : static_cast<std::int32_t>(narrowed);
}

MeasuredRuns measureRuns(DrawContext& context, const Paragraph& paragraph, std::int32_t offset, std::int32_t total,
    std::int32_t maxWidth, std::int32_t* positions, std::int32_t lineHeight, std::int32_t ascent)
{
    // Starts with fit 0 and the caller's height and ascent; those two are replaced only by a
    // taller font.
    MeasuredRuns result { 0, lineHeight, ascent };
    positions[0] = 0;
    std::int32_t remaining = total - offset;
    std::int32_t x0 = 0;
    std::int32_t o = offset;
    const char16_t* text = paragraph.text.data();
    const std::uint16_t* attributes = paragraph.attributes.data();
    while (remaining > 0 && maxWidth > 0) {
        // The low 8 bits of the attribute word pick the font, and a run ends where they change.
        std::uint16_t font = attributes[o] & 0xFF;
        // A long run is measured a piece at a time: a line holds a few hundred
        // characters at most, and the rest of a paragraph of megabytes need
        // not be looked at for each of its lines. Characters measure on their
        // own, so the pieces add up to the run; a surrogate pair stays whole.
        std::int32_t runLength = 1;
        while (runLength < remaining && runLength < MeasurePiece && (attributes[o + runLength] & 0xFF) == font)
            ++runLength;
        // Example: a run of 300 equal-font characters is measured as 256 then 44, or as 255 then
        // 45 when the 256th is a high surrogate.
        if (runLength == MeasurePiece && runLength < remaining && isHighSurrogate(text[o + runLength - 1]))
            --runLength;

        context.selectRelativeFont(CharAttribute::sizeDelta(font), FontStyle::fromAttribute(font), true);
        auto metrics = context.lineMetrics();
        if (metrics.lineHeight > result.lineHeight) {
            result.lineHeight = metrics.lineHeight;
            result.ascent = metrics.ascent;
        }

        // measureText fills cumulative advances counted from the run's own start. Adding x0 makes
        // them count from the line's start, so positions stays one array of cumulative widths.
        std::int32_t* partial = positions + 1 + result.fit;
        TextExtent extent = context.measureText(text + o, runLength, maxWidth, partial);
        // Nothing of this run fits, so the characters measured so far make the line.
        if (extent.fit <= 0)
            break;
        for (std::int32_t j = 0; j < extent.fit; ++j)
            partial[j] += x0;
        result.fit += extent.fit;
        // The run reached `total`, so nothing is left to measure.
        if (runLength == remaining)
            break;
        // Fewer than runLength characters may have fitted. The next pass starts at the first
        // character not placed, with the width that is left.
        remaining -= extent.fit;
        x0 += extent.total;
        maxWidth -= extent.total;
        o += extent.fit;
    }
    return result;
}

std::int32_t layoutParagraph(const LineSettings& settings, DrawContext& context, Paragraph& paragraph,
    Position& position, std::vector<LayoutLine>& lines, std::int32_t heightLimit)
{
    if (heightLimit <= 0)
        return 0;
    if (paragraph.flags & ParagraphFlag::Picture)
        return layoutPicture(settings, context, paragraph, position, lines, heightLimit);

    const std::int32_t count = textCount(paragraph);
    // Characters beyond the text do not exist, whatever the length says.
    const std::int32_t length = std::min(paragraph.length, count);
    // A paragraph that is empty, or holds a single space, becomes one empty line in the base font
    // (size delta 0, style 0), and the offset jumps to the paragraph's length.
    if (length <= 0 || (length == 1 && paragraph.text[0] == Space)) {
        context.selectRelativeFont(0, 0, true);
        auto metrics = context.lineMetrics();
        if (heightLimit < metrics.lineHeight)
            return -1;
        lines.push_back(emptyLine(position, metrics.lineHeight, metrics.ascent));
        position.offset = paragraph.length;
        return metrics.lineHeight;
    }

    // Attributes must cover the text before hyphenation points are written into them and before
    // they are read by index below.
    ensureAttributes(paragraph);
    if (settings.hyphenate)
        computeHyphenPoints(paragraph);

    const char16_t* text = paragraph.text.data();
    const std::uint16_t* attributes = paragraph.attributes.data();
    const bool alignedOrCentred = paragraph.flags & (ParagraphFlag::RightAligned | ParagraphFlag::Centered);
    const bool justified = settings.justify || (paragraph.flags & ParagraphFlag::Justified);

    std::int32_t total = 0;
    // Each pass makes one line. A line that would overflow returns -1, so total never exceeds
    // heightLimit.
    while (total < heightLimit && position.offset < length) {
        const std::int32_t o = position.offset;
        std::int32_t width = settings.textWidth;
        std::int32_t x = 0;
        // The first-line indent applies only to the paragraph's first line, and never to
        // right-aligned or centred text.
        applyIndents(width, x, paragraph.leftIndent, paragraph.rightIndent,
            (o == 0 && !alignedOrCentred) ? paragraph.firstLineIndent : 0, context.pixelsPerInch());

        // Example: at offset 10 in a paragraph of 100000 characters, the line is measured only up
        // to 10 + 65536.
        std::int32_t lineEnd = length - o > LineCharacters ? o + LineCharacters : length;
        if (lineEnd < length && isHighSurrogate(text[lineEnd - 1]))
            --lineEnd;
        std::int32_t* positions = positionBuffer(static_cast<std::size_t>(lineEnd - o) + 2).data();
        MeasuredRuns measured = measureRuns(context, paragraph, o, lineEnd, width, positions);
        // The lines already appended stay, and position still names this line's start.
        if (heightLimit < total + measured.lineHeight)
            return -1;

        std::int32_t fit = measured.fit;
        if (fit == 0) {
            // Not even one character fits: it gets a line of its own, with its
            // own advance.
            fit = 1;
            std::uint16_t font = attributes[o] & 0xFF;
            context.selectRelativeFont(CharAttribute::sizeDelta(font), FontStyle::fromAttribute(font), true);
            positions[1] = context.measureText(text + o, 1, 0, nullptr).total;
        }

        bool hyphen = false;
        std::int32_t hyphenWidth = 0;
        // The search runs only when the line ends inside a word. If the next character is a space,
        // or the text ends, the measured fit is the break.
        if (o + fit < count && text[o + fit] != Space) {
            std::int32_t i = fit;
            // Walks back from the measured end. At each i it tries a dash at i, then a hyphenation
            // point before i that leaves room for the hyphen, then, after stepping back, a space
            // at i. If i reaches 0, the word is cut at the measured fit. Example: "ab cdef" with 5
            // characters fitting ends at the space and gives "ab".
            for (;;) {
                // The i < fit test keeps text[o + i + 1] within the text. The dash stays on the
                // line when a space or a letter follows it.
                if (i < fit && isDash(text[o + i]) && (text[o + i + 1] == Space || isLetter(text[o + i + 1]))) {
                    fit = i + 1;
                    break;
                }
                if (settings.hyphenate && (attributes[o + i] & CharAttribute::HyphenPoint)) {
                    std::int32_t candidate = context.hyphenWidth();
                    // positions[i] is the width of the characters before the point, and the
                    // hyphen's width must fit as well.
                    if (positions[i] + candidate <= width) {
                        fit = i;
                        hyphen = true;
                        hyphenWidth = candidate;
                        break;
                    }
                }
                --i;
                if (i <= 0)
                    break;
                if (text[o + i] == Space) {
                    fit = i;
                    break;
                }
            }
        }

        LayoutLine line;
        line.position = position;
        line.position.offset = o;
        line.count = fit;
        const std::int32_t lineLength = fit + (hyphen ? 1 : 0);
        // The line gets one more slot when a hyphen follows its characters.
        line.text = SharedArray<char16_t>(static_cast<std::size_t>(lineLength));
        line.attributes = SharedArray<std::uint16_t>(static_cast<std::size_t>(lineLength));
        line.advances = SharedArray<std::int32_t>(static_cast<std::size_t>(lineLength));
        bool plain = true;
        for (std::int32_t k = 0; k < fit; ++k) {
            line.text[k] = text[o + k];
            line.attributes[k] = attributes[o + k] & ~CharAttribute::HyphenPoint;
            // Each character's advance is the difference of two cumulative widths.
            line.advances[k] = positions[k + 1] - positions[k];
            plain = plain && line.attributes[k] == 0;
        }
        if (hyphen) {
            line.text[fit] = HyphenMinus;
            // fit is at least 1 here, because the loop stops before testing a hyphen point at i =
            // 0.
            line.attributes[fit] = line.attributes[fit - 1];
            line.advances[fit] = hyphenWidth;
        }

        // This is the width of the characters only; the hyphen is taken out of `width` below
        // instead.
        const std::int32_t used = positions[fit];
        // When the whole paragraph fits on one line, it may be centred or right-aligned but is
        // never justified, and the offset moves to the paragraph's length.
        if (o == 0 && fit == count) {
            line.flags = LineFlag::FirstLine | LineFlag::LastLine;
            if (used < width) {
                if (paragraph.flags & ParagraphFlag::Centered)
                    x += (width - used) / 2;
                else if (paragraph.flags & ParagraphFlag::RightAligned)
                    x += width - used;
            }
            position.offset = paragraph.length;
        } else {
            line.flags = (o == 0 ? LineFlag::FirstLine : 0) | (o + fit == count ? LineFlag::LastLine : 0);
            if (used < width) {
                // With a hyphen, the width left for alignment excludes the hyphen's advance, which
                // `used` does not include.
                if (hyphen)
                    width -= hyphenWidth;
                if (paragraph.flags & ParagraphFlag::Centered) {
                    x += (width - used) / 2;
                } else if (paragraph.flags & ParagraphFlag::RightAligned) {
                    x += width - used;
                } else if (justified && !(line.flags & LineFlag::LastLine)) {
                    // Example: 10 spare pixels over 4 spaces give each space 2, and the first 2
                    // spaces get one more each: 3, 3, 2, 2.
                    std::int32_t spaces = 0;
                    for (std::int32_t k = 0; k < fit; ++k)
                        spaces += line.text[k] == Space;
                    if (spaces > 0) {
                        std::int32_t extra = width - used;
                        std::int32_t each = extra / spaces;
                        std::int32_t firstOnes = extra % spaces;
                        for (std::int32_t k = 0; k < fit; ++k) {
                            if (line.text[k] != Space)
                                continue;
                            line.advances[k] += each + (firstOnes > 0 ? 1 : 0);
                            if (firstOnes > 0)
                                --firstOnes;
                        }
                    }
                }
            }
            position.offset = o + fit;
            // Spaces after the break belong to no line, so the next line starts at the character
            // that follows them.
            while (position.offset < length && text[position.offset] == Space)
                ++position.offset;
        }
        // Any nonzero word rules out PlainLine, whether it holds font bits or a selection.
        if (plain)
            line.flags |= LineFlag::PlainLine;
        line.x = x;
        line.height = measured.lineHeight;
        line.ascent = measured.ascent;
        lines.push_back(std::move(line));
        total += measured.lineHeight;
    }
    return total;
}

void layoutBeforeCut(const LineSettings& settings, DrawContext& context, Paragraph& paragraph, Position at,
    std::vector<LayoutLine>& lines, std::int32_t wantedHeight)
{
    // Half the range keeps the heights added up by layoutParagraph in range.
    constexpr std::int32_t Unlimited = std::numeric_limits<std::int32_t>::max() / 2;
    // Each attempt truncates lines back to this size, so only the last attempt's lines remain.
    const std::size_t first = lines.size();
    const std::int32_t cut = std::min(paragraph.length, textCount(paragraph));
    // Rounding the cut down to a multiple of ResyncSpan keeps the start points on a fixed grid.
    // Example: a cut of 10000 gives a grid of 8192. The first attempt starts near 4096; the second
    // starts at 0 and lays out the whole paragraph.
    const std::int64_t grid = cut - cut % ResyncSpan;
    for (std::int64_t span = ResyncSpan;; span *= 2) {
        const std::int64_t from = grid - span;
        // Within the grid's first span, or for a picture, the paragraph is laid out from offset 0,
        // and that attempt is the last.
        const bool whole = from <= 0 || (paragraph.flags & ParagraphFlag::Picture);
        Position position { at.paragraph, 0, at.body };
        if (!whole)
            position.offset = wordStartFrom(paragraph, static_cast<std::int32_t>(from), static_cast<std::int32_t>(grid));
        lines.resize(first);
        const std::int32_t height = layoutParagraph(settings, context, paragraph, position, lines, Unlimited);
        // Since the span doubles, `from` reaches 0 after a few attempts.
        if (whole || height >= wantedHeight)
            return;
    }
}

std::int32_t layoutPicture(const LineSettings& settings, DrawContext&, Paragraph& paragraph, Position& position,
    std::vector<LayoutLine>& lines, std::int32_t heightLimit)
{
    PictureRef picture;
    const char16_t* id = paragraph.links.empty() ? nullptr : paragraph.links[0].target;
    const std::int32_t count = textCount(paragraph);
    const std::int32_t length = std::min(paragraph.length, count);
    // The paragraph is skipped whole and gives 0 when it lacks a link target, a picture source, a
    // picture with positive size, or any text to map strips onto.
    if (!id || !settings.pictures
        || !settings.pictures->getPicture(id, 0, settings.columnWidth, settings.pageHeight, settings.orientation,
            picture)
        || picture.width <= 0 || picture.height <= 0 || count <= 0) {
        position.offset += paragraph.length;
        return 0;
    }

    const std::int32_t height = picture.height;
    // Each character stands for one strip of at least 16 rows. Example: a 300-row picture over 40
    // characters gives ceil(300 / 40) = 8, raised to 16, so 19 strips. Strips never outnumber the
    // characters.
    const std::int32_t stripHeight = std::min(std::max((height + count - 1) / count, 16), height);
    const std::int32_t strips = (height + stripHeight - 1) / stripHeight;
    // Centres the picture in the column; subtracting the margin gives the x in the text area's
    // coordinates, which is how a line's x is measured.
    const std::int32_t x = (settings.columnWidth - picture.width) / 2 - settings.margin;

    std::int32_t total = 0;
    bool appended = false;
    while (position.offset < length) {
        // An offset inside the last strip's characters (a saved position, a
        // bookmark) starts with that strip rather than with nothing.
        const std::int32_t strip = std::min(position.offset, strips - 1);
        const bool last = strip == strips - 1;
        // The last strip takes every remaining character and the leftover rows; in the example
        // that is 300 − 18 × 16 = 12 rows.
        const std::int32_t stripLines = last ? length - position.offset : 1;
        const std::int32_t lineHeight = last ? height - strip * stripHeight : stripHeight;
        if (lineHeight > heightLimit - total)
            break;
        LayoutLine line;
        line.text = SharedArray<char16_t>(static_cast<std::size_t>(stripLines));
        std::fill(line.text.begin(), line.text.end(), Space);
        line.attributes = SharedArray<std::uint16_t>(static_cast<std::size_t>(stripLines));
        line.advances = SharedArray<std::int32_t>(static_cast<std::size_t>(stripLines));
        line.position = position;
        line.flags = LineFlag::PictureStrip;
        line.x = x;
        line.height = lineHeight;
        line.ascent = settings.columnWidth;
        line.count = stripLines;
        line.pictureId = id;
        line.sourceY = strip * stripHeight;
        line.pictureMaxHeight = settings.pageHeight;
        lines.push_back(std::move(line));
        appended = true;
        position.offset += stripLines;
        total += lineHeight;
        if (last)
            break;
    }
    // Gives -1 only when no strip was placed, including when the first strip is taller than the
    // height left; otherwise it gives the height of the strips placed.
    return appended ? total : -1;
}

void layoutFreeText(const LineSettings& settings, DrawContext& context, std::int32_t& width, std::int32_t& height,
    std::uint16_t attribute, std::u16string_view text, std::vector<LayoutLine>& lines)
{
    LineSettings freeText = settings;
    freeText.textWidth = width;
    freeText.justify = false;
    lines.clear();

    auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    std::int32_t used = 0;
    std::size_t i = 0;
    std::int32_t paragraphIndex = 0;
    // A paragraph is a run between CR or LF characters. Consecutive breaks are skipped together,
    // so empty paragraphs make no lines.
    while (i < text.size() && used < height) {
        std::size_t end = i;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        if (end > i) {
            Paragraph paragraph;
            paragraph.text = SharedArray<char16_t>::copyOf(text.substr(i, end - i));
            // Every character gets only the size-delta bits of `attribute`.
            paragraph.attributes = SharedArray<std::uint16_t>(end - i);
            std::fill(paragraph.attributes.begin(), paragraph.attributes.end(),
                static_cast<std::uint16_t>(attribute & CharAttribute::SizeDeltaMask));
            paragraph.length = static_cast<std::int32_t>(end - i);
            // The indent is in 1/25 inch, as applyIndents reads it.
            paragraph.firstLineIndent = 3;
            Position position { paragraphIndex, 0, 0 };
            std::size_t before = lines.size();
            std::int32_t result = layoutParagraph(freeText, context, paragraph, position, lines, height - used);
            // The paragraph that overflowed still leaves its fitted lines. Their heights are
            // added, so the height given back matches the lines kept.
            if (result < 0) {
                for (std::size_t k = before; k < lines.size(); ++k)
                    used += lines[k].height;
                break;
            }
            used += result;
            ++paragraphIndex;
        }
        i = end;
        while (i < text.size() && isBreak(text[i]))
            ++i;
    }

    // The used width is the right edge of the widest line. Lines are then shifted so that the
    // leftmost starts at 0, and the width shrinks by the same amount.
    std::int32_t usedWidth = 0;
    std::int32_t smallestX = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::int32_t right = lines[k].x;
        for (std::int32_t advance : lines[k].advances)
            right += advance;
        usedWidth = std::max(usedWidth, right);
        smallestX = k == 0 ? lines[k].x : std::min(smallestX, lines[k].x);
    }
    if (smallestX > 0) {
        for (auto& line : lines)
            line.x -= smallestX;
        usedWidth -= smallestX;
    }
    width = usedWidth;
    height = used;
}

}
