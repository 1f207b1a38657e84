#pragma once

#include "document/ElementStyle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zelbo {

class PrivateHeap;
class SettingsStore;
class StringMap;

// The FictionBook 2.0 namespace, and the XLink namespace of link targets.
inline constexpr std::u16string_view FictionBookNamespace = u"http://www.gribuser.ru/xml/fictionbook/2.0";
inline constexpr std::string_view XLinkNamespace = "http://www.w3.org/1999/xlink";

// The element style table: for every element name the FictionBook loader may
// meet, its formatting and what it is. Row 0 is the neutral row that unknown
// elements get; rows 1..n come from the built-in table text in its order.
// Every element name of a row is found under three keys: the FictionBook
// namespace, '|' and the name; '|' and the name; and the bare name. Names
// beginning with '>' are pseudo-elements the loader looks up by itself
// (">link", ">footnote", ">keyword").
class StyleTable {
public:
    // Element names are registered under their first 84 characters.
    static constexpr std::size_t MaxNameLength = 84;

    // A table holding only the neutral row.
    StyleTable();
    ~StyleTable();
    StyleTable(const StyleTable&) = delete;
    StyleTable& operator=(const StyleTable&) = delete;

    // Rebuilds the table: the neutral row, the rows of the table text (UTF-16,
    // none when the built-in text is missing), then the overrides of the
    // "Styles" section of `store`.
    void load(std::optional<std::u16string_view> text, const SettingsStore& store);
    // Writes the formatting of every named row to "Styles"; flags and element
    // names are never stored.
    void save(SettingsStore& store) const;

    // Appends the rows of a table text; lines that do not scan into all twelve
    // fields are skipped.
    void parseRows(std::u16string_view text);

    // The row index for a name as the parser reports it (namespace URI, '|',
    // local name; or a bare name); 0 when unknown or empty.
    std::int32_t find(std::u16string_view name) const;
    // The same for a UTF-8 name.
    std::int32_t find(std::string_view name) const;

    // The row for an element name; the neutral row when the name is unknown
    // or empty.
    const ElementStyle& styleOf(std::string_view name) const { return row(find(name)); }
    const ElementStyle& styleOf(std::u16string_view name) const { return row(find(name)); }

    std::int32_t rowCount() const { return static_cast<std::int32_t>(m_rows.size()); }
    // Whether an HTML or EPUB book's own style sheets format its text over
    // the rows ("PublisherStyles" of "Parameters", loaded and saved with
    // the rows).
    bool publisherStyles() const { return m_publisherStyles; }
    void setPublisherStyles(bool on) { m_publisherStyles = on; }
    // Rows for the Styles dialog; formatting fields may be changed in place.
    const ElementStyle& row(std::int32_t index) const { return m_rows[static_cast<std::size_t>(index)]; }
    ElementStyle& row(std::int32_t index) { return m_rows[static_cast<std::size_t>(index)]; }

private:
    void reset();
    void registerName(std::u16string_view name, std::int32_t index);
    void applyOverrides(const SettingsStore& store);

    std::vector<ElementStyle> m_rows;
    bool m_publisherStyles { true };
    std::unique_ptr<PrivateHeap> m_heap;
    std::unique_ptr<StringMap> m_names;
};

// The built-in table text (the XML_ELEMENTS resource) as UTF-16, or nothing
// when the program was built without it.
std::optional<std::u16string> builtInStyleText();

// (Re)builds a table from the built-in rows and the overrides of `store`.
void loadStyleTable(StyleTable& table, const SettingsStore& store);

}
