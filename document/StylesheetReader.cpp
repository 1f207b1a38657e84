/*
 * Collects named styles from the text of stylesheet elements. startElement and endElement keep a
 * stack of which open elements are of the recognised type. read() passes text on only while one of
 * those is open, one character at a time, into a state machine held in m_mode. Each ';' files the
 * rule's style in m_namedStyles and points its name at it in m_namedStyleIds, which namedStyle()
 * searches.
 */
#include "document/StylesheetReader.h"

#include "document/StyleTableScan.h"
#include "encodings/Utf.h"

#include <algorithm>

namespace zelbo {

namespace {

constexpr std::string_view StylesheetType = "text/x-zb-stylesheet-1";
constexpr std::size_t MaxStyleNameLength = 127;

}

StylesheetReader::StylesheetReader(PrivateHeap& heap)
    : m_namedStyleIds(heap, true)
{
}

void StylesheetReader::startElement(const char* type)
{
    const bool recognised = type && StylesheetType == type;
    m_openKinds.push_back(recognised);
    // Only the outermost recognised element starts a fresh rule; a nested one continues the rule
    // being read.
    if (recognised && ++m_depth == 1) {
        m_name.clear();
        m_style = ElementStyle {};
        m_mode = 0;
    }
}

void StylesheetReader::endElement()
{
    // An end with no matching start is ignored.
    if (m_openKinds.empty())
        return;
    // Only recognised elements were counted in m_depth, so only they decrement it.
    if (m_openKinds.back())
        --m_depth;
    m_openKinds.pop_back();
}

void StylesheetReader::read(std::string_view text)
{
    if (m_depth <= 0)
        return;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = decodeUtf8(text, i);
        if (c >= 0x10000)
            c = ReplacementCharacter; // outside the command set in any case
        readCharacter(static_cast<char16_t>(c));
    }
}

const ElementStyle* StylesheetReader::namedStyle(std::u16string_view name) const
{
    std::uint32_t index = 0;
    // The pointer aims into m_namedStyles, and a later rule's push can move that storage.
    return m_namedStyleIds.find(name, index) ? &m_namedStyles[index] : nullptr;
}

void StylesheetReader::startNumber(int mode)
{
    m_mode = mode;
    m_number = 0;
    m_negative = false;
}

void StylesheetReader::readCharacter(char16_t c)
{
    if (m_mode >= 3) {
        if (c >= u'0' && c <= u'9') {
            // Digits build the magnitude, capped at 1000000 so the int cannot overflow. A '-'
            // anywhere in the number makes it negative, so "5-" reads as -5.
            m_number = std::min(m_number * 10 + (c - u'0'), 1000000);
            return;
        }
        if (c == u'-') {
            m_negative = true;
            return;
        }
        // The number ends at the first other character, which is then read
        // as a command in its own right.
        std::int32_t value = m_negative ? -m_number : m_number;
        // In "L-12b", left becomes -12; with the mode back at 2, the same 'b' falls through to the
        // commands and turns bold on. "h9" gives colour 7 after both clamps.
        value = std::clamp(value, -100, 100);
        switch (m_mode) {
        case 3:
            m_style.first = value;
            break;
        case 4:
            m_style.left = value;
            break;
        case 5:
            m_style.right = value;
            break;
        case 6:
            m_style.size = static_cast<std::int8_t>(value);
            break;
        default:
            m_style.color = static_cast<std::uint8_t>(std::clamp(value, 0, 7));
            break;
        }
        m_mode = 2;
    }
    switch (m_mode) {
    case 0:
        if (isWideSpace(c))
            return;
        m_name.assign(1, c);
        m_mode = 1;
        return;
    case 1:
        if (isWideSpace(c))
            m_mode = 2;
        else if (m_name.size() < MaxStyleNameLength)
            m_name.push_back(c);
        return;
    default:
        break;
    }
    // Characters with no command, whitespace included, are ignored.
    switch (c) {
    case u'b':
        m_style.bold = 1;
        break;
    case u'B':
        m_style.bold = 0;
        break;
    case u'i':
        m_style.italic = 1;
        break;
    case u'I':
        m_style.italic = 0;
        break;
    case u'u':
        m_style.underline = 1;
        break;
    case u'U':
        m_style.underline = 0;
        break;
    case u'l':
        m_style.align = 0;
        break;
    case u'r':
        m_style.align = 1;
        break;
    case u'c':
        m_style.align = 2;
        break;
    case u'j':
        m_style.align = 4;
        break;
    case u'F':
        startNumber(3);
        break;
    case u'L':
        startNumber(4);
        break;
    case u'R':
        startNumber(5);
        break;
    case u'S':
        startNumber(6);
        break;
    case u'h':
        startNumber(7);
        break;
    case u';': {
        // A repeated name points to its latest rule from here on.
        auto index = static_cast<std::uint32_t>(m_namedStyles.size());
        m_namedStyleIds.findOrAdd(m_name, true, true)->value = index;
        // The style lands at `index`. The state is then cleared, so the next rule starts from a
        // default style in mode 0.
        m_namedStyles.push_back(m_style);
        m_name.clear();
        m_style = ElementStyle {};
        m_mode = 0;
        break;
    }
    default:
        break;
    }
}

}
