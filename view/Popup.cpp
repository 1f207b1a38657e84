#include "view/Popup.h"

#include "document/Document.h"
#include "layout/DrawContext.h"
#include "layout/PagePainter.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace zelbo {

namespace {

// The frame and the padding inside it, on each side.
constexpr std::int32_t Border = 1 + PopupPadding;
// Less room than this is no room for a picture.
constexpr std::int32_t SmallestPicture = 16;

bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Where in `text` the laid-out lines end; text.size() when all of it shows.
// The lines number the non-empty pieces between line breaks as paragraphs.
std::size_t shownLength(std::u16string_view text, const std::vector<LayoutLine>& lines)
{
    std::int32_t piece = 0;
    std::size_t i = 0;
    std::size_t end = 0;
    const LayoutLine* last = lines.empty() ? nullptr : &lines.back();
    while (i < text.size()) {
        std::size_t stop = i;
        while (stop < text.size() && !isBreak(text[stop]))
            ++stop;
        if (stop > i) {
            if (!last || piece > last->position.paragraph)
                return end;
            if (piece == last->position.paragraph) {
                if (!(last->flags & LineFlag::LastLine))
                    return i + static_cast<std::size_t>(last->position.offset + last->count);
                end = stop;
            }
            ++piece;
        }
        i = stop;
        while (i < text.size() && isBreak(text[i]))
            ++i;
    }
    return text.size();
}

// Lays out one stretch of text between pictures into at most width x height
// pixels, appending its lines; the height they take. Sets `cut` when not all
// of it fits, after marking the cut with dots when asked.
std::int32_t layoutText(const LineSettings& settings, DrawContext& context, std::int32_t width, std::int32_t height,
    std::uint16_t attribute, std::u16string_view text, bool markCut, std::vector<LayoutLine>& lines, bool& cut)
{
    std::vector<LayoutLine> laid;
    std::int32_t usedWidth = width;
    std::int32_t usedHeight = height;
    layoutFreeText(settings, context, usedWidth, usedHeight, attribute, text, laid);
    const std::size_t shown = shownLength(text, laid);
    if (shown < text.size()) {
        cut = true;
        if (markCut) {
            // Cut after the last word that still fits with the dots behind it.
            std::u16string_view kept = text.substr(0, shown);
            for (int attempt = 0; attempt < 64; ++attempt) {
                while (!kept.empty() && (kept.back() == u' ' || isBreak(kept.back())))
                    kept.remove_suffix(1);
                std::u16string marked(kept);
                marked += u"...";
                usedWidth = width;
                usedHeight = height;
                layoutFreeText(settings, context, usedWidth, usedHeight, attribute, marked, laid);
                if (shownLength(marked, laid) == marked.size() || kept.empty())
                    break;
                const std::size_t space = kept.find_last_of(u" \r\n");
                kept = kept.substr(0, space == std::u16string_view::npos ? 0 : space);
            }
        }
    }
    lines.insert(lines.end(), std::make_move_iterator(laid.begin()), std::make_move_iterator(laid.end()));
    return usedHeight;
}

// The width a line covers from the left of the text area.
std::int32_t rightOf(const LayoutLine& line)
{
    return line.x + std::accumulate(line.advances.begin(), line.advances.end(), 0);
}

}

std::int32_t popupSizeDelta(std::int32_t baseSize, std::int32_t interfaceSize)
{
    // The attribute word holds -32..31.
    return std::clamp(std::max(-2, interfaceSize - baseSize), -32, 31);
}

PopupLayout layoutPopup(DrawContext& context, const LineSettings& settings, const PageGeometry& geometry, Point at,
    const PopupContent& content, std::int32_t sizeDelta, bool markCut)
{
    PopupLayout popup;
    const std::int32_t width = std::max(std::min(geometry.columnWidth - 21, 400) + 6 - 2 * Border, 1);
    const std::int32_t height = std::max(geometry.textHeight - 17 - 2 * Border, 1);
    const auto attribute = static_cast<std::uint16_t>(sizeDelta & CharAttribute::SizeDeltaMask);

    // Pictures are fitted to the popup's text area: as wide as its widest
    // possible line, as high as the room left under what comes before.
    LineSettings pictureSettings = settings;
    pictureSettings.columnWidth = width;
    pictureSettings.textWidth = width;
    pictureSettings.margin = 0;

    std::int32_t used = 0;
    std::size_t from = 0;
    std::vector<std::int32_t> pictureWidths; // of the picture lines, in order
    std::u16string_view text = content.text;
    for (std::size_t p = 0; p <= content.pictures.size() && !popup.cut; ++p) {
        const bool last = p == content.pictures.size();
        const std::size_t to = last ? text.size() : std::clamp(content.pictures[p].offset, from, text.size());
        if (to > from)
            used += layoutText(settings, context, width, height - used, attribute, text.substr(from, to - from),
                markCut, popup.lines, popup.cut);
        from = to;
        if (last || popup.cut)
            break;

        Paragraph picture = content.pictures[p].paragraph;
        const char16_t* id = picture.links.empty() ? nullptr : picture.links[0].target;
        PictureRef fitted;
        pictureSettings.pageHeight = height - used;
        if (pictureSettings.pageHeight < SmallestPicture || !settings.pictures || !id
            || !settings.pictures->getPicture(id, 0, width, pictureSettings.pageHeight, settings.orientation, fitted)) {
            // A picture that cannot be shown is left out; one without room
            // ends the popup.
            popup.cut = popup.cut || pictureSettings.pageHeight < SmallestPicture;
            continue;
        }
        Position position { 0, 0, 0 };
        const std::size_t before = popup.lines.size();
        const std::int32_t taken = layoutPicture(pictureSettings, context, picture, position, popup.lines,
            pictureSettings.pageHeight);
        if (taken > 0) {
            used += taken;
            pictureWidths.insert(pictureWidths.end(), popup.lines.size() - before, fitted.width);
        }
    }

    std::int32_t usedWidth = 0;
    for (const LayoutLine& line : popup.lines)
        usedWidth = std::max(usedWidth, line.flags & LineFlag::PictureStrip ? 0 : rightOf(line));
    for (std::int32_t pictureWidth : pictureWidths)
        usedWidth = std::max(usedWidth, pictureWidth);
    // Pictures stand in the middle of the popup as it came out.
    auto widthOf = pictureWidths.begin();
    for (LayoutLine& line : popup.lines) {
        if (line.flags & LineFlag::PictureStrip)
            line.x = (usedWidth - *widthOf++) / 2;
    }

    const std::int32_t w = usedWidth + 2 * Border;
    const std::int32_t h = used + 2 * Border;
    std::int32_t left = std::max(at.x - w / 2, 10);
    std::int32_t top = std::max(at.y - h / 2, 10);
    if (left + w > geometry.pageWidth - 10)
        left = geometry.pageWidth - w - 10;
    if (top + h > geometry.pageHeight - 10)
        top = geometry.pageHeight - h - 10;
    popup.rect = { left, top, left + w, top + h };
    return popup;
}

}
