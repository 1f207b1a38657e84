#pragma once

#include "document/ElementStyle.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class StyleTable;

// The items of the Styles dialog's lists. What the dialog stores for a row is
// the item's index (size: index - 5; align: the item's value).
struct StyleItems {
    // "-5" .. "+10" (zero reads "+0"), then "Inherit".
    static std::vector<std::string> sizes();
    static constexpr std::int32_t SizeInherit = 16;
    static constexpr std::int32_t SmallestSize = -5;
    static constexpr std::int32_t LargestSize = 10;

    // Bold, Italic and Underline.
    static constexpr std::array<std::string_view, 3> Switches { "Off", "On", "Inherit" };
    static constexpr std::array<std::string_view, 9> Colors { "Normal", "HL 1", "HL 2", "HL 3", "HL 4", "HL 5",
        "HL 6", "HL 7", "Inherit" };

    struct Align {
        std::string_view name;
        std::int32_t value;
    };
    static constexpr std::array<Align, 5> Aligns { { { "Default", 0 }, { "Right", 1 }, { "Center", 2 },
        { "Justified", 4 }, { "Inherit", StyleInherit } } };

    // The up-down arrows of the indents stop at these.
    static constexpr std::int32_t IndentArrowLimit = 100;
};

// What the Styles dialog's controls show for one row: the item index of each
// list and the three indents as signed numbers.
struct StyleControls {
    std::int32_t size { 0 };
    std::int32_t bold { 0 };
    std::int32_t italic { 0 };
    std::int32_t underline { 0 };
    std::int32_t color { 0 };
    std::int32_t align { 0 };
    std::int32_t left { 0 };
    std::int32_t right { 0 };
    std::int32_t first { 0 };

    friend bool operator==(const StyleControls&, const StyleControls&) = default;
};

// The Styles dialog's working copy of the element style table: every row,
// names included. The table changes only through applyTo.
class StylesEdit {
public:
    explicit StylesEdit(const StyleTable& table);

    // A row the Element list offers, by its display name.
    struct Element {
        std::u16string name;
        std::int32_t row;
    };
    // The rows with a name and the formatted flag, sorted by name as the
    // user's locale sorts, case ignored.
    std::vector<Element> elements() const;

    // The controls for a row of the working copy, which becomes the current
    // row. A size outside the list shows as its nearest end; an inherited
    // indent shows as 0.
    StyleControls show(std::int32_t row);
    // Stores the controls into the current row (nothing before a row was
    // shown). An indent of 0 stores "inherit".
    void store(const StyleControls& controls);

    std::int32_t currentRow() const { return m_current; }
    std::int32_t rowCount() const { return static_cast<std::int32_t>(m_rows.size()); }
    const ElementStyle& row(std::int32_t index) const { return m_rows[static_cast<std::size_t>(index)]; }

    // Copies the formatting and flags of every row that differs into the
    // table (names stay). False when nothing differed, or when the table no
    // longer has as many rows as the copy.
    bool applyTo(StyleTable& table) const;

    // Whether EPUB and HTML books' own style sheets format their text.
    bool publisherStyles() const { return m_publisherStyles; }
    void setPublisherStyles(bool on) { m_publisherStyles = on; }

private:
    std::vector<ElementStyle> m_rows;
    bool m_publisherStyles { true };
    std::int32_t m_current { -1 };
};

}
