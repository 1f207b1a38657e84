#include "view/Popup.h"

#include "document/Paragraph.h"
#include "layout/DrawContext.h"

#include <algorithm>
#include <string>

namespace zelbo {

namespace {

constexpr std::uint16_t PopupAttribute = static_cast<std::uint16_t>(-2) & CharAttribute::SizeDeltaMask;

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

}

PopupLayout layoutPopup(DrawContext& context, const LineSettings& settings, const PageGeometry& geometry, Point at,
    std::u16string_view text, bool markCut)
{
    PopupLayout popup;
    const std::int32_t widthLimit = std::min(geometry.columnWidth - 21, 400);
    const std::int32_t heightLimit = geometry.textHeight - 21;
    std::int32_t width = std::max(widthLimit, 1);
    std::int32_t height = std::max(heightLimit, 1);
    layoutFreeText(settings, context, width, height, PopupAttribute, text, popup.lines);

    std::size_t shown = shownLength(text, popup.lines);
    if (markCut && shown < text.size()) {
        popup.cut = true;
        // Cut after the last word that still fits with the dots behind it.
        std::u16string_view kept = text.substr(0, shown);
        for (int attempt = 0; attempt < 64; ++attempt) {
            while (!kept.empty() && (kept.back() == u' ' || isBreak(kept.back())))
                kept.remove_suffix(1);
            std::u16string marked(kept);
            marked += u"...";
            width = std::max(widthLimit, 1);
            height = std::max(heightLimit, 1);
            layoutFreeText(settings, context, width, height, PopupAttribute, marked, popup.lines);
            if (shownLength(marked, popup.lines) == marked.size() || kept.empty())
                break;
            const std::size_t space = kept.find_last_of(u" \r\n");
            kept = kept.substr(0, space == std::u16string_view::npos ? 0 : space);
        }
    }

    const std::int32_t w = width + 6;
    const std::int32_t h = height + 4;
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
