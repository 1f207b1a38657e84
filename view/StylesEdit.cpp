/*
 * Keeps an editable copy of a style table's rows and its publisher-styles flag, and converts
 * between a row's stored values and the item indices of the style dialog's controls. `show` picks
 * the current row and fills the controls from it; `store` writes the controls back into that row
 * and does nothing until `show` has picked a valid row. `applyTo` copies the edited formatting
 * into a table with the same row count and reports whether anything changed. `elements` lists the
 * rows the dialog can offer, in locale order.
 */
#include "view/StylesEdit.h"

#include "document/StyleTable.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cstdio>

namespace zelbo {

namespace {

// The last switch item stands for "inherit": StyleInherit, and any value at or past that last
// index, maps to it. With three items, for example, 0 and 1 show as themselves and 2 or more shows
// as item 2.
std::int32_t switchItem(std::uint8_t value)
{
    return value == StyleInherit || value >= StyleItems::Switches.size() - 1
        ? static_cast<std::int32_t>(StyleItems::Switches.size()) - 1
        : value;
}

// Inverse of switchItem: any index outside 0 to size-2, the inherit item included, is stored as
// StyleInherit.
std::uint8_t switchValue(std::int32_t item)
{
    return item >= 0 && item < static_cast<std::int32_t>(StyleItems::Switches.size()) - 1
        ? static_cast<std::uint8_t>(item)
        : static_cast<std::uint8_t>(StyleInherit);
}

// An inherited indent shows as 0, and indentStored turns 0 back into StyleInherit. So an explicit
// zero indent reads back as inherited after a show/store round trip.
std::int32_t indentShown(std::int32_t value)
{
    return value == StyleInherit ? 0 : value;
}

std::int32_t indentStored(std::int32_t shown)
{
    return shown == 0 ? StyleInherit : shown;
}

// Compares only the fields that applyTo copies; the name is left out, so rows differing only by
// name count as the same.
bool sameFormatting(const ElementStyle& a, const ElementStyle& b)
{
    return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline
        && a.color == b.color && a.align == b.align && a.flags == b.flags && a.left == b.left && a.right == b.right
        && a.first == b.first;
}

}

// One item per relative size from SmallestSize to LargestSize, always signed ("-1", "+0", "+2"),
// then "Inherit" last.
std::vector<std::string> StyleItems::sizes()
{
    std::vector<std::string> items;
    for (std::int32_t size = SmallestSize; size <= LargestSize; ++size) {
        char text[8];
        std::snprintf(text, sizeof text, "%+d", size);
        items.emplace_back(text);
    }
    items.emplace_back("Inherit");
    return items;
}

StylesEdit::StylesEdit(const StyleTable& table)
    : m_publisherStyles(table.publisherStyles())
{
    m_rows.reserve(static_cast<std::size_t>(table.rowCount()));
    for (std::int32_t i = 0; i < table.rowCount(); ++i)
        m_rows.push_back(table.row(i));
}

std::vector<StylesEdit::Element> StylesEdit::elements() const
{
    struct Keyed {
        std::string key;
        Element element;
    };
    std::vector<Keyed> keyed;
    const std::uint32_t locale = defaultLocaleId();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const ElementStyle& row = m_rows[i];
        if (row.name.empty() || !(row.flags & StyleFlag::Formatted))
            continue;
        // The element keeps its row index, which callers hand back to show.
        keyed.push_back({ sortKey(locale, row.name), { row.name, static_cast<std::int32_t>(i) } });
    }
    // A stable sort keeps table order among names with equal sort keys.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<Element> elements;
    elements.reserve(keyed.size());
    for (auto& entry : keyed)
        elements.push_back(std::move(entry.element));
    return elements;
}

StyleControls StylesEdit::show(std::int32_t index)
{
    // An invalid index returns default controls and leaves the current row unchanged.
    if (index < 0 || index >= rowCount())
        return {};
    const ElementStyle& row = m_rows[static_cast<std::size_t>(index)];
    StyleControls controls;
    // The size item is the clamped size minus SmallestSize; with SmallestSize -3, a stored +1
    // shows as item 4.
    controls.size = row.size == StyleInherit
        ? StyleItems::SizeInherit
        : std::clamp<std::int32_t>(row.size, StyleItems::SmallestSize, StyleItems::LargestSize) - StyleItems::SmallestSize;
    controls.bold = switchItem(row.bold);
    controls.italic = switchItem(row.italic);
    controls.underline = switchItem(row.underline);
    controls.color = row.color == StyleInherit || row.color >= StyleItems::Colors.size() - 1
        ? static_cast<std::int32_t>(StyleItems::Colors.size()) - 1
        : row.color;
    // An align value not found in Aligns shows as the last item.
    controls.align = static_cast<std::int32_t>(StyleItems::Aligns.size()) - 1;
    for (std::size_t i = 0; i < StyleItems::Aligns.size(); ++i) {
        if (StyleItems::Aligns[i].value == row.align) {
            controls.align = static_cast<std::int32_t>(i);
            break;
        }
    }
    controls.left = indentShown(row.left);
    controls.right = indentShown(row.right);
    controls.first = indentShown(row.first);
    m_current = index;
    return controls;
}

void StylesEdit::store(const StyleControls& controls)
{
    if (m_current < 0)
        return;
    ElementStyle& row = m_rows[static_cast<std::size_t>(m_current)];
    // Any size index outside 0 to SizeInherit-1 is stored as StyleInherit, so the Inherit item
    // itself stores StyleInherit.
    row.size = controls.size >= 0 && controls.size < StyleItems::SizeInherit
        ? static_cast<std::int8_t>(controls.size + StyleItems::SmallestSize)
        : static_cast<std::int8_t>(StyleInherit);
    row.bold = switchValue(controls.bold);
    row.italic = switchValue(controls.italic);
    row.underline = switchValue(controls.underline);
    row.color = controls.color >= 0 && controls.color < static_cast<std::int32_t>(StyleItems::Colors.size()) - 1
        ? static_cast<std::uint8_t>(controls.color)
        : static_cast<std::uint8_t>(StyleInherit);
    // An out-of-range align index stores StyleInherit; a valid one stores that entry's value
    // rather than the index.
    row.align = controls.align >= 0 && controls.align < static_cast<std::int32_t>(StyleItems::Aligns.size())
        ? static_cast<std::uint8_t>(StyleItems::Aligns[static_cast<std::size_t>(controls.align)].value)
        : static_cast<std::uint8_t>(StyleInherit);
    row.left = indentStored(controls.left);
    row.right = indentStored(controls.right);
    row.first = indentStored(controls.first);
}

bool StylesEdit::applyTo(StyleTable& table) const
{
    // On a row-count mismatch nothing is written, not even the publisher flag.
    if (table.rowCount() != rowCount())
        return false;
    bool changed = table.publisherStyles() != m_publisherStyles;
    // The flag is written every time, but counts as a change only when it differed.
    table.setPublisherStyles(m_publisherStyles);
    for (std::int32_t i = 0; i < rowCount(); ++i) {
        const ElementStyle& edited = m_rows[static_cast<std::size_t>(i)];
        ElementStyle& target = table.row(i);
        if (sameFormatting(edited, target))
            continue;
        target.size = edited.size;
        target.bold = edited.bold;
        target.italic = edited.italic;
        target.underline = edited.underline;
        target.color = edited.color;
        target.align = edited.align;
        target.flags = edited.flags;
        target.left = edited.left;
        target.right = edited.right;
        target.first = edited.first;
        changed = true;
    }
    return changed;
}

}
