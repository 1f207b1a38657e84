/*
 * Builds the element style table in three steps. reset() creates a fresh heap, name map and
 * neutral row 0. parseRows() appends one row per scanned line of the table text and registers each
 * of its element names under three keys. applyOverrides() then replaces the formatting of named
 * rows with values from the "Styles" settings section. save() writes those nine fields back in the
 * order they are read, and find() maps an element name to a row index, falling back to 0.
 */
#include "document/StyleTable.h"

#include "document/StringMap.h"
#include "document/StyleTableScan.h"
#include "encodings/Utf.h"
#include "platform/PrivateHeap.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "resources/Resources.h"

#include <algorithm>
#include <cstdio>

namespace zelbo {

namespace {

// The twelve directives match parseRows' outputs in order: name, size, bold, italic, underline,
// colour, alignment, left, right and first-line indent, flags, element names. Size and the three
// indents are clamped to -100..100 and colour to 0..7, so "250" stores 100. A '*' in place of
// their digits gives 127.
constexpr char16_t RowFormat[] = u"%S %-100,100,127d %c %c %c %0,7,127d %c %-100,100,127d %-100,100,127d "
                                 u"%-100,100,127d %S %S";
constexpr int RowFields = 12;
// Nine plain integers with no parameters, so override values are neither clamped nor open to '*'.
constexpr char16_t OverrideFormat[] = u"%d,%d,%d,%d,%d,%d,%d,%d,%d";
constexpr int OverrideFields = 9;

// '+' switches a property on and '-' off; any other character leaves it at StyleInherit.
std::uint8_t switchValue(char16_t c)
{
    if (c == u'+')
        return 1;
    if (c == u'-')
        return 0;
    return StyleInherit;
}

std::uint8_t alignValue(char16_t c)
{
    switch (c) {
    case u'C':
        return 2;
    case u'J':
        return 4;
    case u'R':
        return 1;
    default:
        return StyleInherit;
    }
}

// Each letter sets the bit of its position in StyleFlag::Letters, so a letter at position 3 sets
// 8. Letters outside that set are ignored, and repeats change nothing.
std::uint32_t flagBits(std::u16string_view letters)
{
    std::u16string_view all(StyleFlag::Letters);
    std::uint32_t flags = 0;
    for (char16_t c : letters) {
        auto bit = all.find(c);
        if (bit != std::u16string_view::npos)
            flags |= 1u << bit;
    }
    return flags;
}

// Rows whose formatting the "Styles" section keeps.
bool isStoredRow(const ElementStyle& row)
{
    // The neutral row has an empty name, so it is never read from or written to the settings, and
    // neither is a row named with a leading '*'.
    return !row.name.empty() && row.name[0] != u'*';
}

}

StyleTable::StyleTable()
{
    reset();
}

StyleTable::~StyleTable()
{
    // The map lives in the heap: drop it first.
    m_names.reset();
}

void StyleTable::reset()
{
    m_rows.clear();
    // The old map goes before the heap it lives in is replaced. The neutral row is then pushed
    // back, so parsed rows start at index 1. m_publisherStyles is kept as it was.
    m_names.reset();
    m_heap = std::make_unique<PrivateHeap>();
    m_names = std::make_unique<StringMap>(*m_heap, false);
    m_rows.push_back(ElementStyle {});
}

void StyleTable::load(std::optional<std::u16string_view> text, const SettingsStore& store)
{
    // Overrides reach only rows parsed here, so they must follow parseRows. Without text only row
    // 0 exists, and no override applies.
    reset();
    if (text)
        parseRows(*text);
    applyOverrides(store);
    m_publisherStyles = store.getInt(settings::section::Parameters, settings::PublisherStyles.name,
                            settings::PublisherStyles.defaultValue)
        != 0;
}

void StyleTable::registerName(std::u16string_view name, std::int32_t index)
{
    name = name.substr(0, MaxNameLength);
    std::u16string key;
    key.reserve(FictionBookNamespace.size() + 1 + name.size());
    key.append(FictionBookNamespace).append(u"|").append(name);
    // All three keys are views into `key`. For the name "p" they are the namespace followed by
    // "|p", then "|p", then "p".
    std::u16string_view qualified(key);
    for (std::u16string_view each :
        { qualified, qualified.substr(FictionBookNamespace.size()), qualified.substr(FictionBookNamespace.size() + 1) })
        m_names->findOrAdd(each, true, true)->value = static_cast<std::uint32_t>(index);
}

void StyleTable::parseRows(std::u16string_view text)
{
    if (!text.empty() && text[0] == u'\uFEFF')
        text.remove_prefix(1);

    while (!text.empty()) {
        std::size_t lineEnd = text.find_first_of(u"\r\n");
        std::u16string_view line = text.substr(0, lineEnd);
        // Lines end at '\r' or '\n', so a "\r\n" pair leaves an empty line that the next test
        // skips, along with indented and '#' lines.
        text.remove_prefix(lineEnd == std::u16string_view::npos ? text.size() : lineEnd + 1);
        if (line.empty() || line[0] == u'\t' || line[0] == u' ' || line[0] == u'#')
            continue;

        std::u16string name, flags, elements;
        int size = 0, color = 0, left = 0, right = 0, first = 0;
        char16_t bold = 0, italic = 0, underline = 0, align = 0;
        int conversions = 0;
        int result = scanFields(line.data(), line.size(), RowFormat, nullptr, &conversions, &name, &size, &bold,
            &italic, &underline, &color, &align, &left, &right, &first, &flags, &elements);
        // Input that runs out before the format still returns Done, so only the conversion count
        // rejects a short line.
        if (result != ScanResult::Done || conversions != RowFields)
            continue;

        ElementStyle row;
        // Underscores stand for spaces in the table text. The spaced name is the settings key used
        // by save and applyOverrides.
        std::replace(name.begin(), name.end(), u'_', u' ');
        row.name = std::move(name);
        row.size = static_cast<std::int8_t>(size);
        row.bold = switchValue(bold);
        row.italic = switchValue(italic);
        row.underline = switchValue(underline);
        row.color = static_cast<std::uint8_t>(color);
        row.align = alignValue(align);
        row.left = left;
        row.right = right;
        row.first = first;
        row.flags = flagBits(flags);

        // The index the row will have once pushed, so its names can be registered first.
        auto index = static_cast<std::int32_t>(m_rows.size());
        std::u16string_view pieces(elements);
        while (!pieces.empty()) {
            std::size_t comma = pieces.find(u',');
            std::u16string_view piece = pieces.substr(0, comma);
            pieces.remove_prefix(comma == std::u16string_view::npos ? pieces.size() : comma + 1);
            if (!piece.empty())
                registerName(piece, index);
        }
        m_rows.push_back(std::move(row));
    }
}

void StyleTable::applyOverrides(const SettingsStore& store)
{
    for (ElementStyle& row : m_rows) {
        if (!isStoredRow(row))
            continue;
        auto value = store.readString(settings::section::Styles, utf16ToUtf8(row.name));
        if (!value)
            continue;
        std::u16string text = utf8ToUtf16(*value);
        int v[OverrideFields] = {};
        int conversions = 0;
        int result = scanFields(text.data(), text.size(), OverrideFormat, nullptr, &conversions, &v[0], &v[1], &v[2],
            &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        // A value that does not scan into all nine numbers leaves the row unchanged, though part
        // of v may already be written.
        if (result != ScanResult::Done || conversions != OverrideFields)
            continue;
        // Taken as they are: each byte field keeps its low 8 bits.
        row.size = static_cast<std::int8_t>(v[0]);
        row.bold = static_cast<std::uint8_t>(v[1]);
        row.italic = static_cast<std::uint8_t>(v[2]);
        row.underline = static_cast<std::uint8_t>(v[3]);
        row.color = static_cast<std::uint8_t>(v[4]);
        row.align = static_cast<std::uint8_t>(v[5]);
        row.left = v[6];
        row.right = v[7];
        row.first = v[8];
    }
}

void StyleTable::save(SettingsStore& store) const
{
    for (const ElementStyle& row : m_rows) {
        if (!isStoredRow(row))
            continue;
        // Nine ints take at most 9 × 11 characters plus 8 commas, 107, which always fits.
        char value[128];
        // Same order as OverrideFormat, so applyOverrides reads back exactly this. Size is widened
        // as signed, so a delta of -2 is written as "-2".
        std::snprintf(value, sizeof value, "%d,%d,%d,%d,%d,%d,%d,%d,%d", int { row.size }, unsigned { row.bold },
            unsigned { row.italic }, unsigned { row.underline }, unsigned { row.color }, unsigned { row.align },
            row.left, row.right, row.first);
        store.writeString(settings::section::Styles, utf16ToUtf8(row.name), value);
    }
    store.writeInt(settings::section::Parameters, settings::PublisherStyles.name, m_publisherStyles ? 1 : 0);
}

std::int32_t StyleTable::find(std::u16string_view name) const
{
    if (name.empty())
        return 0;
    std::uint32_t index = 0;
    if (!m_names->find(name, index) || index >= m_rows.size())
        return 0;
    return static_cast<std::int32_t>(index);
}

std::int32_t StyleTable::find(std::string_view name) const
{
    // Element names are ASCII in practice: widen them on the stack.
    char16_t wide[128];
    // Only names of at most 128 bytes, all below 0x80, take the stack path; there one byte per
    // unit equals UTF-8 decoding. Any other name is converted in full.
    if (name.size() <= std::size(wide)
        && std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::copy(name.begin(), name.end(), wide);
        return find(std::u16string_view(wide, name.size()));
    }
    return find(std::u16string_view(utf8ToUtf16(name)));
}

std::optional<std::u16string> builtInStyleText()
{
    auto bytes = resourceData("XML_ELEMENTS.txt");
    if (!bytes)
        return std::nullopt;
    // The resource is UTF-16, little-endian; its length in characters is its
    // size in bytes halved.
    std::u16string text(bytes->size() / 2, u'\0');
    // Bytes 0x41, 0x00 give u'A'. An odd trailing byte is dropped by the halving.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    return text;
}

void loadStyleTable(StyleTable& table, const SettingsStore& store)
{
    auto text = builtInStyleText();
    // A missing text still goes through load, so the table is reset to the neutral row and the
    // publisher-styles setting is still read.
    table.load(text ? std::optional<std::u16string_view>(*text) : std::nullopt, store);
}

}
